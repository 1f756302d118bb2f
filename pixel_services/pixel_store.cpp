/*
 * Lays out one buffer as guard, rows, guard, and later tells whether the guard bytes survived. The
 * constructor fixes the row stride and fills the buffer, Describe lends the rows out through a raw
 * pointer, and GuardsIntact walks the same layout again. They must agree on kGuardBytes, rowbytes_
 * and the pixel row's length.
 */
#include "pixel_services/pixel_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace afterglaze::pixels {
namespace {

// An empty range counts as intact, which is what the missing padding of tight rows gives.
bool IsGuard(const unsigned char* begin, const unsigned char* end) {
    return std::all_of(begin, end, [](unsigned char byte) { return byte == kGuardByte; });
}

template <typename Pixel>
void FillRows(unsigned char* first, A_long width, A_long height, A_long rowbytes, Pixel value) {
    for (A_long y = 0; y < height; ++y) {
        unsigned char* row = first + static_cast<std::size_t>(y) * rowbytes;
        for (A_long x = 0; x < width; ++x)
            std::memcpy(row + x * sizeof value, &value, sizeof value);
    }
}

}  // namespace

A_long PixelBytes(PixelDepth depth) {
    return depth == PixelDepth::Bits16 ? A_long{sizeof(PF_Pixel16)} : A_long{sizeof(PF_Pixel8)};
}

A_long RowBytesFor(A_long width, PixelDepth depth, RowLayout layout) {
    const A_long row = width * PixelBytes(depth);
    if (layout == RowLayout::Tight) return row;
    // For 3 pixels at 8 bits, 12 + 32 + 15 = 59, and the whole 16s in that make 48.
    return (row + kRowPadding + 15) / 16 * 16;
}

PixelStore::PixelStore(A_long width, A_long height, PixelDepth depth, RowLayout layout)
    : width_(width), height_(height), depth_(depth) {
    // Checked before any size is computed: the limit keeps a row's bytes small, 30000 x 8 = 240000
    // at 16 bits.
    if (width < 0 || height < 0 || width > kMaxWorldDimension || height > kMaxWorldDimension) {
        throw std::invalid_argument("world size out of range");
    }
    rowbytes_ = RowBytesFor(width, depth, layout);
    // Computed in size_t because 30000 rows of that length exceed 7.2 billion bytes, beyond 32
    // bits.
    const std::size_t rows = static_cast<std::size_t>(height) * static_cast<std::size_t>(rowbytes_);
    // The guard value goes everywhere first; FillRows then overwrites the pixels alone, so row
    // padding stays guarded.
    bytes_.assign(rows + 2 * kGuardBytes, kGuardByte);
    if (depth == PixelDepth::Bits16) {
        FillRows(FirstRow(), width, height, rowbytes_, kFreshPixel16);
    } else {
        FillRows(FirstRow(), width, height, rowbytes_, kFreshPixel8);
    }
}

unsigned char* PixelStore::FirstRow() const {
    return bytes_.data() + kGuardBytes;
}

PF_EffectWorld PixelStore::Describe() const {
    PF_EffectWorld world{};
    world.world_flags = PF_WorldFlag_WRITEABLE;
    if (depth_ == PixelDepth::Bits16) world.world_flags |= PF_WorldFlag_DEEP;
    world.data = reinterpret_cast<PF_PixelPtr>(FirstRow());
    world.rowbytes = rowbytes_;
    world.width = width_;
    world.height = height_;
    world.extent_hint = {0, 0, width_, height_};
    world.pix_aspect_ratio = {1, 1};
    return world;
}

bool PixelStore::GuardsIntact() const {
    const unsigned char* first = FirstRow();
    const unsigned char* end = bytes_.data() + bytes_.size();
    if (!IsGuard(bytes_.data(), first) || !IsGuard(end - kGuardBytes, end)) return false;
    const A_long pixelRow = width_ * PixelBytes(depth_);
    for (A_long y = 0; y < height_; ++y) {
        const unsigned char* row = first + static_cast<std::size_t>(y) * rowbytes_;
        if (!IsGuard(row + pixelRow, row + rowbytes_)) return false;
    }
    return true;
}

}  // namespace afterglaze::pixels
