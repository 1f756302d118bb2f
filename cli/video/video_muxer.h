// A video file muxed under a temporary name: the container chosen by the final name, the video
// stream as its encoder describes it, the input's audio beside it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/frames/frame_io.h"
#include "cli/video/audio_copy.h"
#include "cli/video/libav_handles.h"

namespace afterglaze::cli {

class VideoMuxer {
  public:
    // Throws CliError naming `path` when no muxer writes its extension.
    VideoMuxer(const std::filesystem::path& path, const std::filesystem::path& temporary);
    ~VideoMuxer();
    VideoMuxer(const VideoMuxer&) = delete;
    VideoMuxer& operator=(const VideoMuxer&) = delete;

    // Whether the container keeps the codec's headers, which the encoder must then be told.
    bool NeedsGlobalHeader() const;

    // The streams, then the file is created and its header written.
    void Start(const AVCodecContext& encoder, const std::optional<AudioTrack>& audio);
    // A packet of the encoder's, in its time base; audio up to its time goes beside it.
    void WriteVideo(AVPacket& packet);
    // The rest of the audio, the trailer; the file is closed.
    void Finish();

  private:
    [[noreturn]] void Fail(const std::string& what, int error) const;

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    AVFormatContext* format_ = nullptr;
    AVStream* video_ = nullptr;
    AVRational encoderBase_{1, 1};
    std::optional<AudioCopy> audio_;
};

}  // namespace afterglaze::cli
