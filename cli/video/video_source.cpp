/*
 * Presents the video library's reader as a source of frames for the render. Indices count from 0
 * within the chosen range, and adding the range's first frame gives the number in the clip that
 * the reader expects. Facts about the clip come from the reader, and Read works strictly in
 * sequence.
 */
#include "cli/video/video_source.h"

#include "cli/cli_error.h"
#include "cli/interrupts.h"
#include "cli/video/video_loader.h"

namespace afterglaze::cli {
namespace {

class VideoSource : public FrameSource {
  public:
    VideoSource(std::unique_ptr<VideoReader> reader, const std::string& path,
                std::optional<FrameRange> frames)
        : reader_(std::move(reader)), facts_(reader_->Facts()), path_(path) {
        first_ = frames ? frames->first : 0;
        // Both ends of the range belong to it: 10-19 gives 10 frames, with index 0 being frame 10.
        count_ = frames ? frames->last - frames->first + 1 : facts_.frames;
        // Square samples leave the metadata at its default, whether the file states them or not;
        // an aspect of 4:3 is stored as about 1.333.
        if (facts_.aspectKnown && !(facts_.aspect == SampleAspect{})) {
            metadata_.pixelAspect = float(double(facts_.aspect.num) / facts_.aspect.den);
        }
    }

    int Count() const override { return count_; }
    int NumberAt(int index) const override { return first_ + index; }
    std::string NameAt(int index) const override {
        return path_ + " frame " + std::to_string(NumberAt(index));
    }
    int NativeDepth() const override { return facts_.nativeDepth; }
    // Widened before multiplying, since width times height could overflow an int.
    int64_t LargestFramePixels() const override { return int64_t{facts_.width} * facts_.height; }
    std::optional<FrameRate> Rate() const override { return facts_.rate; }
    std::vector<std::filesystem::path> Files() const override { return {path_}; }
    std::optional<AudioTrack> Audio() const override {
        if (facts_.audioCodec.empty()) return std::nullopt;
        const FrameRate& rate = facts_.rate;
        // Start and length of the chosen frames as exact fractions of a second: at 30000/1001 fps,
        // a first frame of 50 starts at 50050/30000 s, about 1.668 s.
        return AudioTrack{path_, facts_.audioCodec, Seconds{first_ * rate.den, rate.num},
                          Seconds{count_ * rate.den, rate.num}};
    }
    StillMetadata Metadata() const override { return metadata_; }
    VideoColour Colour() const override { return facts_.colour; }
    SampleAspect Aspect() const override { return facts_.aspect; }

    void Read(int index, HostFrame& frame, int depth, int /*lane*/) override {
        // The reader only moves forward, so a repeated or skipped index is refused here.
        if (index != next_) throw CliError(path_ + ": frames must be read in order");
        // The name, for a message about the frame's size, in memory kept from frame to frame.
        name_.assign(path_).append(" frame ").append(std::to_string(NumberAt(index)));
        frame.Reshape(name_, facts_.width, facts_.height, depth);
        reader_->Read(NumberAt(index), frame.world());
        // Advances only after a successful read; a failed one leaves the expected index as it was.
        ++next_;
    }

  private:
    std::unique_ptr<VideoReader> reader_;
    // Refers to the facts inside the reader, so reader_ must be declared first: it is then
    // initialised before this reference and outlives it.
    const VideoFacts& facts_;
    std::string path_;
    std::string name_;
    StillMetadata metadata_;
    int first_ = 0;
    int count_ = 0;
    int next_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path,
                                             std::optional<FrameRange> frames,
                                             std::optional<FrameRate> fps, int threads) {
    // The request carries the flag's address, not its value, so that an interrupt arriving later
    // can still stop the reading.
    VideoRequest request{path, frames, fps, threads, &InterruptFlag()};
    auto reader = Video().openSource(request);
    return std::make_unique<VideoSource>(std::move(reader), path, frames);
}

}  // namespace afterglaze::cli
