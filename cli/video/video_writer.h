// A video file as the tool writes it: frames of one size, each converted from the host's
// world (frame_converter.h), encoded with the output's codec (video_encoder.h) and muxed with
// the input's audio (video_muxer.h). Implemented with FFmpeg's libraries in afterglaze_video.so
// (video_library.h); this header needs nothing of FFmpeg.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "cli/frames/frame_io.h"
#include "hostapi/pf_effect_api.h"

namespace afterglaze::cli {

struct VideoWriteRequest {
    std::filesystem::path name;  // the output as messages name it; its extension picks the muxer
    std::filesystem::path file;  // where the bytes go (a temporary name beside it)
    VideoOutput video;
    int depth = 8;  // the render's
    int width = 0;
    int height = 0;
};

class VideoWriter {
  public:
    // Closes the file, complete or not; removing it is the caller's.
    virtual ~VideoWriter() = default;
    // The next frame, of the request's size and depth. Throws CliError naming the output.
    virtual void Write(const PF_EffectWorld& world) = 0;
    // Drains the encoder and completes the file.
    virtual void Finish() = 0;
};

// In afterglaze_video.so, reached through its table.
std::unique_ptr<VideoWriter> OpenVideoWriter(const VideoWriteRequest& request);

}  // namespace afterglaze::cli
