// Reading an image's pixels as plain channel values, at either depth.
#pragma once

#include <array>

#include "pixel_services/image.h"

namespace afterglaze::pixels {

using Channels = std::array<int, 4>;  // alpha, red, green, blue

inline Channels PixelOf(const Image& image, A_long x, A_long y) {
    if (image.depth() == PixelDepth::Bits16) {
        const PF_Pixel16& p = image.At16(x, y);
        return {p.alpha, p.red, p.green, p.blue};
    }
    const PF_Pixel8& p = image.At8(x, y);
    return {p.alpha, p.red, p.green, p.blue};
}

}  // namespace afterglaze::pixels
