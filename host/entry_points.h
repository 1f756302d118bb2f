// The module's two exports, declared for the project's own hosts and tests that link the
// effect directly rather than loading the module.
#pragma once

#include "host/host_api.h"

extern "C" {
PF_Err MainEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                 PF_LayerDef* output, void* extra);
PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                const SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                const char* inHostVersion);
}
