// A frame as the host holds it: a world of alpha, red, green, blue pixels in padded rows, at 8
// bits per channel (0..255) or 16 (0..32768). Frames are read straight into one, handed to the
// effect and written from one; its memory is kept from frame to frame while the size holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pixel_services/image.h"
#include "pixel_services/world_access.h"

namespace afterglaze::cli {

class HostFrame {
  public:
    // Makes the frame width x height at depth bits, keeping the memory when nothing changes.
    // `name` names the frame in the CliError thrown for a size the host cannot render.
    void Reshape(std::string_view name, int width, int height, int depth);

    bool empty() const { return !image_; }
    int width() const { return image_ ? int(image_->width()) : 0; }
    int height() const { return image_ ? int(image_->height()) : 0; }
    int depth() const;
    PF_EffectWorld& world() { return image_->world(); }
    const PF_EffectWorld& world() const { return image_->world(); }

  private:
    std::optional<pixels::Image> image_;
};

}  // namespace afterglaze::cli
