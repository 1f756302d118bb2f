// One frame: the input combined with the instance's accumulation image by the Transfer choice,
// the result left in both the output world and the accumulation image.
#pragma once

#include "host/call_context.h"

namespace afterglaze {

// PF_Cmd_RENDER.
PF_Err RenderFrame(EffectCallContext& context);

}  // namespace afterglaze
