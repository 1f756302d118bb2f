// One pixel of transfer_rect: the modes it implements and the compositing formula, written
// once over a number type (see blend_functions.h) so that the scalar form, the reference, and
// the vector forms compute the same operations in the same order.
#pragma once

#include <type_traits>

#include "pixel_services/blend_functions.h"

namespace afterglaze::pixels {

// Internal linkage, as in blend_functions.h.
namespace {

template <PF_TransferMode M>
using TransferModeTag = std::integral_constant<PF_TransferMode, M>;

// Calls visit(TransferModeTag<M>{}) for the implemented mode M equal to mode, or fallback()
// for any other, so that the mode is chosen once per call rather than per pixel.
template <typename Visit, typename Fallback>
auto WithTransferMode(PF_TransferMode mode, Visit visit, Fallback fallback) {
    switch (mode) {
        case PF_Xfer_BEHIND:
            return visit(TransferModeTag<PF_Xfer_BEHIND>{});
        case PF_Xfer_IN_FRONT:
            return visit(TransferModeTag<PF_Xfer_IN_FRONT>{});
        case PF_Xfer_ADD:
            return visit(TransferModeTag<PF_Xfer_ADD>{});
        case PF_Xfer_MULTIPLY:
            return visit(TransferModeTag<PF_Xfer_MULTIPLY>{});
        case PF_Xfer_SCREEN:
            return visit(TransferModeTag<PF_Xfer_SCREEN>{});
        case PF_Xfer_OVERLAY:
            return visit(TransferModeTag<PF_Xfer_OVERLAY>{});
        case PF_Xfer_SOFT_LIGHT:
            return visit(TransferModeTag<PF_Xfer_SOFT_LIGHT>{});
        case PF_Xfer_HARD_LIGHT:
            return visit(TransferModeTag<PF_Xfer_HARD_LIGHT>{});
        case PF_Xfer_DARKEN:
            return visit(TransferModeTag<PF_Xfer_DARKEN>{});
        case PF_Xfer_LIGHTEN:
            return visit(TransferModeTag<PF_Xfer_LIGHTEN>{});
        case PF_Xfer_DIFFERENCE:
            return visit(TransferModeTag<PF_Xfer_DIFFERENCE>{});
        case PF_Xfer_COLOR:
            return visit(TransferModeTag<PF_Xfer_COLOR>{});
        case PF_Xfer_LUMINOSITY:
            return visit(TransferModeTag<PF_Xfer_LUMINOSITY>{});
        default:
            return fallback();
    }
}

inline bool IsSupportedTransferMode(PF_TransferMode mode) {
    return WithTransferMode(
        mode, [](auto) { return true; }, [] { return false; });
}

template <typename Pixel>
constexpr double kChannelMax = sizeof(Pixel) == sizeof(PF_Pixel16) ? double{PF_MAX_CHAN16}
                                                                   : double{PF_MAX_CHAN8};

// A composited pixel in 0..1, straight alpha, before rounding to channel values.
template <typename T>
struct StraightPixel {
    T alpha;
    RgbOf<T> colour;
};

// Straight-alpha compositing of W3C Compositing and Blending Level 1, section "Blending":
//   Cs' = (1 - ab) x Cs + ab x B(Cb, Cs)
//   ao  = as + ab x (1 - as)
//   Co  = (as x Cs' + (1 - as) x ab x Cb) / ao
// and for PF_Xfer_BEHIND the destination over the source, without blending:
//   ao  = ab + as x (1 - ab)
//   Co  = (ab x Cb + (1 - ab) x as x Cs) / ao
// as is the source's alpha already scaled by the opacity. Where ao is 0 the colour is not a
// number and the caller keeps the destination pixel.
template <PF_TransferMode M, typename T>
StraightPixel<T> Composite(T as, T ab, const RgbOf<T>& cs, const RgbOf<T>& cb) {
    T ao, weightSrc, weightDst;  // premultiplied weights of Cs (or Cs') and Cb
    RgbOf<T> top = cs;
    if constexpr (M == PF_Xfer_BEHIND) {
        ao = ab + as * (T(1) - ab);
        weightDst = ab;
        weightSrc = (T(1) - ab) * as;
    } else {
        const RgbOf<T> blended = BlendColor<M>(cb, cs);
        top = {(T(1) - ab) * cs.red + ab * blended.red, (T(1) - ab) * cs.green + ab * blended.green,
               (T(1) - ab) * cs.blue + ab * blended.blue};
        ao = as + ab * (T(1) - as);
        weightSrc = as;
        weightDst = (T(1) - as) * ab;
    }
    return {ao,
            {(weightSrc * top.red + weightDst * cb.red) / ao,
             (weightSrc * top.green + weightDst * cb.green) / ao,
             (weightSrc * top.blue + weightDst * cb.blue) / ao}};
}

// A unit value as a channel value in 0..max, rounded to nearest.
inline double ToChannelValue(double unit, double max) {
    return Clamp(std::floor(unit * max + 0.5), 0.0, max);
}

// The scalar form, the reference: one pixel of src over dst.
template <PF_TransferMode M, typename Pixel>
Pixel CompositePixel(const Pixel& src, const Pixel& dst, double opacity) {
    using Channel = decltype(Pixel::alpha);
    constexpr double max = kChannelMax<Pixel>;
    const Rgb cs{src.red / max, src.green / max, src.blue / max};
    const Rgb cb{dst.red / max, dst.green / max, dst.blue / max};
    const StraightPixel<double> out =
        Composite<M>(src.alpha / max * opacity, dst.alpha / max, cs, cb);
    if (out.alpha <= 0) return dst;
    const auto channel = [](double unit) {
        return static_cast<Channel>(ToChannelValue(unit, max));
    };
    return {channel(out.alpha), channel(out.colour.red), channel(out.colour.green),
            channel(out.colour.blue)};
}

}  // namespace
}  // namespace afterglaze::pixels
