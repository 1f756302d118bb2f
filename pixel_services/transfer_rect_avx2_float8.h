// transfer_rect at 8 bits in single precision, eight pixels per register: a filter in front of
// the double form (transfer_rect_avx2.cpp). It computes each channel's rounding point t, the unit
// result times 255 plus one half, with a proven bound on how far t can lie from the double
// form's. Where every t of a group of eight pixels is farther than that bound from the nearest
// integer, floor(t) is the double form's channel value and the group is done; otherwise the
// caller redoes the group in double. The output is always the double form's.
//
// Built for AVX2 and FMA; included only by the AVX2 files.
#pragma once

#include <immintrin.h>

#include "pixel_services/transfer_rect_pixel.h"

namespace afterglaze::pixels {
namespace {
namespace float8 {

// Eight floats, with the operations the blends below use.
struct Vec8f {
    __m256 v;
    Vec8f() = default;
    Vec8f(__m256 value) : v(value) {}
    explicit Vec8f(double value) : v(_mm256_set1_ps(static_cast<float>(value))) {}
};
struct Mask8f {
    __m256 bits;
};

inline Vec8f operator+(Vec8f a, Vec8f b) {
    return _mm256_add_ps(a.v, b.v);
}
inline Vec8f operator-(Vec8f a, Vec8f b) {
    return _mm256_sub_ps(a.v, b.v);
}
inline Vec8f operator*(Vec8f a, Vec8f b) {
    return _mm256_mul_ps(a.v, b.v);
}
inline Mask8f operator<=(Vec8f a, Vec8f b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)};
}
inline Vec8f Select(Mask8f condition, Vec8f whenTrue, Vec8f whenFalse) {
    return _mm256_blendv_ps(whenFalse.v, whenTrue.v, condition.bits);
}
inline Vec8f Sqrt(Vec8f value) {
    return _mm256_sqrt_ps(value.v);
}
// a x b + c, rounded once.
inline Vec8f Fma(Vec8f a, Vec8f b, Vec8f c) {
    return _mm256_fmadd_ps(a.v, b.v, c.v);
}

// The error bounds below are in units of u = 2^-24, the unit roundoff of single precision: an
// operation's result is its exact value times (1 + d) with |d| <= u.
constexpr double kUnitRoundoff = 0x1p-24;

// RN(1/255), within u of 1/255 relative (a function, so that no AVX instruction runs at start-up).
inline Vec8f One255th() {
    return Vec8f(1.0 / 255.0);
}

// One channel of eight pixels as whole numbers 0..255, exact in a float: the channel's byte of
// each pixel moved to the low byte of its 32-bit lane (alpha, the lowest, and blue, the
// highest, need only a mask or a shift).
inline Vec8f ChannelValues(__m256i pixels, int channel) {
    __m256i values;
    if (channel == 0) {
        values = _mm256_and_si256(pixels, _mm256_set1_epi32(0xFF));
    } else if (channel == 3) {
        values = _mm256_srli_epi32(pixels, 24);
    } else {
        const char c = static_cast<char>(channel), z = -1;  // z: a zero byte
        values = _mm256_shuffle_epi8(
            pixels, _mm256_setr_epi8(c, z, z, z, char(c + 4), z, z, z, char(c + 8), z, z, z,
                                     char(c + 12), z, z, z, c, z, z, z, char(c + 4), z, z, z,
                                     char(c + 8), z, z, z, char(c + 12), z, z, z));
    }
    return _mm256_cvtepi32_ps(values);
}

// 255 x B(Cb, Cs) from the channel values s (source) and d (backdrop), with kError bounding its
// absolute error. Where 255 x B has a numerator that is a whole number below 2^24, that
// numerator is exact and only the product by RN(1/255) rounds: (1 + u)^2 - 1 < 2.01 u relative,
// so at most 2.01 x 255 u for values up to 255.
template <PF_TransferMode M>
struct Blend255 {
    static constexpr double kError = 0;  // exact: a whole number from whole numbers
    static Vec8f Of(Vec8f s, Vec8f d) {
        if constexpr (M == PF_Xfer_IN_FRONT) return s;
        if constexpr (M == PF_Xfer_ADD) return _mm256_min_ps(_mm256_add_ps(s.v, d.v), Vec8f(255).v);
        if constexpr (M == PF_Xfer_DARKEN) return _mm256_min_ps(s.v, d.v);
        if constexpr (M == PF_Xfer_LIGHTEN) return _mm256_max_ps(s.v, d.v);
        if constexpr (M == PF_Xfer_DIFFERENCE) {
            return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(s.v, d.v));
        }
    }
};

