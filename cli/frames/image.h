// A picture as the tool draws and inspects it: straight RGBA, either 8 bits per channel
// (0..255) or 16 bits in the host's range (0..32768, not 65535). Frames on their way through a
// render are host worlds (host_frame.h); these are for what the tool makes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostapi/pf_effect_api.h"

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
    friend bool operator==(const Image&, const Image&) = default;
};

// The same picture at another depth, each sample rounded to the nearest value.
Image ConvertDepth(const Image& image, int depth);

// A picture in a host world's layout over memory of its own, tight rows: for pictures of any
// size, where host frames (host_frame.h) stop at the host's largest world. Its memory is kept
// when it is reshaped smaller, or to a lower depth.
class WorldBuffer {
  public:
    WorldBuffer() = default;
    WorldBuffer(int width, int height, int depth) { Reshape(width, height, depth); }
    WorldBuffer(const WorldBuffer&) = delete;
    WorldBuffer& operator=(const WorldBuffer&) = delete;

    void Reshape(int width, int height, int depth);
    PF_EffectWorld& world() { return world_; }
    const PF_EffectWorld& world() const { return world_; }

  private:
    std::vector<unsigned char> bytes_;
    PF_EffectWorld world_{};
};

// Between pictures and host worlds of the same size; depths may differ, and are converted as
// ConvertDepth converts them.
void CopyImageToWorld(const Image& image, PF_EffectWorld& world);
Image ImageFromWorld(const PF_EffectWorld& world);

}  // namespace afterglaze::cli
