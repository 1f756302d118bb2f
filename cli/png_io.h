// PNG files through libpng. Reading accepts 1- to 16-bit grey, grey+alpha, RGB, RGBA and
// palette images and expands them to RGBA, keeping straight alpha and the stored values as they
// are (no gamma or colour conversion). Files of up to 8 bits per channel read as 8-bit images,
// 16-bit files as 16-bit images in the host's range.
#pragma once

#include <cstdio>
#include <filesystem>

#include "cli/image.h"

namespace afterglaze::cli {

// Width, height and the depth the file reads as, from its header alone.
struct PngHeader {
    int width = 0;
    int height = 0;
    int depth = 8;
};

// Each throws CliError naming the file: missing, unreadable, not a PNG, truncated or corrupt.
PngHeader ReadPngHeader(const std::filesystem::path& path);
Image ReadPng(const std::filesystem::path& path);

// Writes RGBA at the image's depth to an open file; `name` is used in error messages. Frames
// are written fast; a picture written once, such as a contact sheet, can take level 9.
void WritePng(const Image& image, std::FILE* file, const std::string& name,
              int compressionLevel = 3);

// The largest image the tool accepts, so that a hostile header cannot ask for unbounded memory.
inline constexpr long long kMaxPixels = 1LL << 28;

}  // namespace afterglaze::cli
