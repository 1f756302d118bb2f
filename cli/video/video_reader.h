// A video file as the tool reads it: what the stream holds (video_facts.h's VideoFacts), and
// its frames decoded in order at a constant rate, upright, straight into a host frame's world.
// Implemented with FFmpeg's libraries in afterglaze_video.so (video_library.h); this header
// needs nothing of FFmpeg.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "cli/frames/frame_rate.h"
#include "cli/frames/frame_sequence.h"
#include "cli/video/video_description.h"
#include "hostapi/pf_effect_api.h"

namespace afterglaze::cli {

struct VideoRequest {
    std::string path;
    std::optional<FrameRange> frames;         // to be rendered, counted from 0 at `fps`
    std::optional<FrameRate> fps;             // replaces the video's own rate
    int threads = 0;                          // decoding threads; 0: as many as the codec likes
    const std::atomic<bool>* stop = nullptr;  // set by a signal: reading ends as a failure
};

struct VideoFacts {
    int width = 0;  // of the upright frames, after the display rotation
    int height = 0;
    FrameRate rate;            // the rate at which frames are read
    int frames = 0;            // the clip's frames at that rate, all of them readable
    int nativeDepth = 8;       // 16 for more than 8 bits per component
    VideoColour colour;        // as tagged, or as players assume where untagged
    SampleAspect aspect;       // of the upright frames; 1:1 when the file says nothing
    bool aspectKnown = false;  // whether the file gives a sample aspect at all
    std::string audioCodec;    // FFmpeg's name of the first audio stream's codec; empty: none
};

class VideoReader {
  public:
    virtual ~VideoReader() = default;
    virtual const VideoFacts& Facts() const = 0;
    // Frame `number` (at Facts().rate, from 0) into `world`, which is Facts().width x height
    // at 8 or 16 bits. Numbers rise from call to call; frames between are decoded and dropped.
    // Throws CliError, in one line naming the file, when the stream cannot deliver it.
    virtual void Read(int number, PF_EffectWorld& world) = 0;
};

}  // namespace afterglaze::cli
