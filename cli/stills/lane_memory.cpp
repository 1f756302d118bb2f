#include "cli/stills/lane_memory.h"

#include <algorithm>

#include "cli/stills/oiio_setup.h"

namespace afterglaze::cli {
namespace {

// Scanlines in one OpenEXR block, by compression.
int64_t ExrBlockLines(std::string_view compression) {
    const std::string_view name = compression.substr(0, compression.find(':'));
    if (name == "none" || name == "rle" || name == "zips") return 1;
    if (name == "piz" || name == "b44" || name == "b44a" || name == "dwaa") return 32;
    if (name == "dwab") return 256;
    return 16;  // zip, pxr24, and what a file may name that the table does not
}

}  // namespace

int64_t OiioLaneBytes(std::string_view format, std::string_view compression, int64_t width) {
    constexpr int64_t kPixelBytes = 4 * sizeof(float);  // RGBA float, the widest either side
    int64_t bytes = 2 * int64_t(kStillStripBytes) + 2 * width * kPixelBytes;
    if (format == "openexr") {
        const int64_t blocks = std::max(1, 2 * OpenImageIoPoolThreads());
        bytes += blocks * ExrBlockLines(compression) * width * kPixelBytes * 2;
    } else if (format == "tiff") {
        bytes += int64_t(kStillStripBytes);  // the compressed strips of a call
    }
    return bytes;
}

}  // namespace afterglaze::cli
