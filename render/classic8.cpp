// The 8-bit Classic kernels in scalar form: the per-pixel definitions every faster form is held
// against, run pixel after pixel.
//
// Single-precision steps each rounded on their own (the build turns contraction off), float to
// integer conversions truncating toward zero, integer steps in signed 32 bits. For the amounts
// the render passes (V / 65536) every float step here is exact.
#include "render/classic_rows.h"

namespace afterglaze {
namespace {

// The accumulation's alpha faded by the amount, clamped to 0..255.
int32_t FadedAlpha(A_u_char accA, float amount) {
    const float p = static_cast<float>(accA) * amount;
    if (p <= 0.0f) return 0;
    if (p >= 255.0f) return 255;
    return static_cast<int32_t>(p);
}

// Linear interpolation from in toward acc; no clamp is needed for an amount in 0..1.
A_u_char BlendChannel(A_u_char in, A_u_char acc, float amount) {
    const int32_t d = int32_t(acc) - int32_t(in);
    const float t = static_cast<float>(d) * amount;
    const float s = t + static_cast<float>(in);
    return static_cast<A_u_char>(static_cast<int32_t>(s));
}

PF_Pixel8 Blend(PF_Pixel8 in, PF_Pixel8 acc, float amount) {
    return {BlendChannel(in.alpha, acc.alpha, amount), BlendChannel(in.red, acc.red, amount),
            BlendChannel(in.green, acc.green, amount), BlendChannel(in.blue, acc.blue, amount)};
}

// Straight-alpha mix of two pixels' colours by weights w1 and w2, with the new alpha.
PF_Pixel8 Mix(int32_t alpha, int32_t w1, PF_Pixel8 p1, int32_t w2, PF_Pixel8 p2) {
    const int32_t d = w1 + w2;
    return {A_u_char(alpha), A_u_char((w1 * p1.red + w2 * p2.red) / d),
            A_u_char((w1 * p1.green + w2 * p2.green) / d),
            A_u_char((w1 * p1.blue + w2 * p2.blue) / d)};
}

// The input over the faded accumulation.
PF_Pixel8 CompositeOver(PF_Pixel8 in, PF_Pixel8 acc, float amount) {
    const int32_t fa = FadedAlpha(acc.alpha, amount);
    const int32_t inA = in.alpha;
    if (fa == 0) return in;
    if (inA == 255) return in;
    if (inA == 0) return {A_u_char(fa), acc.red, acc.green, acc.blue};
    const int32_t alpha = inA + fa - (inA * fa) / 255;
    return Mix(alpha, inA * 255, in, fa * (255 - inA), acc);
}

// The faded accumulation over the input. inA = 0 is tested before fa, unlike CompositeOver.
PF_Pixel8 CompositeUnder(PF_Pixel8 in, PF_Pixel8 acc, float amount) {
    const int32_t fa = FadedAlpha(acc.alpha, amount);
    const int32_t inA = in.alpha;
    if (inA == 0) return {A_u_char(fa), acc.red, acc.green, acc.blue};
    if (fa == 255) return {255, acc.red, acc.green, acc.blue};
    if (fa == 0) return in;
    const int32_t alpha = inA + fa - (inA * fa) / 255;
    return Mix(alpha, fa * 255, acc, inA * (255 - fa), in);
}

}  // namespace

const ClassicRows<PF_Pixel8> kScalarRows8 = {
    EachPixel<PF_Pixel8, Blend>,
    EachPixel<PF_Pixel8, CompositeOver>,
    EachPixel<PF_Pixel8, CompositeUnder>,
};

}  // namespace afterglaze
