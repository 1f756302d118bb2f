// The 16-bit Classic rows for AVX2, eight pixels at a time. Each step is the single-precision or
// unsigned 32-bit integer step of the per-pixel definition, lane by lane, so the results are the
// scalar form's bits. This file alone is built for AVX2 (without FMA), and is called only on
// CPUs that have it.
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

// Four pixels.
inline __m256i BlendFour(__m256i in, __m256i acc, __m256 amount) {
    const auto pair = [amount](__m128i inChannels, __m128i accChannels) {
        return BlendChannels(_mm256_cvtepu16_epi32(inChannels), _mm256_cvtepu16_epi32(accChannels),
                             amount);
    };
    const __m256i p01 = pair(_mm256_castsi256_si128(in), _mm256_castsi256_si128(acc));
    const __m256i p23 = pair(_mm256_extracti128_si256(in, 1), _mm256_extracti128_si256(acc, 1));
    // With the amount in 0..1 every result lies between in.c and acc.c, so the saturating pack
    // keeps it exactly. It interleaves the 128-bit halves: pixels come out as 0 2 1 3.
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(p01, p23), _MM_SHUFFLE(3, 1, 2, 0));
}

struct Blend {
    __m256 amount;

    Pixels16 operator()(const Pixels16& in, const Pixels16& acc) const {
        return {BlendFour(in.first, acc.first, amount), BlendFour(in.second, acc.second, amount)};
    }
};

// ---- Composites: one pixel per 32-bit lane, each channel in a vector of its own. ----

// Eight pixels as their alpha-red and green-blue halves (one 32-bit lane per pixel, in the
// order 0 1 4 5 2 3 6 7), and as separate channels.
struct Channels {
    __m256i alphaRed, greenBlue;
    __m256i alpha, red, green, blue;
};

inline __m256i EvenOrOddHalves(const Pixels16& p, bool odd) {
    const __m256 a = _mm256_castsi256_ps(p.first), b = _mm256_castsi256_ps(p.second);
    return _mm256_castps_si256(odd ? _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))
                                   : _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
}

inline Channels Split(const Pixels16& pixels) {
    const __m256i alphaRed = EvenOrOddHalves(pixels, false);
    const __m256i greenBlue = EvenOrOddHalves(pixels, true);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    return {alphaRed,
            greenBlue,
            _mm256_and_si256(alphaRed, low),
            _mm256_srli_epi32(alphaRed, 16),
            _mm256_and_si256(greenBlue, low),
            _mm256_srli_epi32(greenBlue, 16)};
}

// The inverse of Split's shuffle.
inline Pixels16 Join(__m256i alphaRed, __m256i greenBlue) {
    return {_mm256_unpacklo_epi32(alphaRed, greenBlue), _mm256_unpackhi_epi32(alphaRed, greenBlue)};
}

inline __m256i Pack(__m256i low, __m256i high) {
    return _mm256_or_si256(low, _mm256_slli_epi32(high, 16));
}

// p = accA * amount, then 0 at or below 0, 32768 at or above 32768, truncated between.
inline __m256i FadedAlpha(__m256i accA, __m256 amount) {
    const __m256 p = _mm256_mul_ps(_mm256_cvtepi32_ps(accA), amount);
    const __m256 clamped =
        _mm256_min_ps(_mm256_max_ps(p, _mm256_setzero_ps()), _mm256_set1_ps(32768.0f));
    return _mm256_cvttps_epi32(clamped);
}

inline __m256i Mul(__m256i a, __m256i b) {
    return _mm256_mullo_epi32(a, b);
}

// inA + fa - ((inA * fa) >> 15), kept to 16 bits.
inline __m256i NewAlpha(__m256i inA, __m256i fa) {
    const __m256i sum =
        _mm256_sub_epi32(_mm256_add_epi32(inA, fa), _mm256_srli_epi32(Mul(inA, fa), 15));
    return _mm256_and_si256(sum, _mm256_set1_epi32(0xFFFF));
}

