// The 8-bit Classic rows for AVX2, eight pixels at a time. Each step is the single-precision or
// 32-bit integer step of the per-pixel definition, lane by lane, so the results are the scalar
// form's bits. This file alone is built for AVX2 (without FMA), and is called only on CPUs that
// have it.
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

// p = accA * amount, then 0 at or below 0, 255 at or above 255, truncated between.
inline __m256i FadedAlpha(__m256i accA, __m256 amount) {
    const __m256 p = _mm256_mul_ps(_mm256_cvtepi32_ps(accA), amount);
    const __m256 clamped =
        _mm256_min_ps(_mm256_max_ps(p, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(clamped);
}

// a * b for lanes holding 0..255: the product fits the low 16 bits, the high ones stay 0.
inline __m256i MulSmall(__m256i a, __m256i b) {
    return _mm256_mullo_epi16(a, b);
}

// The new alpha inA + fa - (inA * fa) / 255, from own (the alpha whose pixel has the weight
// own * 255) and the other pixel's weight w = other * (255 - own). As own * other = 255 * other
// - w, the quotient is other - ceil(w / 255), and the new alpha own + ceil(w / 255). The
// division is (x * 0x8081) >> 23, exact for x <= 65535.
inline __m256i NewAlpha(__m256i own, __m256i otherWeight) {
    const __m256i roundedUp = _mm256_add_epi32(otherWeight, _mm256_set1_epi32(254));
    const __m256i quotient =
        _mm256_srli_epi32(_mm256_mulhi_epu16(roundedUp, _mm256_set1_epi32(0x8081)), 7);
    return _mm256_add_epi32(own, quotient);
}

// (w1 * c1 + w2 * c2) / d for one colour channel. At this depth every product and sum is an
// integer below 2^24 and so exact in single precision, and d <= 255 * 255 keeps a quotient's
// fraction (at least 1 / d) far above the division's rounding error: the truncated float
// quotient is the integer one.
inline __m256i WeightedColour(__m256 w1, __m256i c1, __m256 w2, __m256i c2, __m256 d) {
    const __m256 sum = _mm256_add_ps(_mm256_mul_ps(w1, _mm256_cvtepi32_ps(c1)),
                                     _mm256_mul_ps(w2, _mm256_cvtepi32_ps(c2)));
    return _mm256_cvttps_epi32(_mm256_div_ps(sum, d));
}

// alpha, and the colours of p1 and p2 mixed by the weights w1 and w2.
//
// The weights give every shortcut of the definition its pixel: where one weight is 0 the
// colours are the other pixel's. Only where both are 0 (both alphas 0) is there no divisor;
// there p1's weight is taken as 1, which yields p1's colours, as the definition has it, and
// keeps every lane's division defined.
inline __m256i Mix(__m256i alpha, __m256i w1, const Channels& p1, __m256i w2, const Channels& p2) {
    const __m256i sum = _mm256_add_epi32(w1, w2);
    const __m256i noWeight = _mm256_cmpeq_epi32(sum, _mm256_setzero_si256());
    const __m256 w1f = _mm256_cvtepi32_ps(_mm256_sub_epi32(w1, noWeight));
    const __m256 w2f = _mm256_cvtepi32_ps(w2);
    const __m256 d = _mm256_cvtepi32_ps(_mm256_sub_epi32(sum, noWeight));
    return Join(alpha, WeightedColour(w1f, p1.red, w2f, p2.red, d),
                WeightedColour(w1f, p1.green, w2f, p2.green, d),
                WeightedColour(w1f, p1.blue, w2f, p2.blue, d));
}

// The shortcuts fa = 0 and inA = 255 (the input) and inA = 0 (fa with the accumulation's
// colours) are what the weights give: wa = 0, wa = 0 and wi = 0. Both alphas 0 leave the input.
struct CompositeOver {
    __m256 amount;

    __m256i operator()(__m256i inPixels, __m256i accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        const __m256i fa = FadedAlpha(acc.alpha, amount);
        const __m256i wi = _mm256_sub_epi32(_mm256_slli_epi32(in.alpha, 8), in.alpha);
        const __m256i wa = MulSmall(fa, _mm256_sub_epi32(_mm256_set1_epi32(255), in.alpha));
        return Mix(NewAlpha(in.alpha, wa), wi, in, wa, acc);
    }
};

// The shortcuts inA = 0 (fa with the accumulation's colours), fa = 255 (alpha 255 with them)
// and fa = 0 (the input) are what the weights give: wi = 0, wi = 0 and wa = 0. Both alphas 0
// leave alpha 0 with the accumulation's colours.
struct CompositeUnder {
    __m256 amount;

    __m256i operator()(__m256i inPixels, __m256i accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        const __m256i fa = FadedAlpha(acc.alpha, amount);
        const __m256i wa = _mm256_sub_epi32(_mm256_slli_epi32(fa, 8), fa);
        const __m256i wi = MulSmall(in.alpha, _mm256_sub_epi32(_mm256_set1_epi32(255), fa));
        return Mix(NewAlpha(fa, wi), wa, acc, wi, in);
    }
};

template <typename Combine>
void Row(const PF_Pixel8* in, PF_Pixel8* acc, PF_Pixel8* out, A_long width, float amount) {
    CombineRow8(in, acc, out, width, Combine{_mm256_set1_ps(amount)});
}

}  // namespace

const ClassicRows<PF_Pixel8> kAvx2Rows8 = {Row<Blend>, Row<CompositeOver>, Row<CompositeUnder>};

}  // namespace afterglaze
