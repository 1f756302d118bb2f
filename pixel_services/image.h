// An image the host owns, such as an input frame or an output world it lends to the effect.
#pragma once

#include <vector>

#include "pixel_services/pixel_store.h"

namespace afterglaze::pixels {

class Image {
  public:
    // Pixels start as kFreshPixel8 or kFreshPixel16, not cleared.
    Image(A_long width, A_long height, PixelDepth depth, RowLayout layout = RowLayout::Padded);
    Image(Image&&) = default;
    Image& operator=(Image&&) = default;

    A_long width() const { return world_.width; }
    A_long height() const { return world_.height; }
    PixelDepth depth() const { return store_.depth(); }

    // The world record to hand to the effect or to a host service.
    PF_EffectWorld& world() { return world_; }
    const PF_EffectWorld& world() const { return world_; }

    // Pixel (x, y); the depth must match and the position lie inside the image.
    PF_Pixel8& At8(A_long x, A_long y);
    const PF_Pixel8& At8(A_long x, A_long y) const;
    PF_Pixel16& At16(A_long x, A_long y);
    const PF_Pixel16& At16(A_long x, A_long y) const;

    void Fill(PF_Pixel8 value);
    void Fill(PF_Pixel16 value);

    // The pixel rows back to back, without row padding: the image's content, comparable
    // between images of any row layout.
    std::vector<unsigned char> PixelBytes() const;

    // False once anything has written outside the pixels.
    bool GuardsIntact() const { return store_.GuardsIntact(); }

  private:
    unsigned char* PixelAddress(A_long x, A_long y, PixelDepth depth) const;

    PixelStore store_;
    PF_EffectWorld world_;
};

}  // namespace afterglaze::pixels
