// Finds the video library (video_library.h) beside the tool and loads it once, on the first
// call.
#pragma once

#include "cli/video/video_library.h"

namespace afterglaze::cli {

inline constexpr const char* kVideoLibraryName = "afterglaze_video.so";

// The loaded table. Throws CliError naming the library and why it cannot be used; a later call
// tries again.
const VideoLibrary& Video();

// Has Video() return `library` from now on, without loading anything: for programs that link
// the video code in, as the tests do.
void UseLinkedVideo(const VideoLibrary& library);

}  // namespace afterglaze::cli
