// The effect's parameters: the two handlers that declare them and keep Clear To's state right.
// Their layout is in host/param_layout.h.
#pragma once

#include "host/call_context.h"
#include "host/param_layout.h"

namespace afterglaze {

// PF_Cmd_PARAMS_SETUP: declares Transfer, Accumulation and Clear To.
PF_Err SetupParameters(EffectCallContext& context);

// PF_Cmd_USER_CHANGED_PARAM and PF_Cmd_UPDATE_PARAMS_UI: Clear To is enabled only for
// "Blend" and "Blend - Classic".
PF_Err UpdateClearToEnable(EffectCallContext& context);

}  // namespace afterglaze
