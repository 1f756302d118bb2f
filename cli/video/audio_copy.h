// A video input's audio carried into a video output as it is: the packets of its first audio
// stream that fall within the rendered time, their timestamps moved to start at 0, muxed
// beside the video as it is written.
#pragma once

#include <string>

#include "cli/frames/frame_io.h"
#include "cli/video/libav_handles.h"

namespace afterglaze::cli {

// Whether the container of `output` (by its name) can hold audio of libavcodec's codec name
// unchanged.
bool ContainerHoldsAudio(const std::string& output, const std::string& audioCodec);

class AudioCopy {
  public:
    // Opens the track's file and adds its stream to `output`. Throws CliError naming `path`,
    // the output.
    AudioCopy(const std::string& path, const AudioTrack& track, AVFormatContext& output);

    // Writes the packets that start before `seconds` of the output's time.
    void CopyUntil(double seconds);
    // Writes the rest of the window.
    void CopyAll();

  private:
    std::string path_;
    AVFormatContext& output_;
    InputFormat input_;
    AVStream* in_ = nullptr;
    AVStream* out_ = nullptr;
    int64_t windowStart_ = 0;  // in the input stream's time base
    int64_t windowEnd_ = 0;
    bool ended_ = false;
    Packet packet_;
    bool pending_ = false;  // packet_ holds one read but not yet written
};

}  // namespace afterglaze::cli
