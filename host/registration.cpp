// The registration export: tells the host who this module is, with the same facts as the PiPL.
#include "host/effect_identity.h"

namespace {

const A_u_char* Text(const char* text) {
    return reinterpret_cast<const A_u_char*>(text);
}

}  // namespace

extern "C" AFTERGLAZE_EXPORT PF_Err
PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                         const SPBasicSuite* /*inSPBasicSuitePtr*/, const char* /*inHostName*/,
                         const char* /*inHostVersion*/) {
    using namespace afterglaze;
    return inPluginDataCallBackPtr(inPtr, Text(kEffectName), Text(kMatchName), Text(kCategory),
                                   Text(kEntryPointName), kPluginKind, kApiVersion, kApiSubversion,
                                   kRegistrationReservedInfo, Text(kSupportUrl));
}
