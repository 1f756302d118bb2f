/*
 * Checks a transfer request, clips it, and runs one row function over the destination in bands.
 * TransferRect just picks the instruction set and leaves the work to TransferRectOn. Refusals come
 * before any write, so a refused call leaves dst as it was.
 */
#include "pixel_services/transfer_rect.h"

#include <algorithm>
#include <optional>

#include "pixel_services/transfer_rect_pixel.h"
#include "pixel_services/transfer_rect_rows.h"
#include "pixel_services/world_access.h"

namespace afterglaze::pixels {
namespace {

// Keeps unsupported modes away from RowsFor: the AVX2 lookup returns null for a mode it lacks, and
// TransferRectOn calls the result without a check.
bool CanTransfer(PF_ModeFlags m_flags, const PF_EffectWorld& src, const PF_CompositeMode& mode,
                 const PF_MaskWorld* mask, const PF_EffectWorld& dst) {
    return m_flags == PF_MF_Alpha_STRAIGHT && mask == nullptr && mode.rgb_only == 0 &&
           IsSupportedTransferMode(mode.xfer) && IsUsableWorld(src) && IsUsableWorld(dst) &&
           IsDeep(src) == IsDeep(dst);
}

TransferRows RowsFor(PF_TransferMode mode, bool deep, ServiceIsa isa) {
#if AFTERGLAZE_AVX2_SERVICES
    if (isa == ServiceIsa::kAvx2 && ServiceIsaSupported(isa)) return Avx2TransferRows(mode, deep);
#else
    (void)isa;
#endif
    return ScalarTransferRows(mode, deep);
}

}  // namespace

PF_Err TransferRect(PF_ModeFlags m_flags, const PF_Rect* src_rec, const PF_EffectWorld& src,
                    const PF_CompositeMode& mode, const PF_MaskWorld* mask, A_long dest_x,
                    A_long dest_y, PF_EffectWorld& dst, ServiceThreads* threads) {
    return TransferRectOn(m_flags, src_rec, src, mode, mask, dest_x, dest_y, dst,
                          PreferredServiceIsa(), threads);
}

PF_Err TransferRectOn(PF_ModeFlags m_flags, const PF_Rect* src_rec, const PF_EffectWorld& src,
                      const PF_CompositeMode& mode, const PF_MaskWorld* mask, A_long dest_x,
                      A_long dest_y, PF_EffectWorld& dst, ServiceIsa isa, ServiceThreads* threads) {
    if (!CanTransfer(m_flags, src, mode, mask, dst)) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_Rect from = src_rec ? *src_rec : PF_Rect{0, 0, src.width, src.height};
    // Widened to 64 bits before subtracting, so that extreme edges cannot overflow.
    Span span{from.left,
              from.top,
              dest_x,
              dest_y,
              int64_t{from.right} - from.left,
              int64_t{from.bottom} - from.top};
    span = ClipSpan(span, src, dst);
    if (span.Empty()) return PF_Err_NONE;

    std::optional<SourceSnapshot> snapshot;
    // Bands may run in any order, so over shared memory one could read source rows another had
    // overwritten. The copy outlives ForEachBand, which returns after the last band.
    if (Overlaps(src, dst)) snapshot.emplace(src, span);
    const PF_EffectWorld& source = snapshot ? snapshot->world() : src;
    const bool deep = IsDeep(dst);
    // The AVX2 filter takes only opacities that equal k / 255 exactly and sends others to the
    // double form, so keep this division. At 16 bits, values above 32768 count as 1.0.
    const double opacity =
        deep ? std::min<double>(mode.opacitySu, kChannelMax<PF_Pixel16>) / kChannelMax<PF_Pixel16>
             : mode.opacity / kChannelMax<PF_Pixel8>;
    const TransferRows rows = RowsFor(mode.xfer, deep, isa);
    ForEachBand(threads, span.height, span.width, [&](int64_t begin, int64_t end) {
        rows(source, dst, SpanRows(span, begin, end), opacity);
    });
    return PF_Err_NONE;
}

}  // namespace afterglaze::pixels
