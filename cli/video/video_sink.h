// Video out through FFmpeg's libraries in the tool's own process: each frame converted from
// the host's world (frame_converter.h), encoded with the output's codec (video_encoder.h) and
// muxed under a temporary name beside the output, with the input's audio (video_muxer.h); the
// file takes its final name when the last frame is in.
#pragma once

#include <memory>
#include <string>

#include "cli/frames/frame_io.h"

namespace afterglaze::cli {

// The frames of one size, at video.rate, in video.encoding's codec; `depth` is the render's.
// `%%` in the name stands for `%`, as in a sequence's.
std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, const VideoOutput& video,
                                         int depth);

// The file a video output name stands for: `%%` read as `%`.
std::string VideoFileName(const std::string& output);

}  // namespace afterglaze::cli
