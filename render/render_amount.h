// The Accumulation value in the forms each combine path takes.
#pragma once

#include "host/host_api.h"

namespace afterglaze {

// The amount, 0..1 and square-rooted for the host-service choices 1 to 14, as each path takes it.
struct RenderAmount {
    PF_Fixed blendRatio;  // host blend, 16.16
    A_u_char opacity;     // host transfer, 8 bits
    A_u_short opacity16;  // host transfer, 16 bits
    float classic;        // Classic kernels
};

// root is the host's square root, taken only when takeRoot is set. accumulation is clamped to
// the parameter's valid range 0..1 first, so that no value a damaged project holds reaches an
// undefined conversion.
RenderAmount MakeRenderAmount(PF_Fixed accumulation, bool takeRoot, double (*root)(double));

}  // namespace afterglaze
