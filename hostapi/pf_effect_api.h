// Everything a host and an effect share: include this one header.
#ifndef AFTERGLAZE_HOSTAPI_PF_EFFECT_API_H
#define AFTERGLAZE_HOSTAPI_PF_EFFECT_API_H

#include "pf_basic_types.h"
#include "pf_callbacks.h"
#include "pf_param_utils_suite.h"
#include "pf_params.h"
#include "pf_records.h"
#include "pf_registration.h"
#include "sp_basic_suite.h"

#endif
