#include "cli/demo/demo_clip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pixel_services/world_access.h"

namespace afterglaze::cli {
namespace {

struct Rgba {
    double r, g, b, a;
};

// Straight-alpha "over": the shape's colour onto what lies below.
Rgba Over(Rgba top, Rgba below) {
    const double a = top.a + below.a * (1 - top.a);
    if (a <= 0) return {below.r, below.g, below.b, 0};
    auto mix = [&](double t, double b) { return (t * top.a + b * below.a * (1 - top.a)) / a; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

// Coverage of a pixel by a shape whose edge is `distance` pixels away (negative inside): a
// one-pixel ramp keeps edges smooth without supersampling.
double Coverage(double distance) {
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

}  // namespace

void DrawDemoClipRows(PF_EffectWorld& world, int index, int length, int firstRow, int endRow) {
    const int width = world.width;
    const int height = world.height;
    const bool deep = pixels::IsDeep(world);
    const double t = length > 1 ? double(index) / (length - 1) : 0.0;  // 0 to 1 over the clip
    const double unit = std::min(width, height);
    const double pi = std::numbers::pi;

    // A disc sweeping left to right on a wave, a square climbing diagonally, and a small
    // half-transparent dot circling fast.
    const double discX = width * (0.12 + 0.76 * t);
    const double discY = height * (0.5 + 0.28 * std::sin(2 * pi * 1.5 * t));
    const double discRadius = unit * 0.11;
    const double squareX = width * (0.85 - 0.6 * t);
    const double squareY = height * (0.8 - 0.55 * t);
    const double squareHalf = unit * 0.08;
    const double dotX = width * 0.5 + unit * 0.3 * std::cos(2 * pi * 2 * t);
    const double dotY = height * 0.5 + unit * 0.3 * std::sin(2 * pi * 2 * t);
    const double dotRadius = unit * 0.05;

    const double max = deep ? PF_MAX_CHAN16 : PF_MAX_CHAN8;
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double v = py / height;
            const double u = px / width;
            // Dark blue at the top to near black at the bottom; the band between 62 % and
            // 78 % of the width is fully transparent.
            Rgba pixel{0.05 + 0.08 * u, 0.06 + 0.04 * (1 - v), 0.22 * (1 - v) + 0.04, 1.0};
            if (u > 0.62 && u < 0.78) pixel.a = 0;

            const double disc = std::hypot(px - discX, py - discY) - discRadius;
            pixel = Over({1.0, 0.62, 0.12, Coverage(disc)}, pixel);
            const double square =
                std::max(std::abs(px - squareX), std::abs(py - squareY)) - squareHalf;
            pixel = Over({0.2, 0.95, 0.9, Coverage(square)}, pixel);
            const double dot = std::hypot(px - dotX, py - dotY) - dotRadius;
            pixel = Over({1.0, 0.35, 0.85, 0.6 * Coverage(dot)}, pixel);

            auto sample = [max](double value) {
                return uint16_t(std::lround(std::clamp(value, 0.0, 1.0) * max));
            };
            if (deep) {
                *pixels::PixelAt<PF_Pixel16>(world, x, y) = {sample(pixel.a), sample(pixel.r),
                                                             sample(pixel.g), sample(pixel.b)};
            } else {
                *pixels::PixelAt<PF_Pixel8>(world, x, y) = {
                    A_u_char(sample(pixel.a)), A_u_char(sample(pixel.r)), A_u_char(sample(pixel.g)),
                    A_u_char(sample(pixel.b))};
            }
        }
    }
}

}  // namespace afterglaze::cli
