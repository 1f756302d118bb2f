// "PF Param Utils Suite" version 2: parameter-interface services beyond PF_InData.
#ifndef AFTERGLAZE_HOSTAPI_PF_PARAM_UTILS_SUITE_H
#define AFTERGLAZE_HOSTAPI_PF_PARAM_UTILS_SUITE_H

#include "pf_params.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPFParamUtilsSuite "PF Param Utils Suite"
enum { kPFParamUtilsSuiteVersion2 = 2 };

typedef struct PF_ParamUtilsSuite2 {
    // Replaces the host's copy of the definition at param_index and redraws its control.
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index,
                               const PF_ParamDef* defP);
} PF_ParamUtilsSuite2;

#ifdef __cplusplus
}
#endif

#endif
