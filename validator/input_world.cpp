/*
 * Lays an input image out in fenced memory and tells whether the bytes around its pixels were
 * changed. The constructor fills the whole block with the guard byte and places the world after a
 * front guard; GuardsIntact later looks for guard bytes that differ. Accesses past the last pixel
 * are left to the fence.
 */
#include "validator/input_world.h"

#include <algorithm>
#include <cstring>

namespace afterglaze::validator {
namespace {

constexpr std::size_t kFrontGuard = 64;

std::size_t Bytes(A_long width, A_long height, bool deep, pixels::RowLayout rows) {
    // An empty image still gets its front guard, and its data pointer then sits right at the
    // fence.
    if (width <= 0 || height <= 0) return kFrontGuard;
    const auto depth = deep ? pixels::PixelDepth::Bits16 : pixels::PixelDepth::Bits8;
    // The last row ends at its last pixel: its padding lies past the fence.
    return kFrontGuard + std::size_t(height - 1) * pixels::RowBytesFor(width, depth, rows) +
           std::size_t(width) * pixels::PixelBytes(depth);
}

bool AllGuard(const unsigned char* begin, const unsigned char* end) {
    return std::all_of(begin, end, [](unsigned char byte) { return byte == pixels::kGuardByte; });
}

}  // namespace

InputWorld::InputWorld(A_long width, A_long height, bool deep, pixels::RowLayout rows)
    : memory_(Bytes(width, height, deep, rows)) {
    std::memset(memory_.data(), pixels::kGuardByte, memory_.size());
    const auto depth = deep ? pixels::PixelDepth::Bits16 : pixels::PixelDepth::Bits8;
    world_.world_flags = PF_WorldFlag_WRITEABLE | (deep ? PF_WorldFlag_DEEP : 0);
    world_.data = reinterpret_cast<PF_PixelPtr>(memory_.data() + kFrontGuard);
    world_.rowbytes = pixels::RowBytesFor(width, depth, rows);
    world_.width = width;
    world_.height = height;
    world_.extent_hint = {0, 0, width, height};
    world_.pix_aspect_ratio = {1, 1};
}

A_long InputWorld::PixelRowBytes() const {
    return world_.width * ((world_.world_flags & PF_WorldFlag_DEEP) ? 8 : 4);
}

bool InputWorld::GuardsIntact() const {
    const unsigned char* first = memory_.data() + kFrontGuard;
    if (!AllGuard(memory_.data(), first)) return false;
    if (world_.width <= 0) return true;  // an empty world has no rows in memory
    // The last row is left out because its padding is not in the block, and reading it here would
    // run into the fence. With height 3, the padding of rows 0 and 1 is checked.
    for (A_long y = 0; y + 1 < world_.height; ++y) {
        const unsigned char* row = first + std::size_t(y) * world_.rowbytes;
        if (!AllGuard(row + PixelRowBytes(), row + world_.rowbytes)) return false;
    }
    return true;
}

}  // namespace afterglaze::validator
