#include "cli/png_frames.h"

#include "cli/atomic_write.h"
#include "cli/cli_error.h"
#include "cli/png_io.h"

namespace afterglaze::cli {
namespace {

class PngSource : public FrameSource {
  public:
    PngSource(const SequenceName& pattern, std::vector<int> numbers)
        : pattern_(pattern), numbers_(std::move(numbers)) {
        // Missing, unreadable and mislabelled files are found before any output is written.
        for (size_t i = 0; i < numbers_.size(); ++i) {
            const PngHeader header = ReadPngHeader(pattern_.PathFor(numbers_[i]));
            if (i == 0) depth_ = header.depth;
        }
    }

    int Count() const override { return int(numbers_.size()); }
    int NumberAt(int index) const override { return numbers_[index]; }
    std::string NameAt(int index) const override {
        return pattern_.PathFor(numbers_[index]).string();
    }
    Image Read(int index) override { return ReadPng(pattern_.PathFor(numbers_[index])); }
    int NativeDepth() const override { return depth_; }
    std::vector<std::filesystem::path> Files() const override {
        std::vector<std::filesystem::path> files;
        for (int number : numbers_) files.push_back(pattern_.PathFor(number));
        return files;
    }

  private:
    SequenceName pattern_;
    std::vector<int> numbers_;
    int depth_ = 8;
};

class PngSink : public FrameSink {
  public:
    explicit PngSink(const SequenceName& pattern) : pattern_(pattern) {}

    void Write(int number, const Image& image) override {
        const std::filesystem::path path = pattern_.PathFor(number);
        WriteFileAtomically(path, [&](std::FILE* file) { WritePng(image, file, path.string()); });
        written_.push_back(path);
    }
    void Finish() override {}
    void Abandon() noexcept override {
        for (const auto& path : written_) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        written_.clear();
    }
    std::vector<std::filesystem::path> FilesFor(const std::vector<int>& numbers) const override {
        std::vector<std::filesystem::path> files;
        for (int number : numbers) files.push_back(pattern_.PathFor(number));
        return files;
    }

  private:
    SequenceName pattern_;
    std::vector<std::filesystem::path> written_;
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
