// The 8-bit Classic rows for AVX2, eight pixels at a time, giving the scalar form's bits.
// Each step is a step of the per-pixel definition, lane by lane, or an integer form of one that
// the comment beside it proves equal over the channels' range. This file alone is built for
// AVX2 (without FMA), and is called only on CPUs that have it.
#include <immintrin.h>

#include "render/avx2_rows.h"
#include "render/classic_rows.h"

namespace afterglaze {
namespace {

// Eight pixels as one 32-bit lane per pixel, each channel in a vector of its own (0..255 in
// the low byte of each lane), and back. A lane holds its pixel's bytes alpha, red, green, blue
// from the lowest up.
struct Channels {
    __m256i alpha, red, green, blue;
};

// Byte k of every pixel lane, moved to the bottom of the lane (-1: a zero byte).
inline __m256i ByteOfEachLane(int k) {
    const char z = -1;
    return _mm256_setr_epi8(char(k), z, z, z, char(k + 4), z, z, z, char(k + 8), z, z, z,
                            char(k + 12), z, z, z, char(k), z, z, z, char(k + 4), z, z, z,
                            char(k + 8), z, z, z, char(k + 12), z, z, z);
}

inline Channels Split(__m256i pixels) {
    return {_mm256_and_si256(pixels, _mm256_set1_epi32(0xFF)),
            _mm256_shuffle_epi8(pixels, ByteOfEachLane(1)),
            _mm256_shuffle_epi8(pixels, ByteOfEachLane(2)), _mm256_srli_epi32(pixels, 24)};
}

// Every value is 0..255, so the saturating packs keep it exactly. They leave each 128-bit
// half as four alphas, four reds, four greens and four blues; one shuffle puts them back
// pixel by pixel.
inline __m256i Join(__m256i alpha, __m256i red, __m256i green, __m256i blue) {
    const __m256i planes =
        _mm256_packus_epi16(_mm256_packus_epi32(alpha, red), _mm256_packus_epi32(green, blue));
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                         13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(planes, interleave);
}

// ---- Blend: each channel interpolated in single precision. ----

// d = acc - in, t = d * amount, s = t + in, truncated: eight channels at once. With the amount
// in 0..1 the result lies between in and acc, so 0..255.
inline __m256i BlendChannel(__m256i in, __m256i acc, __m256 amount) {
    const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(acc, in)), amount);
    return _mm256_cvttps_epi32(_mm256_add_ps(t, _mm256_cvtepi32_ps(in)));
}

struct Blend {
    __m256 amount;

    __m256i operator()(__m256i inPixels, __m256i accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        return Join(
            BlendChannel(in.alpha, acc.alpha, amount), BlendChannel(in.red, acc.red, amount),
            BlendChannel(in.green, acc.green, amount), BlendChannel(in.blue, acc.blue, amount));
    }
};

// ---- Composites. ----

// The faded alpha fa = accA * amount, truncated. The rows run only for amounts in 0..1
// (RunClassicKernel sends any other to the scalar form), where the product lies in 0..255 and the
// definition's clamps never act.
//
// For an amount V / 65536 with V below 65536, which the render passes for every Accumulation
// but 100 %, the product accA * V / 65536 is below 2^24 and so exact in single precision: fa is
// (accA * V) >> 16, the high half of one 16-bit multiply.
struct FadeByV {
    __m256i v;

    __m256i operator()(__m256i accA) const { return _mm256_mulhi_epu16(accA, v); }
};

// Any other amount: the single-precision steps themselves.
struct FadeInSinglePrecision {
    __m256 amount;

    __m256i operator()(__m256i accA) const {
        return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(accA), amount));
    }
};

// a * b for lanes holding 0..255: the product fits the low 16 bits, the high ones stay 0.
inline __m256i MulSmall(__m256i a, __m256i b) {
    return _mm256_mullo_epi16(a, b);
}

// (w1 * c1 + w2 * c2) / d for one colour channel. At this depth the numerator is an integer
// below 2^24 and so exact in single precision, and d <= 255 * 255 keeps a quotient's fraction
// (at least 1 / d) far above the division's rounding error: the truncated float quotient is
// the integer one. The products are formed in integers, off the pipes the division and the
// conversions keep busy.
inline __m256i WeightedColour(__m256i w1, __m256i c1, __m256i w2, __m256i c2, __m256 d) {
    const __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(w1, c1), _mm256_mullo_epi32(w2, c2));
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), d));
}

