// Reading any still image OpenImageIO reads into the tool's straight RGBA: 8-bit files as 8
// bits, integer files of 9 to 32 bits in the host's 16-bit range, half and float files clamped
// to 0..1 at 16 bits. Associated alpha is divided out; a file without alpha reads as opaque.
// Only the first subimage is read, and of its channels only R, G, B and A (or Y for grey).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/image.h"
#include "cli/stills/still_metadata.h"

namespace afterglaze::cli {

struct StillHeader {
    int width = 0;
    int height = 0;
    int depth = 8;  // bits per channel the file reads as, 8 or 16
};

struct DecodedStill {
    Image image;
    bool clamped = false;  // a floating-point file held values outside 0..1 (or NaN)
    std::string dropped;   // what of the file was not read, as "channels Z, N.x; 2 more
                           // subimages"; empty when nothing was
};

// Each throws CliError naming the file: missing, unreadable, not an image, damaged, too large.
StillHeader ReadOiioHeader(const std::filesystem::path& path);
StillMetadata ReadOiioMetadata(const std::filesystem::path& path);
DecodedStill ReadOiio(const std::filesystem::path& path);

}  // namespace afterglaze::cli
