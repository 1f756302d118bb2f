/*
 * Holds one host image and replaces it only when the width, height or depth asked for differs from
 * what it has.
 */
#include "cli/frames/host_frame.h"

#include "cli/cli_error.h"

namespace afterglaze::cli {

void HostFrame::Reshape(std::string_view name, int width, int height, int depth) {
    // An empty frame reports 0x0 at 8 bits, so image_ is tested too.
    if (image_ && width == this->width() && height == this->height() && depth == this->depth()) {
        return;
    }
    constexpr int kMaxSide = pixels::kMaxWorldDimension;
    // Checked before the reset below, so a refused size leaves the current image in place.
    if (width > kMaxSide || height > kMaxSide) {
        throw CliError(std::string(name) + ": is " + std::to_string(width) + "x" +
                       std::to_string(height) + "; the host renders at most " +
                       std::to_string(kMaxSide) + " pixels a side");
    }
    image_.reset();  // the old memory goes before the new is taken
    image_.emplace(width, height,
                   depth == 16 ? pixels::PixelDepth::Bits16 : pixels::PixelDepth::Bits8);
}

int HostFrame::depth() const {
    return image_ && image_->depth() == pixels::PixelDepth::Bits16 ? 16 : 8;
}

}  // namespace afterglaze::cli
