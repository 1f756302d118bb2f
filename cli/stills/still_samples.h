// Samples between files and the render. Integer files of n bits (0..2^n-1) map onto the host's
// 16-bit range (0..32768) rounding to nearest; as long as a file step is at most half a host
// step (16 bits), every host value survives a write and a read. Floating-point files hold
// 0..1 and are clamped to it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace afterglaze::cli {

constexpr uint32_t MaxOfBits(int bits) {
    return (uint32_t{1} << bits) - 1;
}

constexpr uint16_t FileToHost(uint32_t file, uint32_t fileMax) {
    return uint16_t((file * 32768 + fileMax / 2) / fileMax);
}
constexpr uint16_t HostToFile(uint32_t host, uint32_t fileMax) {
    return uint16_t((host * fileMax + 16384) / 32768);
}

// OpenImageIO hands n-bit samples over scaled to 0..65535; this is the n-bit value again.
constexpr uint32_t Unscale16(uint32_t scaled, uint32_t fileMax) {
    return (scaled * fileMax + 32767) / 65535;
}
constexpr uint16_t Scale16(uint32_t file, uint32_t fileMax) {
    return uint16_t((file * 65535 + fileMax / 2) / fileMax);
}

// Straight RGBA at `depth` over black, opaque: as --no-alpha writes a frame.
inline void CompositeRowOverBlack(uint16_t* rgba, size_t pixels, int depth) {
    const uint32_t max = depth == 16 ? 32768 : 255;
    for (size_t i = 0; i < pixels * 4; i += 4) {
        const uint32_t alpha = rgba[i + 3];
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = uint16_t((rgba[i + c] * alpha + max / 2) / max);
        rgba[i + 3] = uint16_t(max);
    }
}

// A sample of 0..1 at `depth`'s range (255 or 32768), rounded; NaN reads as 0.
inline uint16_t UnitToHost(float value, int hostMax) {
    if (!(value > 0.0f)) return 0;
    return uint16_t(std::lround(std::min(value, 1.0f) * float(hostMax)));
}

}  // namespace afterglaze::cli