// multiply(b, c) and screen(b, c) times 255, over whole numbers 0..255.
inline Vec8f Multiply255(Vec8f b, Vec8f c) {
    return (b * c) * One255th();  // b c <= 65025
}
inline Vec8f Screen255(Vec8f b, Vec8f c) {
    return (Vec8f(255) * (b + c) - b * c) * One255th();  // 255 (b + c) - b c in 0..65025
}
// hard-light(b, c) times 255: the branch c / 255 <= 0.5 is c <= 127, as the double form's is
// (127/255 and 128/255 round to either side of 0.5 in both precisions).
inline Vec8f HardLight255(Vec8f b, Vec8f c) {
    return Select(c <= Vec8f(127), Multiply255(b, Vec8f(2) * c),
                  Screen255(b, Vec8f(2) * c - Vec8f(255)));
}

template <>
struct Blend255<PF_Xfer_MULTIPLY> {
    static constexpr double kError = 2.01 * 255 * kUnitRoundoff;
    static Vec8f Of(Vec8f s, Vec8f d) { return Multiply255(d, s); }
};
template <>
struct Blend255<PF_Xfer_SCREEN> {
    static constexpr double kError = 2.01 * 255 * kUnitRoundoff;
    static Vec8f Of(Vec8f s, Vec8f d) { return Screen255(d, s); }
};
template <>
struct Blend255<PF_Xfer_HARD_LIGHT> {
    static constexpr double kError = 2.01 * 255 * kUnitRoundoff;
    static Vec8f Of(Vec8f s, Vec8f d) { return HardLight255(d, s); }
};
template <>
struct Blend255<PF_Xfer_OVERLAY> {
    static constexpr double kError = 2.01 * 255 * kUnitRoundoff;
    static Vec8f Of(Vec8f s, Vec8f d) { return HardLight255(s, d); }
};

// soft-light times 255, over whole numbers: d + w G, with w = (2s - 255) / 255 in -1..1 and
//   G = d (255 - d) / 255 where Cs <= 0.5, so that d + w G is 255 (Cb - (1 - 2Cs) Cb (1 - Cb)),
//   G = 255 D - d above, 255 D being ((16d - 3060) d + 260100) d / 65025 for d <= 63, sqrt(255 d)
//   above,
// its branches decided as the double form's are (Cs <= 0.5 is s <= 127; Cb <= 0.25 is d <= 63,
// 63/255 and 64/255 lying either side).
// - w: 2s - 255 is exact; the product by RN(1/255) is within 2.01u relative.
// - G where Cs <= 0.5: d (255 - d) is exact, at most 16256; times RN(1/255), within 2.01u
//   relative of at most 63.75: 129u.
// - G above: 255 D has an exact numerator times RN(1/65025) (at most 127.5, within 257u) or is a
//   square root of an exact 255 d (within 255u); G, at most 63.75, is within 257u + 64u = 321u.
// - w G, with |w| <= 1 and |G| <= 63.75, is within 321u + 2.01u x 63.75 = 450u; the fused sum
//   with d adds 255u: 705u.
// The double form clamps B to 0..1, where its exact value already lies.
template <>
struct Blend255<PF_Xfer_SOFT_LIGHT> {
    static constexpr double kError = 710 * kUnitRoundoff;
    static Vec8f Of(Vec8f s, Vec8f d) {
        const Vec8f w = _mm256_fmsub_ps(Vec8f(2).v, s.v, Vec8f(255).v) * One255th();
        const Vec8f darker = (d * (Vec8f(255) - d)) * One255th();
        const Vec8f polynomial = Fma(Fma(Vec8f(16), d, Vec8f(-3060)), d, Vec8f(260100)) * d;
        const Vec8f scaledD =
            Select(d <= Vec8f(63), polynomial * Vec8f(1.0 / 65025.0), Sqrt(Vec8f(255) * d));
        return Fma(w, Select(s <= Vec8f(127), darker, scaledD - d), d);
    }
};

