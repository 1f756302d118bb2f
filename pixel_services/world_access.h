// Reading world records the effect passes in: which records the host can trust, where a pixel
// lives, and how a block of pixels moved between two worlds is clipped to what both hold.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::pixels {

inline bool IsDeep(const PF_EffectWorld& world) {
    return (world.world_flags & PF_WorldFlag_DEEP) != 0;
}

inline int64_t PixelSize(const PF_EffectWorld& world) {
    return IsDeep(world) ? int64_t{sizeof(PF_Pixel16)} : int64_t{sizeof(PF_Pixel8)};
}

// A record whose rows can be addressed without leaving its memory: pixels present, sizes not
// negative, each row at least as long as its pixels. Bottom-up (negative) strides are not made
// by this host and are refused.
bool IsUsableWorld(const PF_EffectWorld& world);

template <typename Pixel>
Pixel* PixelAt(const PF_EffectWorld& world, int64_t x, int64_t y) {
    return reinterpret_cast<Pixel*>(reinterpret_cast<unsigned char*>(world.data) +
                                    y * world.rowbytes) +
           x;
}

// A block of pixels taken from (srcX, srcY) of one world and put at (dstX, dstY) of another.
// 64-bit so that no rectangle a caller passes can overflow the arithmetic.
struct Span {
    int64_t srcX, srcY, dstX, dstY, width, height;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Rows begin to end of span, counted from its top.
inline Span SpanRows(Span span, int64_t begin, int64_t end) {
    span.srcY += begin;
    span.dstY += begin;
    span.height = end - begin;
    return span;
}

// The part of span that lies inside both worlds.
Span ClipSpan(Span span, const PF_EffectWorld& src, const PF_EffectWorld& dst);

// Whether two worlds' pixel memory overlaps, so that writing one may change what the other
// reads.
bool Overlaps(const PF_EffectWorld& a, const PF_EffectWorld& b);

// A copy of the span's source pixels, for reading while the destination, which overlaps the
// source, is written.
class SourceSnapshot {
  public:
    SourceSnapshot(const PF_EffectWorld& src, Span& span);
    const PF_EffectWorld& world() const { return world_; }

  private:
    std::vector<unsigned char> bytes_;
    PF_EffectWorld world_;
};

}  // namespace afterglaze::pixels
