// The built-in clip that the demo renders: bright shapes moving over a dark gradient, with a
// transparent region, so that every Transfer choice has trails, overlaps and alpha to work on.
#pragma once

#include "hostapi/pf_effect_api.h"

namespace afterglaze::cli {

// Rows firstRow to endRow - 1 of frame `index` of a clip of `length` frames, drawn into the
// world at its size and depth; threads may draw different rows at once. The same index gives
// the same picture at both depths, up to each depth's rounding.
void DrawDemoClipRows(PF_EffectWorld& world, int index, int length, int firstRow, int endRow);

}  // namespace afterglaze::cli
