// PNG's pHYs chunk and the tool's StillMetadata, one into the other. A pHYs holds pixels per
// metre across and down, or, with no unit, only their ratio: the pixel aspect (width over
// height of a pixel) is down over across. Resolutions are kept in pixels per inch, as most
// formats state them, and turned back into the same whole numbers per metre.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/stills/still_metadata.h"

namespace afterglaze::cli {

struct PngPhys {
    uint32_t across = 0;  // pixels per unit
    uint32_t down = 0;
    bool perMetre = false;  // otherwise the unit is unknown: only the ratio counts
};

// What the metadata says that a pHYs can hold; nothing when it says nothing (square pixels
// of no stated resolution included) or holds values no pHYs can.
std::optional<PngPhys> PhysFor(const StillMetadata& metadata);

// The metadata a pHYs states; a square pixel of no unit states nothing.
StillMetadata MetadataFor(const PngPhys& phys);

}  // namespace afterglaze::cli
