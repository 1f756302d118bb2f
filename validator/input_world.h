// The input frame of a render, laid out as a host lays it out (rows padded or tight) with guard
// bytes before the first row and in every row's padding, and its last pixel right before a
// fence: an effect that writes outside the pixels is seen, and one that reads past the last
// pixel faults.
#pragma once

#include <vector>

#include "pixel_services/pixel_store.h"
#include "validator/fenced_memory.h"

namespace afterglaze::validator {

class InputWorld {
  public:
    InputWorld(A_long width, A_long height, bool deep, pixels::RowLayout rows);

    const PF_EffectWorld& world() const { return world_; }
    PF_EffectWorld& world() { return world_; }
    bool GuardsIntact() const;

  private:
    A_long PixelRowBytes() const;

    FencedMemory memory_;
    PF_EffectWorld world_{};
};

}  // namespace afterglaze::validator
