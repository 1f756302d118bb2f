// What the tool learns of a video before decoding a frame: its video stream's facts
// (video_reader.h), the orientation filters that make its frames upright, and how many frames
// the demuxer delivers, found by reading every packet of the stream without decoding it, so
// that the count is exact before the render starts and a file cut short is refused up front.
#pragma once

#include <memory>
#include <string>

#include "cli/video/video_reader.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace afterglaze::cli {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;

// The file opened and its streams probed; reading returns AVERROR_EXIT once *stop is set.
FormatContext OpenFormat(const std::string& path, const std::atomic<bool>* stop);

// FFmpeg's description of an error code, for the end of a message.
std::string ErrorText(int code);

struct VideoStream {
    VideoFacts facts;
    int index = 0;             // of the video stream in the file
    std::string orientation;   // filters that turn the frames upright; empty: none
    bool alphaBeside = false;  // VP9 in WebM that keeps its alpha beside the picture
    int64_t firstPts = 0;      // of the first frame shown, in the stream's time base
    int64_t endPts = 0;        // the end of the last frame shown
    int64_t shownFrames = 0;   // the frames the decoder must deliver
    int64_t frameTime = 1;     // a frame's duration where packets give none
    int declaredFrames = 0;    // at the read rate, as the container declares them
};

// Probes, scans and checks the video of request.path: a file whose readable frames fall short
// of what it declares fails here, unless request.frames stays within the readable part.
VideoStream ScanVideoStream(const VideoRequest& request);

// The one line that says frames are missing: `readable` of `declared` at the read rate.
std::string ShortfallMessage(const std::string& path, int readable, int declared,
                             const std::string& why);

}  // namespace afterglaze::cli
