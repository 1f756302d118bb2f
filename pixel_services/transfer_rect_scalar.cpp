/*
 * Turns a mode and a depth chosen at run time into a row loop compiled for exactly that pair, so
 * the choice is made once per call and not once per pixel. The loop hands each destination pixel
 * to CompositePixel with its source pixel and overwrites it with the result.
 */
#include "pixel_services/transfer_rect_pixel.h"
#include "pixel_services/transfer_rect_rows.h"

namespace afterglaze::pixels {
namespace {

// Checks no bounds: the span must already lie inside both worlds.
template <PF_TransferMode M, typename Pixel>
void CompositeRows(const PF_EffectWorld& src, PF_EffectWorld& dst, const Span& span,
                   double opacity) {
    for (int64_t y = 0; y < span.height; ++y) {
        const Pixel* in = PixelAt<const Pixel>(src, span.srcX, span.srcY + y);
        Pixel* out = PixelAt<Pixel>(dst, span.dstX, span.dstY + y);
        for (int64_t x = 0; x < span.width; ++x) out[x] = CompositePixel<M>(in[x], out[x], opacity);
    }
}

}  // namespace

TransferRows ScalarTransferRows(PF_TransferMode mode, bool deep) {
    // The tag carries the mode in its type, which lets tag.value serve as a template argument.
    return WithTransferMode(
        mode,
        [deep](auto tag) -> TransferRows {
            return deep ? CompositeRows<tag.value, PF_Pixel16>
                        : CompositeRows<tag.value, PF_Pixel8>;
        },
        []() -> TransferRows { return nullptr; });
}

#if !AFTERGLAZE_AVX2_SERVICES
TransferRows Avx2DoubleTransferRows8(PF_TransferMode) {
    return nullptr;
}
TalliedTransferRows Avx2FilteredTransferRows8(PF_TransferMode) {
    return nullptr;
}
#endif

}  // namespace afterglaze::pixels