// p1 composited over p2, where a1 is p1's alpha and a2 the alpha p2 has in the mix: the new
// alpha a1 + a2 - (a1 * a2) / 255, and the colours mixed by the weights w1 = 255 * a1 and
// w2 = a2 * (255 - a1). Over is the input over the faded accumulation (a1 = inA, a2 = fa),
// Under the faded accumulation over the input (a1 = fa, a2 = inA).
//
// The new alpha depends on the weights alone: w1 + w2 = 255 * (a1 + a2) - a1 * a2, so it is
// ceil((w1 + w2) / 255) = ((w1 + w2 + 254) * 0x8081) >> 23, exact as w1 + w2 + 254 <= 65279.
//
// The weights give every shortcut of the definition its pixel: where one weight is 0 the
// colours are the other pixel's (fa = 0 or inA = 0; inA = 255 in Over and fa = 255 in Under
// make w2 = 0). Only where both are 0 (both alphas 0) is there no divisor; there p1's weight
// is taken as 1, which yields p1's colours, as the definition has it, and keeps every lane's
// division defined.
inline __m256i Composite(__m256i a1, const Channels& p1, __m256i a2, const Channels& p2) {
    const __m256i w1 = MulSmall(a1, _mm256_set1_epi32(255));
    const __m256i w2 = MulSmall(a2, _mm256_sub_epi32(_mm256_set1_epi32(255), a1));
    const __m256i sum = _mm256_add_epi32(w1, w2);
    const __m256i alpha =
        _mm256_srli_epi32(_mm256_mulhi_epu16(_mm256_add_epi32(sum, _mm256_set1_epi32(254)),
                                             _mm256_set1_epi32(0x8081)),
                          7);
    const __m256i noWeight = _mm256_cmpeq_epi32(sum, _mm256_setzero_si256());
    const __m256i w1OrOne = _mm256_sub_epi32(w1, noWeight);
    const __m256 d = _mm256_cvtepi32_ps(_mm256_sub_epi32(sum, noWeight));
    return Join(alpha, WeightedColour(w1OrOne, p1.red, w2, p2.red, d),
                WeightedColour(w1OrOne, p1.green, w2, p2.green, d),
                WeightedColour(w1OrOne, p1.blue, w2, p2.blue, d));
}

// Both alphas 0 leave the input.
template <typename Fade>
struct CompositeOver {
    Fade fade;

    __m256i operator()(__m256i inPixels, __m256i accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        return Composite(in.alpha, in, fade(acc.alpha), acc);
    }
};

// Both alphas 0 leave alpha 0 with the accumulation's colours.
template <typename Fade>
struct CompositeUnder {
    Fade fade;

    __m256i operator()(__m256i inPixels, __m256i accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        return Composite(fade(acc.alpha), acc, in.alpha, in);
    }
};

void BlendRow(const PF_Pixel8* in, PF_Pixel8* acc, PF_Pixel8* out, A_long width, float amount) {
    CombineRow8(in, acc, out, width, Blend{_mm256_set1_ps(amount)});
}

// The faded alpha's form is chosen once per row, by the amount.
template <template <typename> class Composite>
void CompositeRow(const PF_Pixel8* in, PF_Pixel8* acc, PF_Pixel8* out, A_long width, float amount) {
    const float v = amount * 65536.0f;  // exact: a power of two
    if (v < 65536.0f && static_cast<float>(static_cast<int32_t>(v)) == v) {
        const Composite<FadeByV> composite{{_mm256_set1_epi32(static_cast<int32_t>(v))}};
        CombineRow8(in, acc, out, width, composite);
    } else {
        const Composite<FadeInSinglePrecision> composite{{_mm256_set1_ps(amount)}};
        CombineRow8(in, acc, out, width, composite);
    }
}

}  // namespace

const ClassicRows<PF_Pixel8> kAvx2Rows8 = {BlendRow, CompositeRow<CompositeOver>,
                                           CompositeRow<CompositeUnder>};

}  // namespace afterglaze
