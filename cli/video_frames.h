// Video in through ffmpeg, when it is installed: frames travel as raw RGBA through a pipe
// (rgba64le for 16 bits). A video is read at a constant frame rate, as ffmpeg's fps filter
// makes one (frames repeated or dropped), counted before the render starts. Video out is
// cli/video/video_sink.h.
#pragma once

#include "cli/frame_io.h"

namespace afterglaze::cli {

// Frames of a video are numbered from 0. `fps` replaces the video's own rate.
std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path,
                                             std::optional<FrameRange> frames, int depth,
                                             std::optional<FrameRate> fps);

// The ffmpeg (or ffprobe) to run; throws CliError, saying so plainly, when it is not installed.
std::filesystem::path RequireFfmpegTool(const std::string& tool, const std::string& file,
                                        const std::string& forWhat);

}  // namespace afterglaze::cli