// How far, in the 0..255 scale of the rounding point t, the single-precision t can lie from the
// double form's, for a blend of error e (Blend255::kError; 0 for behind).
//
// With a = source alpha, k = opacity, b = destination alpha and s, d colour channels, all whole
// numbers 0..255 (the opacity comes as k / 255), the weights over 255^3 are whole numbers below
// 2^24 and so exact in a float: for blending, Ws = 255 a k (the source, as x 255^3),
// Wd = (65025 - a k) b (the destination, (1 - as) ab x 255^3) and AO = Ws + Wd (ao x 255^3);
// behind has Wd = 65025 b, Ws = (255 - b) a k. Exactly,
//   255 x Co = (a k x S + Wd x d) / AO, with S = 65025 x Cs' = (255 - b) s + b x 255 B,
//   255 x Co = (Wd x d + Ws x s) / AO for behind,
// and 255 x ao = AO / 65025. In float:
// - S = RN((255 - b) s + b x 255 B'), with (255 - b) s exact: within b e + u S, over 255 at most
//   e + 255u (exact where e is 0, S being then a whole number up to 65025).
// - The numerator RN(ak x S + RN(Wd x d)) (RN(Wd x d + RN(Ws x s)) for behind) adds to the
//   error of S, weighted by a k / AO <= 1/255, two roundings of non-negative terms: (2u + u^2)
//   relative. The product by RN(1/AO) adds u more: about 3.01u of a value at most 255 + e + 1.
//   Since a k x 255 <= AO, the quotient by AO does not magnify the error of S: it stays within
//   e + 255u (the weights' sum is AO, and each weight is at most AO).
// - t = RN(that + 0.5) adds half a unit in the last place of t < 512: 2^-16.
// - The alpha, RN(AO x RN(1/65025) + 0.5), is within 255 x 2.01u + 2^-16 of 255 ao + 0.5.
// - The double form's t lies within doubleError of the exact value: 2^-30 for the separable
//   modes (its ~20 roundings of 2^-53, magnified at most 255-fold by 1 - as and 255-fold by the
//   scale; color and luminosity allow more, see below), and its floor is taken from its own
//   rounding, within 2^-44 more.
// The bound is doubled, so that an oversight in the analysis is caught by a wide margin rather
// than by an output that differs.
constexpr double Margin(double e, double doubleError = 0x1p-30) {
    const double u = kUnitRoundoff;
    const double computed = e + (e > 0 ? 255.01 * u : 0) + 3.01 * u * (255 + e + 1) + 0x1p-16;
    return 2 * (computed + doubleError + 0x1p-44);
}

// color and luminosity, B = SetLum(hue, Lum(lum)), in hundredths of a channel step (100 x 255 x
// the colours), so that Lum of whole channel values, (30 r + 59 g + 11 b) / 100, has a whole
// numerator: everything up to the clip is a whole number below 2^24, exact in a float.
//   L = 30 l0 + 59 l1 + 11 l2, 100 x 255 x Lum(lum), in 0..25500;
//   C = 100 h + L - (30 h0 + 59 h1 + 11 h2), the shifted channels, in -25500..51000,
// and so are their least n and largest x. Whether ClipColor clips below (n < 0) or above
// (x > 25500) is therefore known exactly. Both cannot clip at once, the colour's spread being at
// most 25500.
// A clip makes R = L + (C - L) k, with k = L / D, D = L - n (below) or k = (25500 - L) / D,
// D = x - L (above); D is a whole number, at least 1, and R and L lie in 0..25500.
// - In float, k is one division, within u relative; R one fused operation on exact C - L and L.
//   |C - L| k = |R - L| <= 25500, so R is within 25500u + 25500u, 51000u in all (510u of a
//   channel step). Unclipped lanes are exact. R is not clamped to 0..25500: the double form's
//   clamp only brings its value nearer the exact one, and an R a hair below 0 can make the
//   compositing's top at most b x 510u below 0, which changes the bounds on its sums (taken on
//   magnitudes) by far less than a unit of theirs; t stays above 0, so truncation is its floor.
// - The compositing takes b x B as RN(b x RN(1/100)) x R, within 2.01u relative: 513u more of a
//   channel step, so e = 1030u for Margin.
// - The double form's own clip magnifies the roundings of its l, c and n (each within about
//   3e-15 of the exact value) by at most 3 + 3 (x - n) / D <= 76503 (since x - n <= 1 and
//   D >= 1/25500 in its units), which leaves its t within 2^-24 of the exact value; Margin
//   allows it 2^-20.
// - Its n and x are within a few 2^-53 of n / 25500 and x / 25500, so it clips where the exact
//   colour does, except where n is 0 or x is 25500: there it may clip or not. Either way its
//   channels are the unclipped ones to within |c - l| |n| / (l - n) (or |c - l| (x - 1) / (x - l)
//   above), in its units below 3e-15 x 25500 wherever L is at least 1 (at most 25499 above),
//   well within that allowance. L of 0 with n of 0 makes every C 0 (L is their weighted mean),
//   so the hue is a grey and the luminosity black; likewise L of 25500 with x of 25500 a grey
//   and white. For every grey the double form's B lies within 2.3e-16 of the exact 0 or 1, as
//   the tests check, so these lanes too are decided here.
struct NonSeparable {
    Vec8f hundredths[3];  // 100 x 255 x B
};

