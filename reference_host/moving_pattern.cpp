/*
 * Computes each pixel from its position, the image size and the frame number alone, so frames can
 * be drawn in any order. Colours are worked out in 8-bit values and only widened for 16-bit
 * images.
 */
#include "reference_host/moving_pattern.h"

#include <algorithm>

namespace afterglaze::refhost {
namespace {

struct Rgba {
    int alpha, red, green, blue;  // 0..255
};

// value modulo m, never negative, so that frames before 0 are drawn as well.
int Wrap(int value, int m) {
    // The first remainder takes the sign of value: Wrap(-1, 256) goes through -1 and 255 to 255.
    return ((value % m) + m) % m;
}

Rgba PatternPixel(A_long x, A_long y, A_long width, A_long height, int frame) {
    // At 11 x 7 the side is 2, and frame 3 puts the corner at (6, 3). The right and bottom edges
    // cut the square off; it does not wrap round.
    const A_long side = std::max<A_long>(2, std::min(width, height) / 3);
    const A_long left = Wrap(2 * frame, std::max<A_long>(1, width));
    const A_long top = Wrap(frame, std::max<A_long>(1, height));
    if (x >= left && x < left + side && y >= top && y < top + side) {
        return {255, 240, Wrap(40 * frame, 256), 30};
    }
    // A single row would divide by zero, so it is opaque throughout.
    const int alpha = height > 1 ? 255 - static_cast<int>(255 * y / (height - 1)) : 255;
    return {alpha, static_cast<int>(255 * x / std::max<A_long>(1, width - 1)),
            Wrap(37 * (x + y) + 11 * frame, 256),
            static_cast<int>(255 * y / std::max<A_long>(1, height))};
}

A_u_short To16(int channel) {
    // Adding 127 rounds to nearest: 1 becomes 32895 / 255 = 129, and 255 becomes exactly 32768.
    return static_cast<A_u_short>((channel * 32768 + 127) / 255);
}

}  // namespace

void DrawMovingPattern(pixels::Image& image, int frame) {
    for (A_long y = 0; y < image.height(); ++y) {
        for (A_long x = 0; x < image.width(); ++x) {
            const Rgba p = PatternPixel(x, y, image.width(), image.height(), frame);
            if (image.depth() == pixels::PixelDepth::Bits16) {
                image.At16(x, y) = {To16(p.alpha), To16(p.red), To16(p.green), To16(p.blue)};
            } else {
                image.At8(x, y) = {A_u_char(p.alpha), A_u_char(p.red), A_u_char(p.green),
                                   A_u_char(p.blue)};
            }
        }
    }
}

}  // namespace afterglaze::refhost
