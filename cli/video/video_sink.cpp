/*
 * Collects rendered frames into a single video file through the video library's writer. The first
 * Write opens the writer and fixes the frame size, and later ones must match it. Finish completes
 * the temporary file and then puts it under the final name, while Abandon discards it. Without any
 * frame, no writer is opened and Finish does nothing.
 */
#include "cli/video/video_sink.h"

#include <cstdio>

#include "cli/cli_error.h"
#include "cli/frames/atomic_write.h"
#include "cli/frames/replaced_outputs.h"
#include "cli/interrupts.h"
#include "cli/video/video_loader.h"

namespace afterglaze::cli {
namespace {

// The tool's side of a video output: the file's names, the frames' size, interrupts and
// putting the file in place; the video library encodes (video_writer.h).
class VideoSink : public FrameSink {
  public:
    VideoSink(const std::string& path, const VideoOutput& video, int depth)
        : path_(path), temporary_(TemporaryPathFor(path)), video_(video), depth_(depth) {}
    ~VideoSink() override { Abandon(); }

    void Write(int /*number*/, const HostFrame& frame, int /*lane*/) override {
        // Opening waits until now because the encoder needs the frame size, which only the first
        // frame tells.
        if (!writer_) {
            writer_ = Video().openWriter(
                {path_, temporary_, video_, depth_, frame.width(), frame.height()});
            width_ = frame.width();
            height_ = frame.height();
        }
        if (frame.width() != width_ || frame.height() != height_) {
            throw CliError(path_.string() + ": a video holds frames of one size; this frame is " +
                           std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                           ", the first was " + std::to_string(width_) + "x" +
                           std::to_string(height_));
        }
        writer_->Write(frame.world());
    }

    void Finish() override {
        if (!writer_) return;
        writer_->Finish();
        // The writer is destroyed before the commit, so that it no longer holds the file when the
        // name changes.
        writer_.reset();
        ThrowIfInterrupted();  // the last moment at which nothing is under the final name yet
        CommitReplacing(temporary_, path_, &replaced_);
        replaced_.Keep();
        // Reached only if nothing above threw, so WrittenFiles does not list an output that was
        // never put in place.
        finished_ = true;
    }

    // Also run by the destructor, so it must cope with a sink that never opened a file or has
    // already finished: the error_code overload of remove neither throws nor minds a missing file.
    void Abandon() noexcept override {
        writer_.reset();  // closes the file
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }

    std::vector<std::filesystem::path> FilesFor(const std::vector<int>&) const override {
        return {path_};
    }

    std::vector<std::filesystem::path> WrittenFiles() const override {
        if (finished_) return {path_};
        return {};
    }

  private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    // Its initialiser reads path_, so it has to stay declared after it.
    ReplacedOutputs replaced_{1, path_.native().size()};
    VideoOutput video_;
    int depth_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<VideoWriter> writer_;
    bool finished_ = false;
};

}  // namespace

// Each pair of percent signs becomes one, read from the left, and a lone one stays: "a%%b.mp4"
// gives "a%b.mp4", and "%%%" gives "%%".
std::string VideoFileName(const std::string& output) {
    std::string name;
    for (size_t i = 0; i < output.size(); ++i) {
        name += output[i];
        if (output[i] == '%' && i + 1 < output.size() && output[i + 1] == '%') ++i;
    }
    return name;
}

std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, const VideoOutput& video,
                                         int depth) {
    VideoOutput output = video;
    const std::string file = VideoFileName(path);
    // Asked with the collapsed name, the one the file will really have. Audio that does not fit
    // costs a warning rather than the render, and is dropped from the local copy so that the
    // caller's settings stay unchanged.
    if (output.audio && !Video().containerHoldsAudio(file, output.audio->codec)) {
        std::fprintf(stderr,
                     "afterglaze: warning: %s: its %s audio cannot go into %s as it is, and is "
                     "left out (--no-audio says so)\n",
                     output.audio->file.c_str(), output.audio->codec.c_str(),
                     std::filesystem::path(file).extension().c_str());
        output.audio.reset();
    }
    return std::make_unique<VideoSink>(file, output, depth);
}

}  // namespace afterglaze::cli
