// What the validator reads from worlds after a command: whether the output was written, left
// alone, or holds values outside the pixel range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pixel_services/image.h"

namespace afterglaze::validator {

// What every output holds before a render. At 16 bits the marker lies outside 0..32768, so no
// render can produce it; at 8 bits any value could, so a written output is recognised by
// equalling the accumulation image instead.
inline constexpr PF_Pixel8 kOutputMarker8{0x5A, 0xA5, 0x3C, 0xC3};
inline constexpr PF_Pixel16 kOutputMarker16{0xF00D, 0xF00D, 0xF00D, 0xF00D};

void FillWithMarker(pixels::Image& output);

// The pixel rows back to back, without row padding.
std::vector<unsigned char> PixelBytes(const PF_EffectWorld& world);

bool SameShape(const PF_EffectWorld& a, const PF_EffectWorld& b);

// The first pixel where output and accum differ, described, or nothing when they are equal.
// Both must have the same shape.
std::optional<std::string> FirstDifference(const PF_EffectWorld& output,
                                           const PF_EffectWorld& accum);

// The first pixel that no longer holds the marker.
std::optional<std::string> FirstOverwritten(const PF_EffectWorld& output);

// The first 16-bit channel above 32768.
std::optional<std::string> FirstOutOfRange(const PF_EffectWorld& world);

}  // namespace afterglaze::validator
