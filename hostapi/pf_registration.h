// Registration: the export a host calls to learn who a module is before sending any command.
#ifndef AFTERGLAZE_HOSTAPI_PF_REGISTRATION_H
#define AFTERGLAZE_HOSTAPI_PF_REGISTRATION_H

#include "sp_basic_suite.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void* PF_PluginDataPtr;

// Interface version an effect is written against; the same pair stands in the PiPL.
enum { PF_AE_PLUG_IN_VERSION = 13, PF_AE_PLUG_IN_SUBVERS = 28 };
typedef PF_Err (*PF_PluginDataCB2)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ,
                                   const A_u_char* inMatchNameZ, const A_u_char* inCategoryZ,
                                   const A_u_char* inEntryPointNameZ, A_long inKind,
                                   A_long inApiVersionMajor, A_long inApiVersionMinor,
                                   A_long inReservedInfo, const A_u_char* inSupportURLZ);

// The type of the registration export, PluginDataEntryFunction2, under the name the project's
// hosts use.
typedef PF_Err (*PF_PluginDataEntryFunc2)(PF_PluginDataPtr inPtr,
                                          PF_PluginDataCB2 inPluginDataCallBackPtr,
                                          const SPBasicSuite* inSPBasicSuitePtr,
                                          const char* inHostName, const char* inHostVersion);

#ifdef __cplusplus
}
#endif

#endif