// ((32768 - a) * b) >> 15: the weight truncated before the colour division.
inline __m256i ScaledWeight(__m256i a, __m256i b) {
    return _mm256_srli_epi32(Mul(_mm256_sub_epi32(_mm256_set1_epi32(32768), a), b), 15);
}

// n / d, truncated, for n <= 2^30 and 1 <= d <= 32768. The single-precision quotient is within
// one of the true one (n and n / d each carry a relative error below 2^-24, and the quotient is
// at most 2^15), so one exact remainder test in 32 bits settles it.
inline __m256i Divide(__m256i n, __m256i d, __m256 df) {
    __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), df));
    const __m256i r = _mm256_sub_epi32(n, Mul(q, d));
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, _mm256_sub_epi32(d, _mm256_set1_epi32(1))));
    return _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), r));
}

// The alpha-red and green-blue halves of alpha with the colours of p1 and p2 mixed by the
// weights w1 and w2. Where both weights are 0 the divisor is taken as 1 so that no lane divides
// by zero; the caller replaces those lanes.
struct Halves {
    __m256i alphaRed, greenBlue;
};

inline Halves Mix(__m256i alpha, __m256i w1, const Channels& p1, __m256i w2, const Channels& p2) {
    const __m256i d = _mm256_max_epi32(_mm256_add_epi32(w1, w2), _mm256_set1_epi32(1));
    const __m256 df = _mm256_cvtepi32_ps(d);
    const auto colour = [&](__m256i c1, __m256i c2) {
        return Divide(_mm256_add_epi32(Mul(w1, c1), Mul(w2, c2)), d, df);
    };
    return {Pack(alpha, colour(p1.red, p2.red)),
            Pack(colour(p1.green, p2.green), colour(p1.blue, p2.blue))};
}

inline __m256i Select(__m256i mask, __m256i whereSet, __m256i elsewhere) {
    return _mm256_blendv_epi8(elsewhere, whereSet, mask);
}

// With fa > 0 the weights also give the pixel for inA = 0 (wa = fa: fa with the accumulation's
// colours), so only fa = 0 needs lanes of its own.
struct CompositeOver {
    __m256 amount;

    Pixels16 operator()(const Pixels16& inPixels, const Pixels16& accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        const __m256i fa = FadedAlpha(acc.alpha, amount);
        const __m256i wa = ScaledWeight(in.alpha, fa);
        const Halves mixed = Mix(NewAlpha(in.alpha, fa), in.alpha, in, wa, acc);
        const __m256i faZero = _mm256_cmpeq_epi32(fa, _mm256_setzero_si256());
        return Join(Select(faZero, in.alphaRed, mixed.alphaRed),
                    Select(faZero, in.greenBlue, mixed.greenBlue));
    }
};

// With inA > 0 the weights also give the pixel for fa = 0 (wi = inA: the input), so only
// inA = 0 needs lanes of its own.
struct CompositeUnder {
    __m256 amount;

    Pixels16 operator()(const Pixels16& inPixels, const Pixels16& accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        const __m256i fa = FadedAlpha(acc.alpha, amount);
        const __m256i wi = ScaledWeight(fa, in.alpha);
        const Halves mixed = Mix(NewAlpha(in.alpha, fa), fa, acc, wi, in);
        const __m256i inZero = _mm256_cmpeq_epi32(in.alpha, _mm256_setzero_si256());
        return Join(Select(inZero, Pack(fa, acc.red), mixed.alphaRed),
                    Select(inZero, acc.greenBlue, mixed.greenBlue));
    }
};

template <typename Combine>
void Row(const PF_Pixel16* in, PF_Pixel16* acc, PF_Pixel16* out, A_long width, float amount) {
    CombineRow16(in, acc, out, width, Combine{_mm256_set1_ps(amount)});
}

}  // namespace

const ClassicRows<PF_Pixel16> kAvx2Rows16 = {Row<Blend>, Row<CompositeOver>, Row<CompositeUnder>};

}  // namespace afterglaze
