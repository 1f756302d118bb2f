/*
 * Makes one opaque picture per row from frame files already on disk, so it has to run after the
 * frames are written. Each key names both the folder read and the picture written, and the same
 * frame number is used for all of them, so the pictures can be compared.
 */
#include "cli/demo/demo_stills.h"

#include <cmath>
#include <cstdio>

#include "cli/demo/checkerboard.h"
#include "cli/frames/atomic_write.h"
#include "cli/frames/sequence_name.h"
#include "cli/png/png_io.h"

namespace afterglaze::cli {
int StillFrame(int length) {
    // The first and last frames are length - 1 steps apart: 48 frames give 35.25, rounded to 35,
    // so frame 36. A single frame gives 1.
    return 1 + int(std::lround(0.75 * (length - 1)));
}

Image OverCheckerboard(const Image& frame) {
    const double max = MaxChannel(frame.depth);
    Image still(frame.width, frame.height, frame.depth);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint16_t* p = frame.Pixel(x, y);
            uint16_t* out = still.Pixel(x, y);
            const double checker = CheckerboardGrey(x, y);
            const double alpha = p[3] / max;
            for (int c = 0; c < 3; ++c) {
                // Colour is not premultiplied, so it is weighted by alpha here: white at half
                // alpha over a light square gives 0.5 + 0.425 = 0.925 of the maximum.
                out[c] = uint16_t((p[c] / max * alpha + checker * (1 - alpha)) * max + 0.5);
            }
            out[3] = uint16_t(max);
        }
    }
    return still;
}

void WriteDemoStills(const std::filesystem::path& framesDir, const std::string& frameName,
                     const std::vector<std::string>& keys, int length,
                     const std::filesystem::path& stillsDir) {
    std::filesystem::create_directories(stillsDir);
    for (const std::string& key : keys) {
        const SequenceName frames((framesDir / key / frameName).string());
        const Image still = OverCheckerboard(ReadPng(frames.PathFor(StillFrame(length))));
        const std::filesystem::path path = stillsDir / (key + ".png");
        WriteFileAtomically(path, [&](std::FILE* file) {
            WritePng(still, file, path.string(), PngCompression::Small);
        });
    }
}

}  // namespace afterglaze::cli
