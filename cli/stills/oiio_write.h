// Writing a frame through OpenImageIO in one of the formats of the still-format table, at the
// depth the format holds for the render's depth.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/frames/image.h"
#include "cli/stills/still_format.h"
#include "cli/stills/still_write_options.h"

namespace afterglaze::cli {

// A frame to write, handed over a row at a time: row(y, rgba) fills `rgba` with row y as
// straight RGBA at `depth` (width * 4 samples); it is called once a row, in any order and
// from several threads at once.
struct StillRows {
    int width = 0;
    int height = 0;
    int depth = 8;
    std::function<void(int y, uint16_t* rgba)> row;
};

// Writes to an open file, a strip of rows at a time, so that a writer holds a strip of the
// frame rather than a converted copy of it; `name` is used in error messages. Throws CliError when
// the file cannot be written, and when a format without alpha is asked to hold a frame with
// transparency unless options.noAlpha says to drop it.
// options.noAlpha composites each row over black.
void WriteOiio(const StillRows& rows, std::FILE* file, const std::string& name,
               const StillFormat& format, const StillWriteOptions& options);
void WriteOiio(const Image& image, std::FILE* file, const std::string& name,
               const StillFormat& format, const StillWriteOptions& options);

// What a writer of frames `width` pixels wide, of `pixels` in all, holds beside the frame
// (lane_memory.h).
int64_t OiioWriterBytes(const StillFormat& format, const StillWriteOptions& options, int64_t width,
                        int64_t pixels);

}  // namespace afterglaze::cli
