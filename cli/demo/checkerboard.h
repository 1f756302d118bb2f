// The checkerboard the demo shows frames over, so that transparent parts read as transparent:
// squares of 6 pixels, light and dark grey, light at the top left. One pattern for the contact
// sheet's tiles and the stills, so a still matches its tile.
#pragma once

namespace afterglaze::cli {

// The checkerboard's grey at a pixel of the frame, as a fraction of the channel maximum.
inline double CheckerboardGrey(int x, int y) {
    constexpr int kSquare = 6;
    constexpr double kLight = 0.85;
    constexpr double kDark = 0.65;
    return (x / kSquare + y / kSquare) % 2 == 0 ? kLight : kDark;
}

}  // namespace afterglaze::cli
