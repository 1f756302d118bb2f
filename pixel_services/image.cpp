/*
 * Gives checked, typed access to pixels that PixelStore holds and a world record describes. Single
 * pixels, and both fills through them, go by way of PixelAddress, which checks depth and position
 * before any pointer arithmetic. PixelBytes copies whole rows straight from the record.
 */
#include "pixel_services/image.h"

#include <cstring>
#include <stdexcept>

namespace afterglaze::pixels {

// store_ is declared before world_, so it is complete when Describe runs. world_.data points into
// its buffer, which a move hands over whole, so the pointer stays good in the new Image.
Image::Image(A_long width, A_long height, PixelDepth depth, RowLayout layout)
    : store_(width, height, depth, layout), world_(store_.Describe()) {}

unsigned char* Image::PixelAddress(A_long x, A_long y, PixelDepth depth) const {
    if (depth != store_.depth()) throw std::logic_error("pixel read at the wrong depth");
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        throw std::out_of_range("pixel position outside the image");
    }
    return reinterpret_cast<unsigned char*>(world_.data) +
           static_cast<std::ptrdiff_t>(y) * world_.rowbytes +
           static_cast<std::ptrdiff_t>(x) * pixels::PixelBytes(depth);
}

PF_Pixel8& Image::At8(A_long x, A_long y) {
    return *reinterpret_cast<PF_Pixel8*>(PixelAddress(x, y, PixelDepth::Bits8));
}
const PF_Pixel8& Image::At8(A_long x, A_long y) const {
    return *reinterpret_cast<const PF_Pixel8*>(PixelAddress(x, y, PixelDepth::Bits8));
}
PF_Pixel16& Image::At16(A_long x, A_long y) {
    return *reinterpret_cast<PF_Pixel16*>(PixelAddress(x, y, PixelDepth::Bits16));
}
const PF_Pixel16& Image::At16(A_long x, A_long y) const {
    return *reinterpret_cast<const PF_Pixel16*>(PixelAddress(x, y, PixelDepth::Bits16));
}

// At the wrong depth this throws on the first pixel, before anything changes; an empty image has
// no pixel to check.
void Image::Fill(PF_Pixel8 value) {
    for (A_long y = 0; y < height(); ++y) {
        for (A_long x = 0; x < width(); ++x) At8(x, y) = value;
    }
}

void Image::Fill(PF_Pixel16 value) {
    for (A_long y = 0; y < height(); ++y) {
        for (A_long x = 0; x < width(); ++x) At16(x, y) = value;
    }
}

// At 8 bits, 3 pixels give 12 bytes a row here, though their padded row takes 48.
std::vector<unsigned char> Image::PixelBytes() const {
    const std::size_t row = static_cast<std::size_t>(width()) * pixels::PixelBytes(depth());
    std::vector<unsigned char> bytes(row * static_cast<std::size_t>(height()));
    for (A_long y = 0; y < height(); ++y) {
        std::memcpy(bytes.data() + y * row,
                    reinterpret_cast<const unsigned char*>(world_.data) +
                        static_cast<std::ptrdiff_t>(y) * world_.rowbytes,
                    row);
    }
    return bytes;
}

}  // namespace afterglaze::pixels
