/*
 * Gives each kind of host call the label used in messages and says which kinds can report a
 * failure. CallLedger asks CanFail both when a fault is armed and when a call is recorded, so its
 * answer also settles what can enter the journal.
 */
#include "reference_host/host_call.h"

namespace afterglaze::refhost {

const char* HostCallName(HostCall call) {
    // Without a default label, a compiler that warns about unhandled enumerators can point out a
    // kind that has no name. The return after the switch serves values outside the enumeration.
    switch (call) {
        case HostCall::Registration:
            return "registration callback";
        case HostCall::AddParam:
            return "inter.add_param";
        case HostCall::AnsiSprintf:
            return "utils->ansi.sprintf";
        case HostCall::AnsiSqrt:
            return "utils->ansi.sqrt";
        case HostCall::NewHandle:
            return "utils->host_new_handle";
        case HostCall::LockHandle:
            return "utils->host_lock_handle";
        case HostCall::UnlockHandle:
            return "utils->host_unlock_handle";
        case HostCall::DisposeHandle:
            return "utils->host_dispose_handle";
        case HostCall::NewWorld:
            return "utils->new_world";
        case HostCall::DisposeWorld:
            return "utils->dispose_world";
        case HostCall::Copy:
            return "utils->copy";
        case HostCall::Fill:
            return "utils->fill";
        case HostCall::Blend:
            return "utils->blend";
        case HostCall::TransferRect:
            return "utils->transfer_rect";
        case HostCall::AcquireSuite:
            return "SPBasicSuite AcquireSuite";
        case HostCall::ReleaseSuite:
            return "SPBasicSuite ReleaseSuite";
        case HostCall::UpdateParamUI:
            return "PF_UpdateParamUI";
    }
    return "unknown host call";
}

bool CanFail(HostCall call) {
    // Only kinds that cannot fail are listed, so a newly added kind counts as able to fail until
    // it is named here. The handle kinds that answer with null fall under the default too.
    switch (call) {
        case HostCall::AnsiSprintf:
        case HostCall::AnsiSqrt:
        case HostCall::UnlockHandle:
        case HostCall::DisposeHandle:
        case HostCall::ReleaseSuite:
            return false;
        default:
            return true;
    }
}

}  // namespace afterglaze::refhost
