#include "reference_host/blend_functions.h"

#include <algorithm>
#include <cmath>

namespace afterglaze::refhost {
namespace {

using Separable = double (*)(double cb, double cs);

// normal: B = Cs.
double Normal(double, double cs) {
    return cs;
}

// multiply: B = Cb x Cs.
double Multiply(double cb, double cs) {
    return cb * cs;
}

// screen: B = Cb + Cs - Cb x Cs.
double Screen(double cb, double cs) {
    return cb + cs - cb * cs;
}

// hard-light: multiply(Cb, 2 x Cs) when Cs <= 0.5, otherwise screen(Cb, 2 x Cs - 1).
double HardLight(double cb, double cs) {
    return cs <= 0.5 ? Multiply(cb, 2 * cs) : Screen(cb, 2 * cs - 1);
}

// overlay: hard-light with the two layers swapped, B = HardLight(Cs, Cb).
double Overlay(double cb, double cs) {
    return HardLight(cs, cb);
}

// darken: B = min(Cb, Cs); lighten: B = max(Cb, Cs).
double Darken(double cb, double cs) {
    return std::min(cb, cs);
}
double Lighten(double cb, double cs) {
    return std::max(cb, cs);
}

// soft-light: Cb - (1 - 2 x Cs) x Cb x (1 - Cb) when Cs <= 0.5, otherwise
// Cb + (2 x Cs - 1) x (D(Cb) - Cb), where D(Cb) = ((16 x Cb - 12) x Cb + 4) x Cb for Cb <= 0.25
// and sqrt(Cb) above.
double SoftLight(double cb, double cs) {
    if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

// difference: B = |Cb - Cs|.
double Difference(double cb, double cs) {
    return std::fabs(cb - cs);
}

// Add is not among the W3C modes: the sum, clamped at the channel maximum.
double Add(double cb, double cs) {
    return std::min(1.0, cb + cs);
}

// The helpers of the non-separable modes: Lum, ClipColor and SetLum.
double Lum(const Rgb& c) {
    return 0.3 * c.red + 0.59 * c.green + 0.11 * c.blue;
}

Rgb ClipColor(Rgb c) {
    const double l = Lum(c);
    const double n = std::min({c.red, c.green, c.blue});
    const double x = std::max({c.red, c.green, c.blue});
    // n < 0 implies the channels differ, so l > n; likewise x > 1 implies x > l.
    if (n < 0) {
        c = {l + (c.red - l) * l / (l - n), l + (c.green - l) * l / (l - n),
             l + (c.blue - l) * l / (l - n)};
    }
    if (x > 1) {
        c = {l + (c.red - l) * (1 - l) / (x - l), l + (c.green - l) * (1 - l) / (x - l),
             l + (c.blue - l) * (1 - l) / (x - l)};
    }
    return c;
}

Rgb SetLum(const Rgb& c, double l) {
    const double d = l - Lum(c);
    return ClipColor({c.red + d, c.green + d, c.blue + d});
}

Separable SeparableFunction(PF_TransferMode mode) {
    switch (mode) {
        case PF_Xfer_IN_FRONT:
            return Normal;
        case PF_Xfer_ADD:
            return Add;
        case PF_Xfer_MULTIPLY:
            return Multiply;
        case PF_Xfer_SCREEN:
            return Screen;
        case PF_Xfer_OVERLAY:
            return Overlay;
        case PF_Xfer_SOFT_LIGHT:
            return SoftLight;
        case PF_Xfer_HARD_LIGHT:
            return HardLight;
        case PF_Xfer_DARKEN:
            return Darken;
        case PF_Xfer_LIGHTEN:
            return Lighten;
        case PF_Xfer_DIFFERENCE:
            return Difference;
        default:
            return nullptr;
    }
}

// Rounding in ClipColor can leave a channel a hair outside 0..1.
double Unit(double value) {
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace

bool IsSupportedTransferMode(PF_TransferMode mode) {
    return mode == PF_Xfer_BEHIND || mode == PF_Xfer_COLOR || mode == PF_Xfer_LUMINOSITY ||
           SeparableFunction(mode) != nullptr;
}

Rgb BlendColor(PF_TransferMode mode, const Rgb& backdrop, const Rgb& source) {
    Rgb blended;
    if (mode == PF_Xfer_COLOR) {
        // color: B = SetLum(Cs, Lum(Cb)), the source's hue and saturation with the
        // backdrop's luminosity.
        blended = SetLum(source, Lum(backdrop));
    } else if (mode == PF_Xfer_LUMINOSITY) {
        // luminosity: B = SetLum(Cb, Lum(Cs)), the backdrop's hue and saturation with the
        // source's luminosity.
        blended = SetLum(backdrop, Lum(source));
    } else {
        const Separable blend = SeparableFunction(mode);
        blended = {blend(backdrop.red, source.red), blend(backdrop.green, source.green),
                   blend(backdrop.blue, source.blue)};
    }
    return {Unit(blended.red), Unit(blended.green), Unit(blended.blue)};
}

}  // namespace afterglaze::refhost
