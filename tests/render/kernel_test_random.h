// Random pixels for the kernel tests. Channels favour the extremes (0, 1, max - 1, max) and the
// special alphas of the composite kernels, then spread over the whole range.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>

#include "tests/render/kernel_test_kernels.h"
#include "tests/render/kernel_test_world.h"

namespace afterglaze::testing {

template <typename Pixel>
int RandomChannel(std::mt19937& rng) {
    constexpr int kMax = Depth<Pixel>::kMax;
    constexpr int kExtremes[] = {0, 1, 2, kMax / 2, kMax - 1, kMax};
    const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
    if (pick < 4) {
        return kExtremes[std::uniform_int_distribution<int>(0, std::size(kExtremes) - 1)(rng)];
    }
    return std::uniform_int_distribution<int>(0, kMax)(rng);
}

template <typename Pixel>
Pixel RandomPixel(std::mt19937& rng) {
    using Channel = decltype(Pixel{}.alpha);
    return {Channel(RandomChannel<Pixel>(rng)), Channel(RandomChannel<Pixel>(rng)),
            Channel(RandomChannel<Pixel>(rng)), Channel(RandomChannel<Pixel>(rng))};
}

template <typename Pixel>
void FillRandom(TestWorld<Pixel>& world, std::mt19937& rng) {
    for (A_long y = 0; y < world.height(); ++y) {
        for (A_long x = 0; x < world.width(); ++x) world.set(x, y, RandomPixel<Pixel>(rng));
    }
}

}  // namespace afterglaze::testing
