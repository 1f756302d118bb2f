// Video out through ffmpeg, when it is installed: frames travel as raw RGBA through a pipe
// (rgba64le for 16 bits), written at the input's rate with the container's codec. Video is
// read in the tool's own process (video/video_source.h).
#pragma once

#include "cli/frame_io.h"

namespace afterglaze::cli {

std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, const VideoOutput& video,
                                         int depth);

// The ffmpeg to run; throws CliError, saying so plainly, when it is not installed.
std::filesystem::path RequireFfmpegTool(const std::string& tool, const std::string& file,
                                        const std::string& forWhat);

}  // namespace afterglaze::cli
