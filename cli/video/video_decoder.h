// The video reader of afterglaze_video.so: demuxing and decoding with the codec's own threads,
// libavfilter's fps filter for the constant rate and the filters that turn frames upright, and
// libswscale, threaded, for the conversion to the host's pixels with the stream's colour
// description.
#pragma once

#include <memory>

#include "cli/video/video_reader.h"

namespace afterglaze::cli {

// Scans and checks the video (video_stream.h); decoding starts with the first Read.
std::unique_ptr<VideoReader> OpenVideoReader(const VideoRequest& request);

}  // namespace afterglaze::cli
