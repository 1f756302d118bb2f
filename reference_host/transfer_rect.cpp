/*
 * Composites a rectangle of one world onto another with straight alpha. TransferRect first refuses
 * requests it cannot carry out, then clips the rectangle, copies the source if the two worlds
 * overlap, and picks the pixel type by depth. From there each pixel pair is turned into 0..1
 * doubles, blended and weighted in Composite, and rounded back to channel values in place in the
 * destination.
 */
#include "reference_host/transfer_rect.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "reference_host/blend_functions.h"
#include "reference_host/world_access.h"

namespace afterglaze::refhost {
namespace {

template <typename Pixel>
constexpr double kChannelMax = sizeof(Pixel) == sizeof(PF_Pixel16) ? double{PF_MAX_CHAN16}
                                                                   : double{PF_MAX_CHAN8};

template <typename Pixel>
Rgb Colour(const Pixel& pixel) {
    constexpr double max = kChannelMax<Pixel>;
    return {pixel.red / max, pixel.green / max, pixel.blue / max};
}

template <typename Pixel>
auto ToChannel(double unit) {
    using Channel = decltype(Pixel::alpha);
    constexpr double max = kChannelMax<Pixel>;
    // Rounds halves up, so 0.5 at 8 bits goes from 127.5 to 128. The clamp comes before the cast
    // because converting an out-of-range double to an integer is undefined.
    return static_cast<Channel>(std::clamp(std::floor(unit * max + 0.5), 0.0, max));
}

// Straight-alpha compositing of W3C Compositing and Blending Level 1, section "Blending":
//   Cs' = (1 - ab) x Cs + ab x B(Cb, Cs)
//   ao  = as + ab x (1 - as)
//   Co  = (as x Cs' + (1 - as) x ab x Cb) / ao
// and for PF_Xfer_BEHIND the destination over the source, without blending:
//   ao  = ab + as x (1 - ab)
//   Co  = (ab x Cb + (1 - ab) x as x Cs) / ao
template <typename Pixel>
Pixel Composite(PF_TransferMode mode, const Pixel& src, const Pixel& dst, double opacity) {
    constexpr double max = kChannelMax<Pixel>;
    // Opacity acts only through the source's alpha; the colours stay as they are.
    const double as = src.alpha / max * opacity;
    const double ab = dst.alpha / max;
    const Rgb cs = Colour(src);
    const Rgb cb = Colour(dst);

    double ao;
    // In both branches the two weights add up to ao, so dividing by ao gives a weighted mean. With
    // as = ab = 0.5, ao is 0.75: the source weighs 0.5 and the destination 0.25, and BEHIND swaps
    // the two.
    double weightSrc, weightDst;  // premultiplied weights of Cs (or Cs') and Cb
    Rgb top = cs;
    if (mode == PF_Xfer_BEHIND) {
        ao = ab + as * (1 - ab);
        weightDst = ab;
        weightSrc = (1 - ab) * as;
    } else {
        const Rgb blended = BlendColor(mode, cb, cs);
        // Over a transparent destination (ab = 0) the blend result drops out and the source's own
        // colour remains.
        top = {(1 - ab) * cs.red + ab * blended.red, (1 - ab) * cs.green + ab * blended.green,
               (1 - ab) * cs.blue + ab * blended.blue};
        ao = as + ab * (1 - as);
        weightSrc = as;
        weightDst = (1 - as) * ab;
    }
    // Both alphas are zero here; returning early avoids 0 / 0 and keeps the destination's colour
    // channels.
    if (ao <= 0) return dst;
    return {ToChannel<Pixel>(ao), ToChannel<Pixel>((weightSrc * top.red + weightDst * cb.red) / ao),
            ToChannel<Pixel>((weightSrc * top.green + weightDst * cb.green) / ao),
            ToChannel<Pixel>((weightSrc * top.blue + weightDst * cb.blue) / ao)};
}

template <typename Pixel>
void CompositeSpan(PF_TransferMode mode, const PF_EffectWorld& src, PF_EffectWorld& dst,
                   const Span& span, double opacity) {
    for (int64_t y = 0; y < span.height; ++y) {
        for (int64_t x = 0; x < span.width; ++x) {
            // Read as the backdrop and then overwritten; Composite returns by value, so the old
            // pixel is fully used before the assignment.
            Pixel& out = *PixelAt<Pixel>(dst, span.dstX + x, span.dstY + y);
            out = Composite(mode, *PixelAt<const Pixel>(src, span.srcX + x, span.srcY + y), out,
                            opacity);
        }
    }
}

bool CanTransfer(PF_ModeFlags m_flags, const PF_EffectWorld& src, const PF_CompositeMode& mode,
                 const PF_MaskWorld* mask, const PF_EffectWorld& dst) {
    // The depths must match because CompositeSpan reads and writes both worlds through one Pixel
    // type.
    return m_flags == PF_MF_Alpha_STRAIGHT && mask == nullptr && mode.rgb_only == 0 &&
           IsSupportedTransferMode(mode.xfer) && IsUsableWorld(src) && IsUsableWorld(dst) &&
           IsDeep(src) == IsDeep(dst);
}

}  // namespace

PF_Err TransferRect(PF_ModeFlags m_flags, const PF_Rect* src_rec, const PF_EffectWorld& src,
                    const PF_CompositeMode& mode, const PF_MaskWorld* mask, A_long dest_x,
                    A_long dest_y, PF_EffectWorld& dst) {
    if (!CanTransfer(m_flags, src, mode, mask, dst)) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_Rect from = src_rec ? *src_rec : PF_Rect{0, 0, src.width, src.height};
    // Widened to 64 bits before subtracting, so a rectangle from -2000000000 to 2000000000 does
    // not overflow.
    Span span{from.left,
              from.top,
              dest_x,
              dest_y,
              int64_t{from.right} - from.left,
              int64_t{from.bottom} - from.top};
    span = ClipSpan(span, src, dst);
    // Nothing left to draw counts as success, and the destination stays untouched.
    if (span.Empty()) return PF_Err_NONE;

    // Without the copy, a shift by one pixel to the right within one world would read back pixels
    // it had just written. It is declared at function scope because source may refer to its world
    // until the rows are done.
    std::optional<SourceSnapshot> snapshot;
    if (Overlaps(src, dst)) snapshot.emplace(src, span);
    const PF_EffectWorld& source = snapshot ? snapshot->world() : src;
    if (IsDeep(dst)) {
        constexpr double max = kChannelMax<PF_Pixel16>;
        // Values above the channel maximum count as full opacity; otherwise the source's alpha
        // could exceed 1.
        const double opacity = std::min<double>(mode.opacitySu, max) / max;
        CompositeSpan<PF_Pixel16>(mode.xfer, source, dst, span, opacity);
    } else {
        // At this depth opacity is the value used, and opacitySu is ignored: 51 gives 51 / 255 =
        // 0.2.
        CompositeSpan<PF_Pixel8>(mode.xfer, source, dst, span,
                                 mode.opacity / kChannelMax<PF_Pixel8>);
    }
    return PF_Err_NONE;
}

}  // namespace afterglaze::refhost