// 100 x 255 x Lum of whole channel values, exact.
inline Vec8f Lum100(const Vec8f c[3]) {
    return Fma(Vec8f(11), c[2], Fma(Vec8f(59), c[1], Vec8f(30) * c[0]));
}

constexpr double kNonSeparableError = 1030 * kUnitRoundoff;
constexpr double kNonSeparableDoubleError = 0x1p-20;

inline NonSeparable SetLumHundredths(const Vec8f hue[3], const Vec8f lum[3]) {
    const Vec8f l = Lum100(lum), shift = l - Lum100(hue);
    const Vec8f c[3] = {Fma(Vec8f(100), hue[0], shift), Fma(Vec8f(100), hue[1], shift),
                        Fma(Vec8f(100), hue[2], shift)};
    const __m256 n = _mm256_min_ps(_mm256_min_ps(c[0].v, c[1].v), c[2].v);
    const __m256 x = _mm256_max_ps(_mm256_max_ps(c[0].v, c[1].v), c[2].v);
    const __m256 top = _mm256_set1_ps(25500.0f);
    const __m256 below = _mm256_cmp_ps(n, _mm256_setzero_ps(), _CMP_LT_OQ);
    const __m256 clipped = _mm256_or_ps(below, _mm256_cmp_ps(x, top, _CMP_GT_OQ));
    // Lanes that clip nowhere divide by a span that may be 0, and take k = 1 instead, with which
    // the fused L + (C - L) k is C exactly.
    const __m256 span = _mm256_blendv_ps(_mm256_sub_ps(x, l.v), _mm256_sub_ps(l.v, n), below);
    const __m256 quotient =
        _mm256_div_ps(_mm256_blendv_ps(_mm256_sub_ps(top, l.v), l.v, below), span);
    const Vec8f k = _mm256_blendv_ps(_mm256_set1_ps(1.0f), quotient, clipped);
    NonSeparable out;
    for (int i = 0; i < 3; ++i) out.hundredths[i] = Fma(c[i] - l, k, l);
    return out;
}

// The rounding points of eight pixels of src composited onto dst by M with opacity k / 255
// (k whole, 0..255): t of alpha, red, green and blue, within margin of the double form's, and
// the lanes where ao is 0 and the destination is kept.
struct RoundingPoints {
    Vec8f t[4];
    __m256 keep;
    Vec8f margin;
};

