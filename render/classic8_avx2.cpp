// The 8-bit Classic rows for AVX2, eight pixels at a time. Each step is the single-precision or
// 32-bit integer step of the per-pixel definition, lane by lane, so the results are the scalar
// form's bits. This file alone is built for AVX2 (without FMA), and is called only on CPUs that
// have it.
#include <immintrin.h>

#include "render/avx2_rows.h"
#include "render/classic_rows.h"

namespace afterglaze {
namespace {

// ---- Blend: four channels per pixel, interpolated in single precision. ----

// d = acc - in, t = d * amount, s = t + in, truncated: eight channels at once.
inline __m256i BlendChannels(__m256i in, __m256i acc, __m256 amount) {
    const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(acc, in)), amount);
    return _mm256_cvttps_epi32(_mm256_add_ps(t, _mm256_cvtepi32_ps(in)));
}

struct Blend {
    __m256 amount;

    __m256i operator()(__m256i in, __m256i acc) const {
        const __m128i inLow = _mm256_castsi256_si128(in), inHigh = _mm256_extracti128_si256(in, 1);
        const __m128i accLow = _mm256_castsi256_si128(acc);
        const __m128i accHigh = _mm256_extracti128_si256(acc, 1);
        // Two pixels' channels per vector: pixels 0-1, 2-3, 4-5, 6-7.
        const auto pair = [this](__m128i inBytes, __m128i accBytes) {
            return BlendChannels(_mm256_cvtepu8_epi32(inBytes), _mm256_cvtepu8_epi32(accBytes),
                                 amount);
        };
        const __m256i p01 = pair(inLow, accLow);
        const __m256i p23 = pair(_mm_srli_si128(inLow, 8), _mm_srli_si128(accLow, 8));
        const __m256i p45 = pair(inHigh, accHigh);
        const __m256i p67 = pair(_mm_srli_si128(inHigh, 8), _mm_srli_si128(accHigh, 8));
        // Every result lies between in.c and acc.c, so the saturating packs keep it exactly.
        // They interleave the 128-bit halves: pixels come out in the order 0 2 4 6 1 3 5 7.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packus_epi32(p01, p23), _mm256_packus_epi32(p45, p67));
        return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
};

// ---- Composites: one pixel per 32-bit lane, each channel in a vector of its own. ----

struct Channels {
    __m256i alpha, red, green, blue;
};

inline Channels Split(__m256i pixels) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    return {_mm256_and_si256(pixels, low), _mm256_and_si256(_mm256_srli_epi32(pixels, 8), low),
            _mm256_and_si256(_mm256_srli_epi32(pixels, 16), low), _mm256_srli_epi32(pixels, 24)};
}

inline __m256i Join(__m256i alpha, __m256i red, __m256i green, __m256i blue) {
    return _mm256_or_si256(
        _mm256_or_si256(alpha, _mm256_slli_epi32(red, 8)),
        _mm256_or_si256(_mm256_slli_epi32(green, 16), _mm256_slli_epi32(blue, 24)));
}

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

// inA + fa - (inA * fa) / 255. The division is (x * 0x8081) >> 23, exact for x <= 65535.
inline __m256i NewAlpha(__m256i inA, __m256i fa) {
    const __m256i product = MulSmall(inA, fa);
    const __m256i quotient =
        _mm256_srli_epi32(_mm256_mulhi_epu16(product, _mm256_set1_epi32(0x8081)), 7);
    return _mm256_sub_epi32(_mm256_add_epi32(inA, fa), quotient);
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

// alpha, and the colours of p1 and p2 mixed by the weights w1 and w2. Where both weights are 0
// the divisor is taken as 1 so that no lane divides by zero; the caller replaces those lanes.
inline __m256i Mix(__m256i alpha, __m256i w1, const Channels& p1, __m256i w2, const Channels& p2) {
    const __m256i d = _mm256_max_epi32(_mm256_add_epi32(w1, w2), _mm256_set1_epi32(1));
    const __m256 w1f = _mm256_cvtepi32_ps(w1), w2f = _mm256_cvtepi32_ps(w2);
    const __m256 df = _mm256_cvtepi32_ps(d);
    return Join(alpha, WeightedColour(w1f, p1.red, w2f, p2.red, df),
                WeightedColour(w1f, p1.green, w2f, p2.green, df),
                WeightedColour(w1f, p1.blue, w2f, p2.blue, df));
}

// The weights give the pixel of the shortcuts inA = 255 (wa = 0: the input) and inA = 0
// (wi = 0: fa with the accumulation's colours), so only fa = 0 needs lanes of its own.
struct CompositeOver {
    __m256 amount;

    __m256i operator()(__m256i inPixels, __m256i accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        const __m256i fa = FadedAlpha(acc.alpha, amount);
        const __m256i wi = _mm256_sub_epi32(_mm256_slli_epi32(in.alpha, 8), in.alpha);
        const __m256i wa = MulSmall(fa, _mm256_sub_epi32(_mm256_set1_epi32(255), in.alpha));
        const __m256i mixed = Mix(NewAlpha(in.alpha, fa), wi, in, wa, acc);
        const __m256i faZero = _mm256_cmpeq_epi32(fa, _mm256_setzero_si256());
        return _mm256_blendv_epi8(mixed, inPixels, faZero);
    }
};

// The weights give the pixel of the shortcuts fa = 255 (wi = 0: alpha 255 with the
// accumulation's colours) and fa = 0 (wa = 0: the input), so only inA = 0 needs lanes of its own.
struct CompositeUnder {
    __m256 amount;

    __m256i operator()(__m256i inPixels, __m256i accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        const __m256i fa = FadedAlpha(acc.alpha, amount);
        const __m256i wa = _mm256_sub_epi32(_mm256_slli_epi32(fa, 8), fa);
        const __m256i wi = MulSmall(in.alpha, _mm256_sub_epi32(_mm256_set1_epi32(255), fa));
        const __m256i mixed = Mix(NewAlpha(in.alpha, fa), wa, acc, wi, in);
        const __m256i faded =
            _mm256_or_si256(_mm256_andnot_si256(_mm256_set1_epi32(0xFF), accPixels), fa);
        const __m256i inZero = _mm256_cmpeq_epi32(in.alpha, _mm256_setzero_si256());
        return _mm256_blendv_epi8(mixed, faded, inZero);
    }
};

template <typename Combine>
void Row(const PF_Pixel8* in, PF_Pixel8* acc, PF_Pixel8* out, A_long width, float amount) {
    CombineRow8(in, acc, out, width, Combine{_mm256_set1_ps(amount)});
}

}  // namespace

const ClassicRows<PF_Pixel8> kAvx2Rows8 = {Row<Blend>, Row<CompositeOver>, Row<CompositeUnder>};

}  // namespace afterglaze
