// The registration call: the host hands PluginDataEntryFunction2 a callback, and the module
// tells it who it is through that callback.
#pragma once

#include <string>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::refhost {

// The callback's ten arguments as the module passed them, the texts copied.
struct RegistrationRecord {
    PF_Err result = PF_Err_NONE;  // what PluginDataEntryFunction2 returned
    // Calls that passed back the host's handle; calls with any other handle are refused.
    int callbackCalls = 0;
    std::string name;
    std::string matchName;
    std::string category;
    std::string entryPointName;
    A_long kind = 0;
    A_long apiVersionMajor = 0;
    A_long apiVersionMinor = 0;
    A_long reservedInfo = 0;
    std::string supportUrl;
};

inline constexpr char kReferenceHostName[] = "Afterglaze reference host";
inline constexpr char kReferenceHostVersion[] = "1.0";

// Calls the module's registration export while a host is active on this thread (the
// callback is counted, and can be made to fail, as HostCall::Registration).
RegistrationRecord CallRegistration(PF_PluginDataEntryFunc2 entry, const SPBasicSuite* basic);

}  // namespace afterglaze::refhost
