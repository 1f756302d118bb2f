// The host's effect API as the effect sees it: the vendor's SDK headers when the build names
// them (AFTERGLAZE_HOST_SDK_DIR), the project's stand-in in hostapi/ otherwise. Every source of
// the effect reaches the host's declarations through this one header, so both builds compile
// the same code; what the SDK leaves to each effect is declared here and in effect_identity.h.
#pragma once

#if defined(AFTERGLAZE_HOST_SDK)
#include <AE_Effect.h>
#include <AE_EffectCB.h>
#include <AE_EffectCBSuites.h>
#include <AE_EffectSuites.h>
#include <AE_PluginData.h>
#include <SPBasic.h>
#else
#include "hostapi/pf_effect_api.h"
#endif

// Export decoration for the module's two entry points.
#if defined(_WIN32)
#define AFTERGLAZE_EXPORT __declspec(dllexport)
#else
#define AFTERGLAZE_EXPORT __attribute__((visibility("default")))
#endif