template <PF_TransferMode M>
[[gnu::always_inline]] inline RoundingPoints RoundingPointsOf(__m256i src, __m256i dst, Vec8f k) {
    const Vec8f ak = ChannelValues(src, 0) * k, b = ChannelValues(dst, 0);
    const Vec8f s[3] = {ChannelValues(src, 1), ChannelValues(src, 2), ChannelValues(src, 3)};
    const Vec8f d[3] = {ChannelValues(dst, 1), ChannelValues(dst, 2), ChannelValues(dst, 3)};
    const Vec8f backWeight = Vec8f(255) - b;
    Vec8f ao, numerator[3];
    Vec8f margin(Margin(0));
    if constexpr (M == PF_Xfer_BEHIND) {
        const Vec8f wDst = Vec8f(65025) * b, wSrc = backWeight * ak;
        ao = wDst + wSrc;
        for (int c = 0; c < 3; ++c) numerator[c] = Fma(wDst, d[c], wSrc * s[c]);
    } else {
        Vec8f blended[3], blendWeight = b;  // b x blended is b x 255 x B
        if constexpr (M == PF_Xfer_COLOR || M == PF_Xfer_LUMINOSITY) {
            const NonSeparable non =
                M == PF_Xfer_COLOR ? SetLumHundredths(s, d) : SetLumHundredths(d, s);
            for (int c = 0; c < 3; ++c) blended[c] = non.hundredths[c];
            blendWeight = b * Vec8f(0.01);
            margin = Vec8f(Margin(kNonSeparableError, kNonSeparableDoubleError));
        } else {
            for (int c = 0; c < 3; ++c) blended[c] = Blend255<M>::Of(s[c], d[c]);
            margin = Vec8f(Margin(Blend255<M>::kError));
        }
        const Vec8f wDst = (Vec8f(65025) - ak) * b;
        ao = Vec8f(255) * ak + wDst;
        for (int c = 0; c < 3; ++c) {
            const Vec8f top = Fma(blendWeight, blended[c], backWeight * s[c]);
            numerator[c] = Fma(ak, top, wDst * d[c]);
        }
    }
    // Lanes where ao is 0 keep the destination: decided from AO, a whole number, as the double
    // form decides it (ao is 0 exactly when a k and b are).
    const Vec8f half(0.5), perAo = _mm256_div_ps(Vec8f(1).v, ao.v);
    return {{Fma(ao, Vec8f(1.0 / 65025.0), half), Fma(numerator[0], perAo, half),
             Fma(numerator[1], perAo, half), Fma(numerator[2], perAo, half)},
            _mm256_cmp_ps(ao.v, _mm256_setzero_ps(), _CMP_EQ_OQ),
            margin};
}

// Whether each lane's rounding is proven to be the double form's: every t of the pixel farther
// than the margin from the nearest integer, or the destination kept.
inline __m256 Certain(const RoundingPoints& points) {
    // t - nearest(t) is exact (Sterbenz, t being at least 0.5), so the distance is known exactly.
    __m256 nearest = _mm256_set1_ps(1.0f);
    for (const Vec8f& channel : points.t) {
        const __m256 offset = _mm256_sub_ps(
            channel.v, _mm256_round_ps(channel.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        nearest = _mm256_min_ps(nearest, _mm256_andnot_ps(_mm256_set1_ps(-0.0f), offset));
    }
    return _mm256_or_ps(points.keep, _mm256_cmp_ps(nearest, points.margin.v, _CMP_GT_OQ));
}

// Eight pixels of src composited onto dst by M with opacity k / 255. Returns whether every
// lane's rounding is proven to be the double form's; only then is out the double form's eight
// pixels.
template <PF_TransferMode M>
[[gnu::always_inline]] inline bool CompositeEight(__m256i src, __m256i dst, Vec8f k, __m256i& out) {
    const RoundingPoints points = RoundingPointsOf<M>(src, dst, k);
    if (_mm256_movemask_ps(Certain(points)) != 0xFF) return false;
    const Vec8f* t = points.t;
    // Truncation is the floor of t > 0; the saturating packs keep 0..255 as it is.
    const __m256i alphaRed =
        _mm256_packus_epi32(_mm256_cvttps_epi32(t[0].v), _mm256_cvttps_epi32(t[1].v));
    const __m256i greenBlue =
        _mm256_packus_epi32(_mm256_cvttps_epi32(t[2].v), _mm256_cvttps_epi32(t[3].v));
    const __m256i channels = _mm256_packus_epi16(alphaRed, greenBlue);  // per half: a r g b x 4
    const __m256i pixels = _mm256_shuffle_epi8(
        channels, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8,
                                   12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    out = _mm256_blendv_epi8(pixels, dst, _mm256_castps_si256(points.keep));
    return true;
}

}  // namespace float8
}  // namespace
}  // namespace afterglaze::pixels
