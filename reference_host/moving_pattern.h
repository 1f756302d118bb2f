// Input frames for driving an effect without footage: deterministic, different from frame to
// frame, and with every kind of alpha (transparent, translucent, opaque) in each frame.
#pragma once

#include "pixel_services/image.h"

namespace afterglaze::refhost {

// Frame n of a moving pattern: a colour gradient whose alpha falls from opaque at the top to
// transparent at the bottom, with an opaque square that moves two pixels right and one down per
// frame. Integer arithmetic only, so every platform draws the same bytes.
void DrawMovingPattern(pixels::Image& image, int frame);

}  // namespace afterglaze::refhost
