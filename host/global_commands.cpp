#include "host/global_commands.h"

#include "host/effect_identity.h"

namespace afterglaze {

PF_Err ShowAbout(const PF_InData& in_data, PF_OutData& out_data) {
    // Room for the whole text, including a previous message of up to 255 characters that the
    // host may have left in return_msg; the result is then cut to what return_msg holds.
    char scratch[sizeof kFamilyBanner + sizeof kEffectName + sizeof kPlatformName +
                 sizeof kAboutDescription + sizeof out_data.return_msg + 64];
    const PF_ANSICallbacks& ansi = in_data.utils->ansi;
    ansi.sprintf(scratch, "%s\r%s, v%d.%d  (%s)\r%s%s", kFamilyBanner, kEffectName, kMajorVersion,
                 kMinorVersion, kPlatformName, kAboutDescription, out_data.return_msg);
    scratch[PF_MAX_EFFECT_MSG_LEN] = '\0';
    ansi.sprintf(out_data.return_msg, "%s", scratch);
    return PF_Err_NONE;
}

PF_Err SetupGlobal(PF_OutData& out_data) {
    out_data.my_version = kEffectVersion;
    out_data.out_flags |= kOutFlags;
    return PF_Err_NONE;
}

PF_Err ShowOptions(const PF_InData& in_data, PF_OutData& out_data) {
    in_data.utils->ansi.sprintf(out_data.return_msg, "No options");
    return PF_Err_NONE;
}

}  // namespace afterglaze
