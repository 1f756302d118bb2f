// Where the frames of a render come from and where they go: still image sequences and single
// files, or video through FFmpeg's libraries (video/), chosen by the name's extension.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/frames/frame_rate.h"
#include "cli/frames/frame_sequence.h"
#include "cli/frames/host_frame.h"
#include "cli/stills/still_write_options.h"
#include "cli/video/video_codecs.h"
#include "cli/video/video_description.h"

namespace afterglaze::cli {

// A time in seconds as a ratio, exactly as frame counts at a rational rate give it.
struct Seconds {
    int64_t num = 0;
    int64_t den = 1;
};

// A video input's audio, to be carried into a video output as it is.
struct AudioTrack {
    std::filesystem::path file;
    std::string codec;  // as libavcodec names it
    Seconds start;      // of the first rendered frame
    Seconds duration;   // of the rendered frames
};

// How a video output is written; unused for image outputs.
struct VideoOutput {
    FrameRate rate;
    VideoEncoding encoding;
    std::optional<AudioTrack> audio;
    VideoColour colour;         // the input's, converted and tagged as it was
    SampleAspect sampleAspect;  // the input's
    int threads = 0;            // the encoder's; 0: as many as it likes
};

class FrameSource {
  public:
    virtual ~FrameSource() = default;
    virtual int Count() const = 0;
    // The frame number, which also numbers the output frame.
    virtual int NumberAt(int index) const = 0;
    // How messages name the frame.
    virtual std::string NameAt(int index) const = 0;
    // Frame `index` into frame at depth bits per channel, the frame reshaped to its size.
    // Unless ReadsInAnyOrder, frames are read in order, index 0, then 1, and so on. Frames of
    // one `lane` (frame_pipeline.h) are read one at a time.
    virtual void Read(int index, HostFrame& frame, int depth, int lane) = 0;
    // True when frames can be read in any order, from several threads at once.
    virtual bool ReadsInAnyOrder() const { return false; }
    // Bits per channel of the first frame as stored.
    virtual int NativeDepth() const = 0;
    // Width times height of the largest frame, as known before any is read.
    virtual int64_t LargestFramePixels() const = 0;
    // What a lane's reader holds beside the frame, for the ring's budget: by default about a
    // frame at `depth`.
    virtual int64_t LaneBytes(int depth) const {
        return LargestFramePixels() * (depth == 16 ? 8 : 4);
    }
    virtual std::optional<FrameRate> Rate() const { return std::nullopt; }
    virtual std::optional<AudioTrack> Audio() const { return std::nullopt; }
    // The files read, for the check that no output overwrites them.
    virtual std::vector<std::filesystem::path> Files() const = 0;
    // The first frame's pixel aspect and resolution, for the output to keep.
    virtual StillMetadata Metadata() const { return {}; }
    // A video's colour description and sample aspect, as its frames were decoded with them;
    // for stills, what an image sequence is taken to be (BT.709 matrix, sRGB).
    virtual VideoColour Colour() const { return {1, 1, 1, 13}; }
    virtual SampleAspect Aspect() const { return {}; }
    // After frame `index` was read, what reading it found worth telling; asked in order.
    virtual std::vector<std::string> WarningsAt(int /*index*/) { return {}; }
};

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // Each frame is complete on disk under its final name when Write returns (a video when
    // Finish returns). Unless WritesInAnyOrder, frames come in order, one at a time; frames of
    // one `lane` (frame_pipeline.h) always come one at a time.
    virtual void Write(int number, const HostFrame& frame, int lane) = 0;
    // True when frames can be written in any order, from several threads at once.
    virtual bool WritesInAnyOrder() const { return false; }
    // What a lane's writer holds beside frames of so many pixels at `depth`, for the ring's
    // budget: by default about a frame.
    virtual int64_t LaneBytes(int64_t framePixels, int depth) const {
        return framePixels * (depth == 16 ? 8 : 4);
    }
    virtual void Finish() = 0;
    // After a failure or a stop: removes what this run has written. Not while a Write runs.
    virtual void Abandon() noexcept = 0;
    // The files this run has completed under their final names so far.
    virtual std::vector<std::filesystem::path> WrittenFiles() const = 0;
    // The files that frames with these numbers would be written to.
    virtual std::vector<std::filesystem::path> FilesFor(const std::vector<int>& numbers) const = 0;
};

// Opens the input; for a still sequence every frame's header is checked before anything else.
// A video is probed and counted here, and decoded from the first Read, at the depth each Read
// asks for, at `fps` (by default its own rate), with up to `threads` decoding threads (0: one
// per core).
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& input,
                                             std::optional<FrameRange> frames, bool allowGaps,
                                             std::optional<FrameRate> fps = std::nullopt,
                                             int threads = 0);

// Throws UsageError when a single file is asked to hold several frames, and for a
// compression the still format does not know.
std::unique_ptr<FrameSink> OpenFrameSink(const std::string& output, int frameCount,
                                         const VideoOutput& video, int depth,
                                         const StillWriteOptions& still = {});

}  // namespace afterglaze::cli
