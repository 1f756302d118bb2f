/*
 * Checks, clips and compares world records by arithmetic on their sizes and addresses, and copies
 * a span's pixels into a packed buffer. The arithmetic relies on sizes and strides that
 * IsUsableWorld accepts, so it has to be asked first.
 */
#include "pixel_services/world_access.h"

#include <algorithm>
#include <cstring>

namespace afterglaze::pixels {
namespace {

// Moves the start of one axis of a span inward until both of its ends lie inside their worlds.
void ClipAxis(int64_t& src, int64_t& dst, int64_t& length, int64_t srcLimit, int64_t dstLimit) {
    // Both starts move by the larger overhang, which keeps pixels paired: src -3, dst 2, length 10
    // become src 0, dst 5, length 7. The length can end up negative, which Span::Empty treats as
    // empty.
    const int64_t skip = std::max<int64_t>({0, -src, -dst});
    src += skip;
    dst += skip;
    length -= skip;
    length = std::min({length, srcLimit - src, dstLimit - dst});
}

uintptr_t Begin(const PF_EffectWorld& world) {
    return reinterpret_cast<uintptr_t>(world.data);
}

uintptr_t End(const PF_EffectWorld& world) {
    if (world.width == 0 || world.height == 0) return Begin(world);
    // The last row counts only its pixels, since the padding after them may not belong to the
    // world.
    return Begin(world) + static_cast<uintptr_t>(int64_t{world.height - 1} * world.rowbytes +
                                                 world.width * PixelSize(world));
}

}  // namespace

bool IsUsableWorld(const PF_EffectWorld& world) {
    return world.data != nullptr && world.width >= 0 && world.height >= 0 &&
           int64_t{world.rowbytes} >= world.width * PixelSize(world);
}

Span ClipSpan(Span span, const PF_EffectWorld& src, const PF_EffectWorld& dst) {
    ClipAxis(span.srcX, span.dstX, span.width, src.width, dst.width);
    ClipAxis(span.srcY, span.dstY, span.height, src.height, dst.height);
    if (span.Empty()) span.width = span.height = 0;
    return span;
}

bool Overlaps(const PF_EffectWorld& a, const PF_EffectWorld& b) {
    return Begin(a) < End(b) && Begin(b) < End(a);
}

SourceSnapshot::SourceSnapshot(const PF_EffectWorld& src, Span& span) : world_(src) {
    const int64_t row = span.width * PixelSize(src);
    bytes_.resize(static_cast<std::size_t>(row * span.height));
    for (int64_t y = 0; y < span.height; ++y) {
        std::memcpy(bytes_.data() + y * row,
                    reinterpret_cast<const unsigned char*>(src.data) +
                        (span.srcY + y) * src.rowbytes + span.srcX * PixelSize(src),
                    static_cast<std::size_t>(row));
    }
    // world_ began as a copy of src, so it keeps the flags that tell its depth; only the memory,
    // stride and size change. The span's source corner then moves to 0,0 to address the copy.
    world_.data = reinterpret_cast<PF_PixelPtr>(bytes_.data());
    world_.rowbytes = static_cast<A_long>(row);
    world_.width = static_cast<A_long>(span.width);
    world_.height = static_cast<A_long>(span.height);
    span.srcX = 0;
    span.srcY = 0;
}

}  // namespace afterglaze::pixels
