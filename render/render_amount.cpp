#include "render/render_amount.h"

#include <algorithm>

namespace afterglaze {
namespace {

// 0 at or below 0 (or for a NaN from a misbehaving host), max at or above max, otherwise
// truncated toward zero.
A_long ScaleClamped(double amount, A_long max) {
    const double scaled = amount * max;
    if (!(scaled > 0)) return 0;
    if (scaled >= max) return max;
    return static_cast<A_long>(scaled);
}

}  // namespace

RenderAmount MakeRenderAmount(PF_Fixed accumulation, bool takeRoot, double (*root)(double)) {
    constexpr PF_Fixed kOne = 0x10000;
    double amount = static_cast<double>(std::clamp(accumulation, 0, kOne)) * (1.0 / 65536.0);
    if (takeRoot) amount = root(amount);
    RenderAmount result{};
    result.blendRatio = ScaleClamped(amount, kOne);
    result.opacity = static_cast<A_u_char>(ScaleClamped(amount, PF_MAX_CHAN8));
    result.opacity16 = static_cast<A_u_short>(ScaleClamped(amount, PF_MAX_CHAN16));
    result.classic = static_cast<float>(amount);
    return result;
}

}  // namespace afterglaze
