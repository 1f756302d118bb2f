// The 16-bit Classic kernels in scalar form (channels 0..32768): the per-pixel definitions every
// faster form is held against, run pixel after pixel.
//
// Single-precision steps each rounded on their own (the build turns contraction off), so unlike
// at 8 bits they can differ from exact arithmetic; float to integer conversions truncate toward
// zero; integer steps in unsigned 32 bits, >> 15 being a logical shift.
#include "render/classic_rows.h"

namespace afterglaze {
namespace {

// The accumulation's alpha faded by the amount, clamped to 0..32768.
uint32_t FadedAlpha(A_u_short accA, float amount) {
    const float p = static_cast<float>(accA) * amount;
    if (p <= 0.0f) return 0;
    if (p >= 32768.0f) return 32768;
    return static_cast<uint32_t>(p);
}

A_u_short BlendChannel(A_u_short in, A_u_short acc, float amount) {
    const int32_t d = int32_t(acc) - int32_t(in);
    const float t = static_cast<float>(d) * amount;
    const float s = t + static_cast<float>(in);
    return static_cast<A_u_short>(static_cast<int32_t>(s));
}

PF_Pixel16 Blend(PF_Pixel16 in, PF_Pixel16 acc, float amount) {
    return {BlendChannel(in.alpha, acc.alpha, amount), BlendChannel(in.red, acc.red, amount),
            BlendChannel(in.green, acc.green, amount), BlendChannel(in.blue, acc.blue, amount)};
}

PF_Pixel16 Mix(uint32_t alpha, uint32_t w1, PF_Pixel16 p1, uint32_t w2, PF_Pixel16 p2) {
    const uint32_t d = w1 + w2;
    return {A_u_short(alpha), A_u_short((w1 * p1.red + w2 * p2.red) / d),
            A_u_short((w1 * p1.green + w2 * p2.green) / d),
            A_u_short((w1 * p1.blue + w2 * p2.blue) / d)};
}

uint32_t NewAlpha(uint32_t inA, uint32_t fa) {
    return A_u_short(inA + fa - ((inA * fa) >> 15));
}

// The input over the faded accumulation. No opaque shortcut at this depth: with inA = 32768
// the weights give the input pixel exactly.
PF_Pixel16 CompositeOver(PF_Pixel16 in, PF_Pixel16 acc, float amount) {
    const uint32_t fa = FadedAlpha(acc.alpha, amount);
    const uint32_t inA = in.alpha;
    if (fa == 0) return in;
    if (inA == 0) return {A_u_short(fa), acc.red, acc.green, acc.blue};
    const uint32_t wa = ((32768u - inA) * fa) >> 15;
    return Mix(NewAlpha(inA, fa), inA, in, wa, acc);
}

// The faded accumulation over the input; inA = 0 is tested first.
PF_Pixel16 CompositeUnder(PF_Pixel16 in, PF_Pixel16 acc, float amount) {
    const uint32_t fa = FadedAlpha(acc.alpha, amount);
    const uint32_t inA = in.alpha;
    if (inA == 0) return {A_u_short(fa), acc.red, acc.green, acc.blue};
    if (fa == 0) return in;
    const uint32_t wi = ((32768u - fa) * inA) >> 15;
    return Mix(NewAlpha(inA, fa), fa, acc, wi, in);
}

}  // namespace

const ClassicRows<PF_Pixel16> kScalarRows16 = {
    EachPixel<PF_Pixel16, Blend>,
    EachPixel<PF_Pixel16, CompositeOver>,
    EachPixel<PF_Pixel16, CompositeUnder>,
};

}  // namespace afterglaze
