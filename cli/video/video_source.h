// A video input as the render reads it: frames decoded in the tool's own process by
// afterglaze_video.so (video_library.h), at a constant rate, upright, counted before the render
// starts. Frames of a video are numbered from 0.
#pragma once

#include "cli/frames/frame_io.h"

namespace afterglaze::cli {

// `fps` replaces the video's own rate; `threads` bounds the decoder's (0: one per core).
std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path,
                                             std::optional<FrameRange> frames,
                                             std::optional<FrameRate> fps, int threads);

}  // namespace afterglaze::cli
