// The demo's stills: for the clip and for each Transfer choice, one 8-bit frame at full size
// over a checkerboard, so that a trail can be seen and transparent parts read as transparent.
// The manual's pictures of the Transfer choices are these.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/frames/image.h"

namespace afterglaze::cli {

// The frame (from 1) a still shows: three quarters through the clip, where trails are long.
int StillFrame(int length);

// The frame over the checkerboard the contact sheet draws, opaque, at the frame's depth.
Image OverCheckerboard(const Image& frame);

// Reads frame StillFrame(length) of each row from framesDir/<key>/<frameName> and writes it
// over the checkerboard as stillsDir/<key>.png.
void WriteDemoStills(const std::filesystem::path& framesDir, const std::string& frameName,
                     const std::vector<std::string>& keys, int length,
                     const std::filesystem::path& stillsDir);

}  // namespace afterglaze::cli
