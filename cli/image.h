// A frame as the tool holds it between files and the host: straight RGBA, either 8 bits per
// channel (0..255) or 16 bits in the host's range (0..32768, not 65535).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace afterglaze::cli {

constexpr int MaxChannel(int depth) {
    return depth == 16 ? 32768 : 255;
}

struct Image {
    int width = 0;
    int height = 0;
    int depth = 8;               // bits per channel: 8 or 16
    std::vector<uint16_t> rgba;  // width * height * 4 samples, rows top to bottom

    Image() = default;
    Image(int w, int h, int bits) : width(w), height(h), depth(bits), rgba(size_t(w) * h * 4) {}

    uint16_t* Pixel(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
    const uint16_t* Pixel(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    bool SameSize(const Image& other) const {
        return width == other.width && height == other.height;
    }
    friend bool operator==(const Image&, const Image&) = default;
};

// The same picture at another depth, each sample rounded to the nearest value.
Image ConvertDepth(const Image& image, int depth);

}  // namespace afterglaze::cli
