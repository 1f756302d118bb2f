// Video in and out through ffmpeg, when it is installed: frames travel as raw RGBA through a
// pipe (rgba64le for 16 bits), so no codec code lives in this tool.
#pragma once

#include "cli/frame_io.h"

namespace afterglaze::cli {

// Frames of a video are numbered from 1, as ffmpeg numbers them.
std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path,
                                             std::optional<FrameRange> frames, int depth);
std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, double frameRate, int depth);

// The ffmpeg (or ffprobe) to run; throws CliError, saying so plainly, when it is not installed.
std::filesystem::path RequireFfmpegTool(const std::string& tool, const std::string& file,
                                        const std::string& forWhat);

}  // namespace afterglaze::cli
