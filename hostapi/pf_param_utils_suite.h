// "PF Param Utils Suite" version 2: parameter-interface services beyond PF_InData.
#ifndef AFTERGLAZE_HOSTAPI_PF_PARAM_UTILS_SUITE_H
#define AFTERGLAZE_HOSTAPI_PF_PARAM_UTILS_SUITE_H

#include "pf_params.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPFParamUtilsSuite "PF Param Utils Suite"
// The record is PF_ParamUtilsSuite1; the host serves it as version 2.
enum { kPFParamUtilsSuiteVersion1 = 2 };

typedef struct PF_ParamUtilsSuite1 {
    // Replaces the host's copy of the definition at param_index and redraws its control.
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index,
                               const PF_ParamDef* defP);
    void* reserved[9];
} PF_ParamUtilsSuite1;

#ifdef __cplusplus
}
#endif

#endif
