// The built-in clip that the demo renders: bright shapes moving over a dark gradient, with a
// transparent region, so that every Transfer choice has trails, overlaps and alpha to work on.
#pragma once

#include "cli/image.h"

namespace afterglaze::cli {

// Frame `index` of a clip of `length` frames, at `depth` bits per channel. The same index
// gives the same picture at both depths, up to each depth's rounding.
Image DemoClipFrame(int width, int height, int index, int length, int depth);

}  // namespace afterglaze::cli
