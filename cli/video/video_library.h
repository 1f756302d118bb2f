// The table through which the tool reaches its video code. FFmpeg's libraries, and all that
// they bring, live in afterglaze_video.so beside the tool, which is loaded the first time a
// video is read or written, so that a render of stills does not pay for binding them.
//
// As with the still-image library (stills/stills_library.h), both sides are built together,
// so the table passes the tool's own types, and CliError crosses it as it does when linked in.
#pragma once

#include <memory>
#include <string>

#include "cli/frames/frame_io.h"
#include "cli/video/video_reader.h"
#include "cli/video/video_writer.h"

namespace afterglaze::cli {

// Raised whenever the table or a type it passes changes.
inline constexpr int kVideoLibraryVersion = 2;

struct VideoLibrary {
    int version;
    // Opens and checks the video, counting its frames; throws CliError.
    std::unique_ptr<VideoReader> (*openSource)(const VideoRequest& request);
    // Opens the output's file and its encoder for frames of the request's size; throws
    // CliError.
    std::unique_ptr<VideoWriter> (*openWriter)(const VideoWriteRequest& request);
    // Whether the container of `output` can hold an audio stream of FFmpeg's codec name as it
    // is.
    bool (*containerHoldsAudio)(const std::string& output, const std::string& audioCodec);
};

}  // namespace afterglaze::cli

// The library's one export.
extern "C" const afterglaze::cli::VideoLibrary* afterglaze_video_library();
