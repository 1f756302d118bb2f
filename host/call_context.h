// The record of one MainEntry call: the host's records for the call and a suite cache.
// It lives on the call's stack and ends with it.
#pragma once

#include "host/host_api.h"
#include "host/suite_cache.h"

namespace afterglaze {

struct EffectCallContext {
    PF_InData* inData;
    PF_OutData* outData;
    PF_ParamDef** params;  // index 0 is the input layer
    PF_LayerDef* output;   // the output world for PF_Cmd_RENDER, null otherwise
    SuiteCache suites;

    EffectCallContext(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params_,
                      PF_LayerDef* output_)
        : inData(in_data),
          outData(out_data),
          params(params_),
          output(output_),
          suites(in_data->pica_basicP) {}
};

}  // namespace afterglaze
