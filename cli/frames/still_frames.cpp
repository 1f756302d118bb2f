#include "cli/frames/still_frames.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include "cli/cli_error.h"
#include "cli/frames/lane_store.h"
#include "cli/frames/replaced_outputs.h"
#include "cli/frames/still_io.h"
#include "cli/interrupts.h"
#include "cli/stills/still_format.h"

namespace afterglaze::cli {
namespace {

class StillSource : public FrameSource {
  public:
    StillSource(const SequenceName& pattern, std::vector<int> numbers)
        : numbers_(std::move(numbers)) {
        // The names are made once, so that reading a frame makes none.
        for (int number : numbers_) paths_.push_back(pattern.PathFor(number));
        // Missing, unreadable and mislabelled files are found before any output is written.
        for (size_t i = 0; i < paths_.size(); ++i) {
            const StillHeader header = readers_.For(0).ReadHeader(paths_[i]);
            if (i == 0) depth_ = header.depth;
            largestFrame_ = std::max(largestFrame_, int64_t{header.width} * header.height);
            laneBytes_ = std::max(laneBytes_, header.laneBytes);
        }
        metadata_ = ReadStillMetadata(paths_[0]);
    }

    int Count() const override { return int(numbers_.size()); }
    int NumberAt(int index) const override { return numbers_[index]; }
    std::string NameAt(int index) const override { return paths_[index].string(); }
    void Read(int index, HostFrame& frame, int depth, int lane) override {
        StillNotes notes = readers_.For(lane).Read(paths_[index], frame, depth);
        if (!notes.clamped && notes.dropped.empty()) return;
        std::lock_guard lock(mutex_);
        notes_[index] = std::move(notes);
    }
    // Frames are read ahead in any order but asked about in order, so each warning names the
    // first frame it concerns, and is said once.
    std::vector<std::string> WarningsAt(int index) override {
        std::lock_guard lock(mutex_);
        const auto found = notes_.find(index);
        if (found == notes_.end()) return {};
        const StillNotes notes = std::move(found->second);
        notes_.erase(found);
        std::vector<std::string> warnings;
        if (!notes.dropped.empty() && !saidDropped_) {
            saidDropped_ = true;
            warnings.push_back(NameAt(index) +
                               ": only the first subimage's red, green, blue and alpha are "
                               "rendered; not read: " +
                               notes.dropped);
        }
        if (notes.clamped && !saidClamped_) {
            saidClamped_ = true;
            warnings.push_back(NameAt(index) +
                               " holds values outside 0 to 1, which are clamped (the first "
                               "frame that does)");
        }
        return warnings;
    }
    StillMetadata Metadata() const override { return metadata_; }
    bool ReadsInAnyOrder() const override { return true; }
    int NativeDepth() const override { return depth_; }
    int64_t LargestFramePixels() const override { return largestFrame_; }
    int64_t LaneBytes(int /*depth*/) const override { return laneBytes_; }
    std::vector<std::filesystem::path> Files() const override { return paths_; }

  private:
    std::vector<int> numbers_;
    std::vector<std::filesystem::path> paths_;
    int depth_ = 8;
    int64_t largestFrame_ = 0;
    int64_t laneBytes_ = 0;
    StillMetadata metadata_;
    LaneStore<StillReader> readers_;
    std::mutex mutex_;
    std::map<int, StillNotes> notes_;  // of frames read but not yet asked about
    bool saidDropped_ = false;
    bool saidClamped_ = false;
};

class StillSink : public FrameSink {
  public:
    StillSink(const SequenceName& pattern, const StillWriteOptions& options, int count)
        : pattern_(pattern),
          options_(options),
          replaced_(size_t(std::max(count, 0)), LongestName(pattern)) {}

    void Write(int number, const HostFrame& frame, int lane) override {
        NamedWriter& writer = writers_.For(lane);
        pattern_.FormatPath(number, writer.path);
        writer.writer.Write(frame.world(), writer.path, options_, &replaced_);
    }
    bool WritesInAnyOrder() const override { return true; }
    int64_t LaneBytes(int64_t framePixels, int depth) const override {
        return StillWriterBytes(pattern_.text(), options_, framePixels, depth);
    }
    void Finish() override {
        ThrowIfInterrupted();  // the last moment at which the earlier files can be put back
        replaced_.Keep();
    }
    void Abandon() noexcept override { replaced_.Restore(); }
    std::vector<std::filesystem::path> WrittenFiles() const override {
        return replaced_.Committed();
    }
    std::vector<std::filesystem::path> FilesFor(const std::vector<int>& numbers) const override {
        std::vector<std::filesystem::path> files;
        for (int number : numbers) files.push_back(pattern_.PathFor(number));
        return files;
    }

  private:
    // A writer and the memory for the names of the files it writes.
    struct NamedWriter {
        StillWriter writer;
        std::string path;
    };

    // The longest name a frame number gives, a sign and every digit of an int.
    static size_t LongestName(const SequenceName& pattern) {
        return pattern.PathFor(std::numeric_limits<int>::max()).native().size() + 1;
    }

    SequenceName pattern_;
    StillWriteOptions options_;
    LaneStore<NamedWriter> writers_;
    ReplacedOutputs replaced_;  // the frames complete on disk, and what they replaced
};

}  // namespace

std::unique_ptr<FrameSource> OpenStillSource(const SequenceName& pattern,
                                             std::optional<FrameRange> frames, bool allowGaps) {
    if (!pattern.IsSequence()) {
        if (frames) throw UsageError("--frames needs a frame sequence or a video as input");
        // A single file is frame 1, as ffmpeg numbers the first frame of a video.
        return std::make_unique<StillSource>(pattern, std::vector<int>{1});
    }
    return std::make_unique<StillSource>(pattern, FindFrames(pattern, frames, allowGaps));
}

std::unique_ptr<FrameSink> OpenStillSink(const SequenceName& pattern,
                                         const StillWriteOptions& options, int count) {
    const StillFormat* format = StillFormatFor(pattern.text());
    if (!format) throw UsageError(pattern.text() + ": no still format has this extension");
    if (!options.compression.empty()) CheckCompression(*format, options.compression);
    if (options.floatSamples && format->oiioName != "openexr") {
        throw UsageError("--exr-float applies to OpenEXR output (.exr) only");
    }
    return std::make_unique<StillSink>(pattern, options, count);
}

}  // namespace afterglaze::cli
