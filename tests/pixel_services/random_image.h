// Images of random pixels for tests that compare two ways of computing the same bits, and
// copies of them to compute into.
#pragma once

#include <gtest/gtest.h>

#include <random>

#include "pixel_services/image.h"
#include "pixel_services/world_ops.h"

namespace afterglaze::pixels {

inline int MaxOf(PixelDepth depth) {
    return depth == PixelDepth::Bits16 ? PF_MAX_CHAN16 : PF_MAX_CHAN8;
}

// Random channels over the whole range, with alphas at their ends often.
inline Image RandomImage(A_long width, A_long height, PixelDepth depth, std::mt19937& rng) {
    Image image(width, height, depth);
    const int max = MaxOf(depth);
    std::uniform_int_distribution<int> channel(0, max);
    std::uniform_int_distribution<int> pick(0, 3);
    const auto alpha = [&] {
        const int which = pick(rng);
        return which == 0 ? 0 : which == 1 ? max : channel(rng);
    };
    for (A_long y = 0; y < height; ++y) {
        for (A_long x = 0; x < width; ++x) {
            if (depth == PixelDepth::Bits16) {
                image.At16(x, y) = {A_u_short(alpha()), A_u_short(channel(rng)),
                                    A_u_short(channel(rng)), A_u_short(channel(rng))};
            } else {
                image.At8(x, y) = {A_u_char(alpha()), A_u_char(channel(rng)),
                                   A_u_char(channel(rng)), A_u_char(channel(rng))};
            }
        }
    }
    return image;
}

inline Image CopyOf(const Image& image) {
    Image copy(image.width(), image.height(), image.depth());
    EXPECT_EQ(CopyWorld(image.world(), copy.world(), nullptr, nullptr), PF_Err_NONE);
    return copy;
}

}  // namespace afterglaze::pixels
