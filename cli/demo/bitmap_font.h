// A 5x7 pixel font for the labels of the contact sheet, so that the sheet explains itself
// wherever it is shown. Capitals, digits and a little punctuation; lower case is drawn as
// capitals, and anything else as a blank.
#pragma once

#include <cstdint>

namespace afterglaze::cli {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;  // one blank column between letters

// Row `row` (0 at the top) of the glyph for c: bit 4 is the leftmost pixel.
uint8_t GlyphRow(char c, int row);

}  // namespace afterglaze::cli
