/*
 * Presents PNG files on disk as a source and a sink of frames, one file to a frame. The source
 * settles its list of paths and reads every header when it is built, then decodes a file at each
 * Read. The sink derives each path from the frame number and records the number once the file is
 * written, so that Abandon can delete what was finished. Codec work goes through pools of readers
 * and writers, and the sink's mutex guards only its list of numbers.
 */
#include "cli/png_frames.h"

#include <mutex>

#include "cli/cli_error.h"
#include "cli/reuse_pool.h"
#include "cli/still_io.h"

namespace afterglaze::cli {
namespace {

class PngSource : public FrameSource {
  public:
    PngSource(const SequenceName& pattern, std::vector<int> numbers)
        : numbers_(std::move(numbers)) {
        // The names are made once, so that reading a frame makes none.
        for (int number : numbers_) paths_.push_back(pattern.PathFor(number));
        // Missing, unreadable and mislabelled files are found before any output is written.
        for (size_t i = 0; i < paths_.size(); ++i) {
            const StillHeader header =
                readers_.With([&](StillReader& reader) { return reader.ReadHeader(paths_[i]); });
            // The first file alone sets the native depth: an 8-bit file followed by a 16-bit one
            // gives 8.
            if (i == 0) depth_ = header.depth;
        }
    }

    int Count() const override { return int(numbers_.size()); }
    // The index is a position in the list, not a frame number: with frames 5 and 7, index 1 gives
    // 7. It is not range-checked.
    int NumberAt(int index) const override { return numbers_[index]; }
    std::string NameAt(int index) const override { return paths_[index].string(); }
    void Read(int index, HostFrame& frame, int depth) override {
        readers_.With([&](StillReader& reader) { reader.Read(paths_[index], frame, depth); });
    }
    bool ReadsInAnyOrder() const override { return true; }
    int NativeDepth() const override { return depth_; }
    std::vector<std::filesystem::path> Files() const override { return paths_; }

  private:
    std::vector<int> numbers_;
    std::vector<std::filesystem::path> paths_;
    int depth_ = 8;
    ReusePool<StillReader> readers_;
};

class PngSink : public FrameSink {
  public:
    explicit PngSink(const SequenceName& pattern) : pattern_(pattern) {}

    void Write(int number, const HostFrame& frame) override {
        const std::filesystem::path path = pattern_.PathFor(number);
        writers_.With([&](StillWriter& writer) { writer.Write(frame.world(), path); });
        // Locked only after the file is written, so encoding does not hold up other threads; a
        // write that throws records no number.
        std::lock_guard lock(mutex_);
        written_.push_back(number);
    }
    bool WritesInAnyOrder() const override { return true; }
    void Finish() override {}
    void Abandon() noexcept override {
        std::lock_guard lock(mutex_);
        for (int number : written_) {
            // With an error code, remove reports failure without throwing, so one file that cannot
            // be deleted does not stop the rest.
            std::error_code ignored;
            std::filesystem::remove(pattern_.PathFor(number), ignored);
        }
        written_.clear();
    }
    std::vector<std::filesystem::path> WrittenFiles() const override {
        std::lock_guard lock(mutex_);
        // In order of completion, which may differ from frame order. FilesFor takes no lock, so
        // calling it with the mutex held cannot deadlock.
        return FilesFor(written_);
    }
    std::vector<std::filesystem::path> FilesFor(const std::vector<int>& numbers) const override {
        std::vector<std::filesystem::path> files;
        for (int number : numbers) files.push_back(pattern_.PathFor(number));
        return files;
    }

  private:
    SequenceName pattern_;
    ReusePool<StillWriter> writers_;
    mutable std::mutex mutex_;
    std::vector<int> written_;  // numbers of the frames complete on disk
};

}  // namespace

std::unique_ptr<FrameSource> OpenPngSource(const SequenceName& pattern,
                                           std::optional<FrameRange> frames, bool allowGaps) {
    if (!pattern.IsSequence()) {
        if (frames) throw UsageError("--frames needs a frame sequence or a video as input");
        // A single file is frame 1, as ffmpeg numbers the first frame of a video.
        return std::make_unique<PngSource>(pattern, std::vector<int>{1});
    }
    return std::make_unique<PngSource>(pattern, FindFrames(pattern, frames, allowGaps));
}

std::unique_ptr<FrameSink> OpenPngSink(const SequenceName& pattern) {
    return std::make_unique<PngSink>(pattern);
}

}  // namespace afterglaze::cli
