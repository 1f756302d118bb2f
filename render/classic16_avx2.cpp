// The 16-bit Classic rows for AVX2, eight pixels at a time, giving the scalar form's bits.
// Each step is a step of the per-pixel definition, lane by lane, or an integer form of one that
// the comment beside it proves equal over the channels' range. This file alone is built for
// AVX2 (without FMA), and is called only on CPUs that have it.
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

// Four pixels. Each 32-bit lane holds two channels of a pixel (alpha and red, or green and
// blue); with the amount in 0..1 every result lies between in.c and acc.c, so it fits the
// lane's half again.
inline __m256i BlendFour(__m256i in, __m256i acc, __m256 amount) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i lows =
        BlendChannels(_mm256_and_si256(in, low), _mm256_and_si256(acc, low), amount);
    const __m256i highs =
        BlendChannels(_mm256_srli_epi32(in, 16), _mm256_srli_epi32(acc, 16), amount);
    return _mm256_or_si256(lows, _mm256_slli_epi32(highs, 16));
}

struct Blend {
    __m256 amount;

    Pixels16 operator()(const Pixels16& in, const Pixels16& acc) const {
        return {BlendFour(in.first, acc.first, amount), BlendFour(in.second, acc.second, amount)};
    }
};

// ---- Composites: one pixel per 32-bit lane, each channel in a vector of its own. ----

// Eight pixels as separate channels, one 32-bit lane per pixel (in the order 0 1 4 5 2 3 6 7).
struct Channels {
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
    return {_mm256_and_si256(alphaRed, low), _mm256_srli_epi32(alphaRed, 16),
            _mm256_and_si256(greenBlue, low), _mm256_srli_epi32(greenBlue, 16)};
}

// The inverse of Split's shuffle.
inline Pixels16 Join(__m256i alphaRed, __m256i greenBlue) {
    return {_mm256_unpacklo_epi32(alphaRed, greenBlue), _mm256_unpackhi_epi32(alphaRed, greenBlue)};
}

inline __m256i Pack(__m256i low, __m256i high) {
    return _mm256_or_si256(low, _mm256_slli_epi32(high, 16));
}

// p = accA * amount, truncated. The rows run only for amounts in 0..1 (RunClassicKernel sends any
// other to the scalar form), where p lies in 0..32768 and the definition's clamps never act.
inline __m256i FadedAlpha(__m256i accA, __m256 amount) {
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(accA), amount));
}

inline __m256i Mul(__m256i a, __m256i b) {
    return _mm256_mullo_epi32(a, b);
}

// The weight ((32768 - own) * other) >> 15 of the other pixel, and the new alpha
// own + other - ((own * other) >> 15). As own * other = 32768 * other - (32768 - own) * other,
// the new alpha is own + ceil((32768 - own) * other / 32768): one product gives both.
struct Weighting {
    __m256i otherWeight, alpha;
};

inline Weighting Weigh(__m256i own, __m256i other) {
    const __m256i product = Mul(_mm256_sub_epi32(_mm256_set1_epi32(32768), own), other);
    const __m256i roundedUp = _mm256_add_epi32(product, _mm256_set1_epi32(32767));
    return {_mm256_srli_epi32(product, 15),
            _mm256_add_epi32(own, _mm256_srli_epi32(roundedUp, 15))};
}

// A little less than 1 / d, for Divide: (1 - 2^-21) / d.
inline __m256 ShortReciprocal(__m256 d) {
    return _mm256_div_ps(_mm256_set1_ps(1.0f - 0x1p-21f), d);
}

// n / d, truncated, for n <= 2^30 and 1 <= d <= 32768, with shortReciprocal from d and
// dMinusOne = d - 1. The
// single-precision estimate n * shortReciprocal carries three roundings of at most 2^-24 each,
// together less than the 2^-21 the reciprocal is shortened by, so it stays below n / d; and with
// the quotient at most 2^15 it falls short by less than 0.03. Its truncation is therefore the
// quotient or one less, and one exact remainder test in 32 bits settles which.
inline __m256i Divide(__m256i n, __m256i d, __m256i dMinusOne, __m256 shortReciprocal) {
    const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), shortReciprocal));
    const __m256i r = _mm256_sub_epi32(n, Mul(q, d));
    return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, dMinusOne));
}

// alpha, and the colours of p1 and p2 mixed by the weights w1 and w2.
//
// The weights give every shortcut of the definition its pixel: where one weight is 0 the
// colours are the other pixel's. Only where both are 0 (both alphas 0) is there no divisor;
// there p1's weight is taken as 1, which yields p1's colours, as the definition has it, and
// keeps every lane's division defined.
inline Pixels16 Mix(__m256i alpha, __m256i w1, const Channels& p1, __m256i w2, const Channels& p2) {
    const __m256i sum = _mm256_add_epi32(w1, w2);
    const __m256i noWeight = _mm256_cmpeq_epi32(sum, _mm256_setzero_si256());
    const __m256i w = _mm256_sub_epi32(w1, noWeight), d = _mm256_sub_epi32(sum, noWeight);
    const __m256i dMinusOne = _mm256_sub_epi32(d, _mm256_set1_epi32(1));
    const __m256 reciprocal = ShortReciprocal(_mm256_cvtepi32_ps(d));
    const auto colour = [&](__m256i c1, __m256i c2) {
        return Divide(_mm256_add_epi32(Mul(w, c1), Mul(w2, c2)), d, dMinusOne, reciprocal);
    };
    return Join(Pack(alpha, colour(p1.red, p2.red)),
                Pack(colour(p1.green, p2.green), colour(p1.blue, p2.blue)));
}

// The shortcuts fa = 0 (the input) and inA = 0 (fa with the accumulation's colours) are what
// the weights give: wa = 0 and, as inA = 0 makes wa = fa, a zero input weight. Both alphas 0
// leave the input.
struct CompositeOver {
    __m256 amount;

    Pixels16 operator()(const Pixels16& inPixels, const Pixels16& accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        const __m256i fa = FadedAlpha(acc.alpha, amount);
        const Weighting w = Weigh(in.alpha, fa);
        return Mix(w.alpha, in.alpha, in, w.otherWeight, acc);
    }
};

// The shortcuts inA = 0 (fa with the accumulation's colours) and fa = 0 (the input) are what
// the weights give: wi = 0 and, as fa = 0 makes wi = inA, a zero accumulation weight. Both
// alphas 0 leave alpha 0 with the accumulation's colours.
struct CompositeUnder {
    __m256 amount;

    Pixels16 operator()(const Pixels16& inPixels, const Pixels16& accPixels) const {
        const Channels in = Split(inPixels), acc = Split(accPixels);
        const __m256i fa = FadedAlpha(acc.alpha, amount);
        const Weighting w = Weigh(fa, in.alpha);
        return Mix(w.alpha, fa, acc, w.otherWeight, in);
    }
};

template <typename Combine>
void Row(const PF_Pixel16* in, PF_Pixel16* acc, PF_Pixel16* out, A_long width, float amount) {
    CombineRow16(in, acc, out, width, Combine{_mm256_set1_ps(amount)});
}

}  // namespace

const ClassicRows<PF_Pixel16> kAvx2Rows16 = {Row<Blend>, Row<CompositeOver>, Row<CompositeUnder>};

}  // namespace afterglaze
