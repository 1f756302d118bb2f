/*
 * Turns a step into one line of text for a person to read. Describe joins the command, the
 * instance, the frame and the injected failure, leaving out the parts that do not apply to the
 * step's kind. The functions keep no state, so equal steps give equal text.
 */
#include "validator/step.h"

#include "reference_host/host_error.h"

namespace afterglaze::validator {
namespace {

std::string Size(A_long width, A_long height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Names only what departs from the usual: a default frame reads "37x23 8-bit at time 0", and one
// with a wider output "37x23 8-bit into a 38x23 output at time 0".
std::string Frame(const FrameSpec& frame) {
    std::string text = Size(frame.width, frame.height) + (frame.deep ? " 16-bit" : " 8-bit");
    // Asks the accessors, since a stored size of 0 stands for the input's.
    if (frame.OutputWidth() != frame.width || frame.OutputHeight() != frame.height) {
        text += " into a " + Size(frame.OutputWidth(), frame.OutputHeight()) + " output";
    }
    if (frame.inputOfOtherDepth) text += (frame.deep ? ", 8-bit input" : ", 16-bit input");
    if (frame.inputRows == pixels::RowLayout::Tight) text += ", tight input rows";
    if (frame.outputRows == pixels::RowLayout::Tight) text += ", tight output rows";
    return text + " at time " + std::to_string(frame.time);
}

std::string Command(StepKind kind, A_long value, const std::string& choice) {
    switch (kind) {
        case StepKind::NewInstance:
            return "new instance";
        case StepKind::SetupAgain:
            return "PF_Cmd_SEQUENCE_SETUP again";
        case StepKind::Render:
            return "PF_Cmd_RENDER";
        case StepKind::Flatten:
            return "PF_Cmd_SEQUENCE_FLATTEN";
        case StepKind::Resetup:
            return "PF_Cmd_SEQUENCE_RESETUP";
        case StepKind::Setdown:
            return "PF_Cmd_SEQUENCE_SETDOWN";
        case StepKind::SetTransfer:
            return "Transfer set to \"" + choice + "\"";
        case StepKind::SetAccumulation:
            // Printed as the raw numerator, which loses nothing: a half reads 32768/65536.
            return "Accumulation set to " + std::to_string(value) + "/65536";
        case StepKind::SetClearTo:
            return "Clear To set to \"" + choice + "\"";
        case StepKind::UpdateParamsUi:
            return "PF_Cmd_UPDATE_PARAMS_UI";
        case StepKind::About:
            return "PF_Cmd_ABOUT";
        case StepKind::Options:
            return "PF_Cmd_DO_DIALOG";
        case StepKind::OtherCommand:
            return refhost::CommandName(value);
    }
    // Reached only by a value outside the enumeration; a new kind needs a case above.
    return "unknown step";
}

// Lists the exceptions, so a new kind counts as aimed at an instance unless it is added here.
bool TargetsInstance(StepKind kind) {
    return kind != StepKind::NewInstance && kind != StepKind::About && kind != StepKind::Options &&
           kind != StepKind::OtherCommand;
}

}  // namespace

std::string Describe(const Step& step) {
    std::string text = Command(step.kind, step.value, step.choice);
    if (TargetsInstance(step.kind)) text += " of instance " + std::to_string(step.instance);
    if (step.kind == StepKind::Render) text += ", " + Frame(step.frame);
    // Calls the overload for a call fault, not this function again.
    if (step.fault) text += ", with " + Describe(*step.fault) + " (counted from this step)";
    return text;
}

}  // namespace afterglaze::validator
