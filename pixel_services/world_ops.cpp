/*
 * Copies, fills and blends world records by refusing unusable ones, cutting the work to what the
 * worlds hold, and handing bands of destination rows to ForEachBand. Copy and blend first settle
 * whether writing the destination could change source pixels still to be read, and if so read from
 * a SourceSnapshot. That snapshot has to be complete before the first band starts and must outlive
 * the last. Fill and blend also pick a row function by depth and instruction set, with the scalar
 * one as the fallback.
 */
#include "pixel_services/world_ops.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "pixel_services/world_access.h"
#include "pixel_services/world_ops_rows.h"

namespace afterglaze::pixels {
namespace {

PF_Rect WholeWorld(const PF_EffectWorld& world) {
    return {0, 0, world.width, world.height};
}

bool SameDepth(const PF_EffectWorld& a, const PF_EffectWorld& b) {
    return IsDeep(a) == IsDeep(b);
}

#if AFTERGLAZE_AVX2_SERVICES
bool UseAvx2(ServiceIsa isa) {
    return isa == ServiceIsa::kAvx2 && ServiceIsaSupported(isa);
}
#endif

// Needs worlds of one depth, since the source's pixel size measures both, and memory that does not
// overlap, since memcpy does not allow it. CopyWorld ensures both. Offsets are in bytes, so one
// loop serves either depth.
void CopyRows(const PF_EffectWorld& src, PF_EffectWorld& dst, const Span& span,
              ServiceThreads* threads) {
    const int64_t pixel = PixelSize(src);
    ForEachBand(threads, span.height, span.width, [&](int64_t begin, int64_t end) {
        for (int64_t y = begin; y < end; ++y) {
            std::memcpy(PixelAt<unsigned char>(dst, 0, span.dstY + y) + span.dstX * pixel,
                        PixelAt<unsigned char>(src, 0, span.srcY + y) + span.srcX * pixel,
                        static_cast<std::size_t>(span.width * pixel));
        }
    });
}

template <typename Pixel>
void FillRect(PF_EffectWorld& world, const PF_Rect& rect, Pixel value, ServiceIsa isa,
              ServiceThreads* threads) {
    const int64_t left = std::max<int64_t>(rect.left, 0);
    const int64_t right = std::min<int64_t>(rect.right, world.width);
    const int64_t top = std::max<int64_t>(rect.top, 0);
    const int64_t bottom = std::min<int64_t>(rect.bottom, world.height);
    if (left >= right) return;
    void (*fill)(Pixel*, int64_t, Pixel) = FillRowScalar<Pixel>;
#if AFTERGLAZE_AVX2_SERVICES
    // FillRowAvx2 is overloaded by pixel type; the type of the pointer fill selects the overload.
    if (UseAvx2(isa)) fill = FillRowAvx2;
#else
    (void)isa;
#endif
    ForEachBand(threads, bottom - top, right - left, [&](int64_t begin, int64_t end) {
        for (int64_t y = top + begin; y < top + end; ++y)
            fill(PixelAt<Pixel>(world, left, y), right - left, value);
    });
}

A_u_short To16(A_u_char channel) {
    // Adding half the divisor rounds to nearest: 1 gives (32768 + 127) / 255 = 129, where plain
    // division would give 128, and 255 gives exactly 32768.
    return static_cast<A_u_short>((channel * PF_MAX_CHAN16 + PF_MAX_CHAN8 / 2) / PF_MAX_CHAN8);
}

template <typename Pixel>
void BlendPixels(const PF_EffectWorld& src1, const PF_EffectWorld& src2, int64_t ratio,
                 PF_EffectWorld& dst, int64_t width, int64_t height, ServiceIsa isa,
                 ServiceThreads* threads) {
    using Channel = decltype(Pixel::alpha);
    MixRow<Channel> mix = MixRowScalar<Channel>;
#if AFTERGLAZE_AVX2_SERVICES
    if (UseAvx2(isa)) mix = MixRowAvx2;
#else
    (void)isa;
#endif
    // Every form reads both sources' channels before writing the destination's, so a
    // destination that is one of the sources blends correctly: a row is read and written by
    // one thread.
    ForEachBand(threads, height, width, [&](int64_t begin, int64_t end) {
        for (int64_t y = begin; y < end; ++y) {
            // A row is passed as 4 x width separate channels, so the mix needs no knowledge of
            // pixels, and the padding after the row is left alone.
            mix(PixelAt<const Channel>(src1, 0, y), PixelAt<const Channel>(src2, 0, y),
                PixelAt<Channel>(dst, 0, y), 4 * width, ratio);
        }
    });
}

// Whether a source can be read pixel by pixel while dst is written: either apart from dst, or
// exactly dst, read at each position before that position is written.
bool ReadableWhileWriting(const PF_EffectWorld& src, const PF_EffectWorld& dst) {
    // With the same start and stride, a position has the same address in both worlds. Any other
    // overlap can destroy unread input: if dst starts one row below src, writing dst's row 0
    // replaces src's row 1.
    return !Overlaps(src, dst) || (src.data == dst.data && src.rowbytes == dst.rowbytes);
}

}  // namespace

PF_Err CopyWorld(const PF_EffectWorld& src, PF_EffectWorld& dst, const PF_Rect* src_r,
                 const PF_Rect* dst_r, ServiceThreads* threads) {
    if (!IsUsableWorld(src) || !IsUsableWorld(dst) || !SameDepth(src, dst)) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const PF_Rect from = src_r ? *src_r : WholeWorld(src);
    const PF_Rect to = dst_r ? *dst_r : WholeWorld(dst);
    // The differences are taken in 64 bits so that extreme rectangles cannot overflow. Rectangles
    // of 100 x 50 and 80 x 60 give a block of 80 x 50; an inverted one gives a negative size,
    // which ends as an empty span and a successful return.
    Span span{from.left,
              from.top,
              to.left,
              to.top,
              std::min(int64_t{from.right} - from.left, int64_t{to.right} - to.left),
              std::min(int64_t{from.bottom} - from.top, int64_t{to.bottom} - to.top)};
    span = ClipSpan(span, src, dst);
    if (span.Empty()) return PF_Err_NONE;
    // The test covers the whole worlds, not just the two blocks, so a copy between separate areas
    // of one world also goes through a snapshot.
    if (Overlaps(src, dst)) {
        // The snapshot must follow the clip: it reads the span without checking bounds, and it
        // rewrites the span's source corner to match the copy that CopyRows then reads.
        const SourceSnapshot snapshot(src, span);
        CopyRows(snapshot.world(), dst, span, threads);
    } else {
        CopyRows(src, dst, span, threads);
    }
    return PF_Err_NONE;
}

PF_Err FillWorld(const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld& world,
                 ServiceThreads* threads) {
    return FillWorldOn(color, rect, world, PreferredServiceIsa(), threads);
}

PF_Err FillWorldOn(const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld& world,
                   ServiceIsa isa, ServiceThreads* threads) {
    if (!IsUsableWorld(world)) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_Pixel8 value = color ? *color : PF_Pixel8{0, 0, 0, 0};
    const PF_Rect area = rect ? *rect : WholeWorld(world);
    if (IsDeep(world)) {
        FillRect(
            world, area,
            PF_Pixel16{To16(value.alpha), To16(value.red), To16(value.green), To16(value.blue)},
            isa, threads);
    } else {
        FillRect(world, area, value, isa, threads);
    }
    return PF_Err_NONE;
}

PF_Err BlendWorlds(const PF_EffectWorld& src1, const PF_EffectWorld& src2, PF_Fixed ratio,
                   PF_EffectWorld& dst, ServiceThreads* threads) {
    return BlendWorldsOn(src1, src2, ratio, dst, PreferredServiceIsa(), threads);
}

PF_Err BlendWorldsOn(const PF_EffectWorld& src1, const PF_EffectWorld& src2, PF_Fixed ratio,
                     PF_EffectWorld& dst, ServiceIsa isa, ServiceThreads* threads) {
    if (!IsUsableWorld(src1) || !IsUsableWorld(src2) || !IsUsableWorld(dst) ||
        !SameDepth(src1, dst) || !SameDepth(src2, dst)) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const int64_t width = std::min({src1.width, src2.width, dst.width});
    const int64_t height = std::min({src1.height, src2.height, dst.height});
    if (width == 0 || height == 0) return PF_Err_NONE;
    // Within this range both weights are at least 0 and add up to 65536, so a result cannot leave
    // the span between its two inputs. At 32768, channels 10 and 21 give 15.5, rounded up to 16.
    const int64_t clamped = std::clamp<int64_t>(ratio, 0, kFixedOne);

    // A source that overlaps the destination in any other way is read from a copy.
    Span span{0, 0, 0, 0, width, height};
    // Declared out here so that the copies live until the blend is done; each allocates only when
    // its source needs it.
    std::optional<SourceSnapshot> copy1, copy2;
    if (!ReadableWhileWriting(src1, dst)) copy1.emplace(src1, span);
    // The first snapshot may have reset the span's source corner, but that was 0,0 already, so the
    // same span serves both sources.
    if (!ReadableWhileWriting(src2, dst)) copy2.emplace(src2, span);
    const PF_EffectWorld& a = copy1 ? copy1->world() : src1;
    const PF_EffectWorld& b = copy2 ? copy2->world() : src2;
    if (IsDeep(dst)) {
        BlendPixels<PF_Pixel16>(a, b, clamped, dst, width, height, isa, threads);
    } else {
        BlendPixels<PF_Pixel8>(a, b, clamped, dst, width, height, isa, threads);
    }
    return PF_Err_NONE;
}

}  // namespace afterglaze::pixels
