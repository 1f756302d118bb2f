// The blend functions B(Cb, Cs) of W3C Compositing and Blending Level 1, over colour channels
// in 0..1: Cb is the backdrop (the transfer's destination), Cs the source.
//
// Each formula is written once, over a number type T: double for the scalar form, which is the
// reference, or a vector of doubles for a faster form. T supplies + - * /, comparisons giving a
// mask, and Select, Any, Min, Max, Clamp, Abs and Sqrt with the results of their
// standard-library namesakes (std::min and std::max keep the first operand on a tie), so every
// form computes the same operations in the same order and gets the same bits.
#pragma once

#include <cmath>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::pixels {

// Everything here has internal linkage: the AVX2 files include it too, and their copies of
// these functions, built for AVX2, must not stand in for the scalar files' copies.
namespace {

// The scalar number type's operations.
inline double Select(bool condition, double whenTrue, double whenFalse) {
    return condition ? whenTrue : whenFalse;
}
inline bool Any(bool condition) {
    return condition;
}
// std::min, std::max and std::clamp, spelled out so that no shared template stands in.
inline double Min(double a, double b) {
    return b < a ? b : a;
}
inline double Max(double a, double b) {
    return a < b ? b : a;
}
inline double Clamp(double value, double low, double high) {
    return value < low ? low : (high < value ? high : value);
}
inline double Abs(double value) {
    return std::fabs(value);
}
inline double Sqrt(double value) {
    return std::sqrt(value);
}

template <typename T>
struct RgbOf {
    T red, green, blue;
};
using Rgb = RgbOf<double>;

namespace blend {

// normal: B = Cs.
template <typename T>
T Normal(T, T cs) {
    return cs;
}

// multiply: B = Cb x Cs.
template <typename T>
T Multiply(T cb, T cs) {
    return cb * cs;
}

// screen: B = Cb + Cs - Cb x Cs.
template <typename T>
T Screen(T cb, T cs) {
    return cb + cs - cb * cs;
}

// hard-light: multiply(Cb, 2 x Cs) when Cs <= 0.5, otherwise screen(Cb, 2 x Cs - 1).
template <typename T>
T HardLight(T cb, T cs) {
    return Select(cs <= T(0.5), Multiply(cb, T(2) * cs), Screen(cb, T(2) * cs - T(1)));
}

// overlay: hard-light with the two layers swapped, B = HardLight(Cs, Cb).
template <typename T>
T Overlay(T cb, T cs) {
    return HardLight(cs, cb);
}

// darken: B = min(Cb, Cs); lighten: B = max(Cb, Cs).
template <typename T>
T Darken(T cb, T cs) {
    return Min(cb, cs);
}
template <typename T>
T Lighten(T cb, T cs) {
    return Max(cb, cs);
}

// soft-light: Cb - (1 - 2 x Cs) x Cb x (1 - Cb) when Cs <= 0.5, otherwise
// Cb + (2 x Cs - 1) x (D(Cb) - Cb), where D(Cb) = ((16 x Cb - 12) x Cb + 4) x Cb for Cb <= 0.25
// and sqrt(Cb) above.
template <typename T>
T SoftLight(T cb, T cs) {
    const T darker = cb - (T(1) - T(2) * cs) * cb * (T(1) - cb);
    const T d = Select(cb <= T(0.25), ((T(16) * cb - T(12)) * cb + T(4)) * cb, Sqrt(cb));
    return Select(cs <= T(0.5), darker, cb + (T(2) * cs - T(1)) * (d - cb));
}

// difference: B = |Cb - Cs|.
template <typename T>
T Difference(T cb, T cs) {
    return Abs(cb - cs);
}

// Add is not among the W3C modes: the sum, clamped at the channel maximum.
template <typename T>
T Add(T cb, T cs) {
    return Min(T(1), cb + cs);
}

// The helpers of the non-separable modes: Lum, ClipColor and SetLum.
template <typename T>
T Lum(const RgbOf<T>& c) {
    return T(0.3) * c.red + T(0.59) * c.green + T(0.11) * c.blue;
}

template <typename T>
RgbOf<T> ClipColor(RgbOf<T> c) {
    const T l = Lum(c);
    const T n = Min(Min(c.red, c.green), c.blue);
    const T x = Max(Max(c.red, c.green), c.blue);
    // n < 0 implies the channels differ, so l > n; likewise x > 1 implies x > l. Where a
    // vector's lane needs no clipping its quotient is discarded.
    const auto below = n < T(0);
    if (Any(below)) {
        c = {Select(below, l + (c.red - l) * l / (l - n), c.red),
             Select(below, l + (c.green - l) * l / (l - n), c.green),
             Select(below, l + (c.blue - l) * l / (l - n), c.blue)};
    }
    const auto above = x > T(1);
    if (Any(above)) {
        c = {Select(above, l + (c.red - l) * (T(1) - l) / (x - l), c.red),
             Select(above, l + (c.green - l) * (T(1) - l) / (x - l), c.green),
             Select(above, l + (c.blue - l) * (T(1) - l) / (x - l), c.blue)};
    }
    return c;
}

template <typename T>
RgbOf<T> SetLum(const RgbOf<T>& c, T l) {
    const T d = l - Lum(c);
    return ClipColor(RgbOf<T>{c.red + d, c.green + d, c.blue + d});
}

template <PF_TransferMode M, typename T>
T Separable(T cb, T cs) {
    if constexpr (M == PF_Xfer_IN_FRONT) return Normal(cb, cs);
    if constexpr (M == PF_Xfer_ADD) return Add(cb, cs);
    if constexpr (M == PF_Xfer_MULTIPLY) return Multiply(cb, cs);
    if constexpr (M == PF_Xfer_SCREEN) return Screen(cb, cs);
    if constexpr (M == PF_Xfer_OVERLAY) return Overlay(cb, cs);
    if constexpr (M == PF_Xfer_SOFT_LIGHT) return SoftLight(cb, cs);
    if constexpr (M == PF_Xfer_HARD_LIGHT) return HardLight(cb, cs);
    if constexpr (M == PF_Xfer_DARKEN) return Darken(cb, cs);
    if constexpr (M == PF_Xfer_LIGHTEN) return Lighten(cb, cs);
    if constexpr (M == PF_Xfer_DIFFERENCE) return Difference(cb, cs);
}

}  // namespace blend

// The blended colour for a supported mode M other than PF_Xfer_BEHIND, which composites
// without blending. Every channel of the result lies in 0..1: rounding in ClipColor can leave
// a channel a hair outside, which is clamped.
template <PF_TransferMode M, typename T>
RgbOf<T> BlendColor(const RgbOf<T>& backdrop, const RgbOf<T>& source) {
    static_assert(M != PF_Xfer_BEHIND);
    RgbOf<T> blended;
    if constexpr (M == PF_Xfer_COLOR) {
        // color: B = SetLum(Cs, Lum(Cb)), the source's hue and saturation with the backdrop's
        // luminosity.
        blended = blend::SetLum(source, blend::Lum(backdrop));
    } else if constexpr (M == PF_Xfer_LUMINOSITY) {
        // luminosity: B = SetLum(Cb, Lum(Cs)), the backdrop's hue and saturation with the
        // source's luminosity.
        blended = blend::SetLum(backdrop, blend::Lum(source));
    } else {
        blended = {blend::Separable<M>(backdrop.red, source.red),
                   blend::Separable<M>(backdrop.green, source.green),
                   blend::Separable<M>(backdrop.blue, source.blue)};
    }
    return {Clamp(blended.red, T(0), T(1)), Clamp(blended.green, T(0), T(1)),
            Clamp(blended.blue, T(0), T(1))};
}

}  // namespace
}  // namespace afterglaze::pixels
