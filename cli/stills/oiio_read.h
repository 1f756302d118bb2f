// Reading any still image OpenImageIO reads into the tool's straight RGBA: 8-bit files as 8
// bits, integer files of 9 to 32 bits in the host's 16-bit range, half and float files clamped
// to 0..1 at 16 bits. Associated alpha is divided out; a file without alpha reads as opaque.
// Only the first subimage is read, and of its channels only R, G, B and A (or Y for grey).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cli/frames/image.h"
#include "cli/stills/still_metadata.h"

namespace afterglaze::cli {

struct StillHeader {
    int width = 0;
    int height = 0;
    int depth = 8;          // bits per channel the file reads as, 8 or 16
    int64_t laneBytes = 0;  // what reading it holds beside the frame (lane_memory.h)
};

struct DecodedStill {
    Image image;
    bool clamped = false;  // a floating-point file held values outside 0..1 (or NaN)
    std::string dropped;   // what of the file was not read, as "channels Z, N.x; 2 more
                           // subimages"; empty when nothing was
};

// What reading a file found worth telling, beside its pixels.
struct StillNotes {
    bool clamped = false;  // floating-point values outside 0..1 were clamped
    std::string dropped;   // what of the file was not read; empty when nothing was
};

// Where the pixels of a file go as they are read: shape is told the size and depth before any
// row; then row is given each row once, as straight RGBA at that depth, in any order and from
// several threads at once (rows of a strip are converted side by side).
struct StillRowReceiver {
    std::function<void(const StillHeader& header)> shape;
    std::function<void(int row, const uint16_t* rgba)> row;
};

// Each throws CliError naming the file: missing, unreadable, not an image, damaged, too large.
StillHeader ReadOiioHeader(const std::filesystem::path& path);
StillMetadata ReadOiioMetadata(const std::filesystem::path& path);
// The file a strip of rows at a time, so that no more than a strip of it is held in memory
// beside what the receiver keeps.
StillNotes ReadOiio(const std::filesystem::path& path, const StillRowReceiver& receiver);
// The whole image, for callers that want one.
DecodedStill ReadOiio(const std::filesystem::path& path);

}  // namespace afterglaze::cli
