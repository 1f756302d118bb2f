#include "cli/stills/lane_memory.h"

#include <algorithm>

#include "cli/stills/oiio_setup.h"

namespace afterglaze::cli {
namespace {

// Copies of a block a compressor holds while it works: the uncompressed and compressed block,
// and for the wavelet and DCT codecs their transformed planes and tables (measured, not read
// off their code: bench/compare_stills reports peaks per compression).
int64_t ExrBlockCopies(std::string_view name) {
    if (name == "piz" || name == "b44" || name == "b44a") return 8;
    if (name == "dwaa" || name == "dwab") return 4;
    return 2;
}

}  // namespace

int64_t ExrBlockLines(std::string_view compression) {
    if (compression == "none" || compression == "rle" || compression == "zips") return 1;
    if (compression == "piz" || compression == "b44" || compression == "b44a" ||
        compression == "dwaa")
        return 32;
    if (compression == "dwab") return 256;
    return 16;  // zip, pxr24, and what a file may name that the table does not
}

int64_t OiioLaneBytes(std::string_view format, std::string_view compression, int64_t width,
                      int64_t pixels) {
    constexpr int64_t kPixelBytes = 4 * sizeof(float);  // RGBA float, the widest either side
    int64_t bytes = 2 * int64_t(kStillStripBytes) + 2 * width * kPixelBytes;
    const std::string_view name = compression.substr(0, compression.find(':'));
    if (format == "openexr") {
        const int64_t blocks = std::max(1, 2 * OpenImageIoPoolThreads());
        bytes += blocks * ExrBlockLines(name) * width * kPixelBytes / 2 * ExrBlockCopies(name);
    } else if (format == "tiff") {
        bytes += int64_t(kStillStripBytes);  // the compressed strips of a call
    } else if (format == "dpx" || format == "targa") {
        // OpenImageIO reads (and writes, for DPX) the whole image through one buffer.
        bytes += pixels * 8;
    }
    return bytes;
}

}  // namespace afterglaze::cli
