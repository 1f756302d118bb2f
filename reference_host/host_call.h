// Every service the reference host offers an effect, named so that calls can be counted and
// made to fail.
#pragma once

#include <cstddef>

namespace afterglaze::refhost {

enum class HostCall {
    Registration,  // the registration callback handed to PluginDataEntryFunction2
    AddParam,
    AnsiSprintf,
    AnsiSqrt,
    NewHandle,
    LockHandle,
    UnlockHandle,
    DisposeHandle,
    NewWorld,
    DisposeWorld,
    Copy,
    Fill,
    Blend,
    TransferRect,
    AcquireSuite,
    ReleaseSuite,
    UpdateParamUI,
};

inline constexpr std::size_t kHostCallKinds = static_cast<std::size_t>(HostCall::UpdateParamUI) + 1;

// The service's name as the effect sees it, e.g. "utils->new_world".
const char* HostCallName(HostCall call);

// Whether the call has a way to report failure. host_new_handle and host_lock_handle fail by
// returning null; sprintf, sqrt, unlock, dispose-handle and ReleaseSuite cannot fail.
bool CanFail(HostCall call);

}  // namespace afterglaze::refhost
