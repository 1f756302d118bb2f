#include "cli/video_frames.h"

#include "cli/atomic_write.h"
#include "cli/child_process.h"
#include "cli/cli_error.h"
#include "cli/image.h"
#include "cli/interrupts.h"
#include "cli/replaced_outputs.h"

namespace afterglaze::cli {
namespace {

// "file:" keeps ffmpeg from reading a name as an option or as another protocol ("pipe:").
std::string FileArgument(const std::filesystem::path& path) {
    return "file:" + path.string();
}

// ffmpeg's explanation of a failure, as the end of a message; empty when it said nothing.
std::string Explanation(const ChildProcess& process) {
    const std::string line = process.LastErrorLine();
    return line.empty() ? "" : " (ffmpeg: " + line + ")";
}

const char* RawFormat(int depth, bool alpha) {
    if (alpha) return depth == 16 ? "rgba64le" : "rgba";
    return depth == 16 ? "rgb48le" : "rgb24";
}

size_t FrameBytes(int width, int height, int depth, bool alpha) {
    return size_t(width) * height * (alpha ? 4 : 3) * (depth == 16 ? 2 : 1);
}

class VideoSink : public FrameSink {
  public:
    VideoSink(const std::string& path, const VideoOutput& video, int depth)
        : path_(path),
          temporary_(TemporaryPathFor(path)),
          ffmpeg_(RequireFfmpegTool("ffmpeg", path, "writing video")),
          video_(video),
          depth_(depth) {}
    ~VideoSink() override { Abandon(); }

    void Write(int number, const HostFrame& frame, int /*lane*/) override {
        if (!encoder_) Start(frame);
        if (frame.width() != width_ || frame.height() != height_) {
            throw CliError(path_.string() + ": a video holds frames of one size; this frame is " +
                           std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                           ", the first was " + std::to_string(width_) + "x" +
                           std::to_string(height_));
        }
        rgba_.resize(FrameBytes(width_, height_, depth_, true));
        CopyWorldToRawRgba(frame.world(), rgba_.data());
        const std::vector<unsigned char>* bytes = &rgba_;
        if (!video_.encoding.KeepsAlpha()) {
            if (!video_.encoding.noAlpha) RefuseTransparency(number);
            CompositeOverBlack();
            bytes = &rgb_;
        }
        if (std::fwrite(bytes->data(), 1, bytes->size(), encoder_->stream()) != bytes->size()) {
            ThrowIfInterrupted();
            encoder_->Wait();
            throw CliError(path_.string() + ": ffmpeg stopped taking frames" +
                           Explanation(*encoder_));
        }
    }

    void Finish() override {
        if (!encoder_) return;
        const bool ok = encoder_->Wait();
        const std::string explanation = Explanation(*encoder_);
        encoder_.reset();
        if (!ok)
            throw CliError(path_.string() + ": ffmpeg could not write the video" + explanation);
        ThrowIfInterrupted();  // the last moment at which nothing is under the final name yet
        CommitReplacing(temporary_, path_, &replaced_);
        replaced_.Keep();
        finished_ = true;
    }

    void Abandon() noexcept override {
        encoder_.reset();  // kills ffmpeg, if it still runs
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
    // Samples of rgba_: 8 bits, or 16 bits little-endian.
    uint32_t Sample(size_t index) const {
        return depth_ == 16 ? uint32_t(rgba_[2 * index] | rgba_[2 * index + 1] << 8) : rgba_[index];
    }

    void RefuseTransparency(int number) const {
        const uint32_t opaque = depth_ == 16 ? 65535 : 255;
        for (size_t i = 3; i < size_t(width_) * height_ * 4; i += 4) {
            if (Sample(i) != opaque) {
                throw CliError(path_.string() + ": frame " + std::to_string(number) +
                               " is partly transparent, which " + video_.encoding.CodecName() +
                               " cannot hold; --no-alpha composites the frames over black, "
                               ".mov (ProRes 4444) and .webm (VP9) keep the alpha");
            }
        }
    }

    // rgb_ from rgba_: each colour times its alpha, rounded.
    void CompositeOverBlack() {
        const uint32_t max = depth_ == 16 ? 65535 : 255;
        rgb_.resize(FrameBytes(width_, height_, depth_, false));
        unsigned char* out = rgb_.data();
        for (size_t p = 0; p < size_t(width_) * height_ * 4; p += 4) {
            const uint32_t alpha = Sample(p + 3);
            for (size_t c = 0; c < 3; ++c) {
                const uint32_t value = (Sample(p + c) * alpha + max / 2) / max;
                *out++ = uint8_t(value);
                if (depth_ == 16) *out++ = uint8_t(value >> 8);
            }
        }
    }

    void Start(const HostFrame& frame) {
        width_ = frame.width();
        height_ = frame.height();
        if (video_.encoding.NeedsEvenSize() && (width_ % 2 || height_ % 2)) {
            throw CliError(path_.string() + ": " + video_.encoding.CodecName() +
                           " needs an even width and height, and the frames are " +
                           std::to_string(width_) + "x" + std::to_string(height_) +
                           "; --codec prores4444 in .mov or vp9 in .webm takes any size");
        }
        std::vector<std::string> args = {
            "-v",         "error",
            "-nostdin",   "-y",
            "-f",         "rawvideo",
            "-pix_fmt",   RawFormat(depth_, video_.encoding.KeepsAlpha()),
            "-s",         std::to_string(width_) + "x" + std::to_string(height_),
            "-framerate", video_.rate.Text(),
            "-i",         "-"};
        if (video_.audio) {
            args.insert(args.end(), {"-ss", video_.audio->start, "-t", video_.audio->duration, "-i",
                                     FileArgument(video_.audio->file), "-map", "0:v", "-map",
                                     "1:a:0", "-c:a", "copy"});
        }
        const std::vector<std::string> encoder = video_.encoding.EncoderArgs(depth_);
        args.insert(args.end(), encoder.begin(), encoder.end());
        args.push_back(FileArgument(temporary_));
        encoder_ = std::make_unique<ChildProcess>(ffmpeg_, args, ChildProcess::Pipe::ToChild);
    }

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::filesystem::path ffmpeg_;
    VideoOutput video_;
    int depth_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<ChildProcess> encoder_;
    ReplacedOutputs replaced_{1, path_.native().size()};  // the file an earlier render left
    std::vector<unsigned char> rgba_;                     // one frame from the world
    std::vector<unsigned char> rgb_;  // the same over black, where the codec holds no alpha
    bool finished_ = false;
};

}  // namespace

std::filesystem::path RequireFfmpegTool(const std::string& tool, const std::string& file,
                                        const std::string& forWhat) {
    if (auto found = FindInPath(tool)) return *found;
    throw CliError(file + ": " + forWhat + " needs " + tool +
                   ", which is not installed (not found in PATH); PNG sequences need nothing");
}

std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, const VideoOutput& video,
                                         int depth) {
    return std::make_unique<VideoSink>(path, video, depth);
}

}  // namespace afterglaze::cli
