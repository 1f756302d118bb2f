/*
 * Turns command numbers into readable text, from which CommandError builds the message it hands to
 * its base class.
 */
#include "reference_host/host_error.h"

#include <array>

namespace afterglaze::refhost {

std::string CommandName(PF_Cmd command) {
    // Indexed by the command's value, so the order must follow the command numbers and the unused
    // slot 2 has to stay. A missing name would leave a null pointer at the end of the array.
    static constexpr std::array<const char*, PF_Cmd_UPDATE_PARAMS_UI + 1> kNames = {
        "PF_Cmd_ABOUT",
        "PF_Cmd_GLOBAL_SETUP",
        "PF_Cmd_UNUSED_0",
        "PF_Cmd_GLOBAL_SETDOWN",
        "PF_Cmd_PARAMS_SETUP",
        "PF_Cmd_SEQUENCE_SETUP",
        "PF_Cmd_SEQUENCE_RESETUP",
        "PF_Cmd_SEQUENCE_FLATTEN",
        "PF_Cmd_SEQUENCE_SETDOWN",
        "PF_Cmd_DO_DIALOG",
        "PF_Cmd_FRAME_SETUP",
        "PF_Cmd_RENDER",
        "PF_Cmd_FRAME_SETDOWN",
        "PF_Cmd_USER_CHANGED_PARAM",
        "PF_Cmd_UPDATE_PARAMS_UI"};
    const std::string number = std::to_string(command);
    if (command < 0 || command >= static_cast<PF_Cmd>(kNames.size())) return "command " + number;
    return std::string(kNames[command]) + " (" + number + ")";
}

CommandError::CommandError(PF_Cmd command, PF_Err code)
    : HostError("the effect answered " + CommandName(command) + " with error " +
                std::to_string(code)),
      command_(command),
      code_(code) {}

}  // namespace afterglaze::refhost
