#include "cli/video_frames.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "cli/atomic_write.h"
#include "cli/child_process.h"
#include "cli/cli_error.h"
#include "cli/image.h"

namespace afterglaze::cli {
namespace {

// "file:" keeps ffmpeg from reading a name as an option or as another protocol ("pipe:").
std::string FileArgument(const std::filesystem::path& path) {
    return "file:" + path.string();
}

const char* RawFormat(int depth) {
    return depth == 16 ? "rgba64le" : "rgba";
}

size_t FrameBytes(int width, int height, int depth) {
    return size_t(width) * height * 4 * (depth == 16 ? 2 : 1);
}

struct VideoFacts {
    int width = 0;
    int height = 0;
    int frames = 0;
    double frameRate = 0;
};

// Reads the first video stream's size, rate and frame count from ffprobe's key=value lines.
VideoFacts ProbeVideo(const std::string& path) {
    if (!std::filesystem::exists(path)) throw CliError(path + ": no such file");
    const auto ffprobe = RequireFfmpegTool("ffprobe", path, "reading video");
    ChildProcess probe(ffprobe,
                       {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                        "stream=width,height,r_frame_rate,nb_read_packets", "-of",
                        "default=noprint_wrappers=1", FileArgument(path)},
                       ChildProcess::Pipe::FromChild);
    std::map<std::string, std::string> fields;
    char line[256];
    while (std::fgets(line, sizeof line, probe.stream())) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t equals = text.find('=');
        if (equals != std::string::npos) fields[text.substr(0, equals)] = text.substr(equals + 1);
    }
    const bool ok = probe.Wait();
    VideoFacts facts;
    try {
        facts.width = std::stoi(fields.at("width"));
        facts.height = std::stoi(fields.at("height"));
        facts.frames = std::stoi(fields.at("nb_read_packets"));
        const std::string rate = fields.at("r_frame_rate");
        const size_t slash = rate.find('/');
        facts.frameRate = std::stod(rate.substr(0, slash)) /
                          (slash == std::string::npos ? 1.0 : std::stod(rate.substr(slash + 1)));
    } catch (const std::exception&) {
        throw CliError(path + ": ffprobe finds no video stream in it" +
                       (ok ? std::string() : " (see its message above)"));
    }
    if (facts.width <= 0 || facts.height <= 0 || facts.frames <= 0) {
        throw CliError(path + ": the video has no frames");
    }
    if (!std::isfinite(facts.frameRate) || facts.frameRate <= 0) facts.frameRate = 24;
    return facts;
}

class VideoSource : public FrameSource {
  public:
    VideoSource(const std::string& path, std::optional<FrameRange> frames, int depth)
        : path_(path), facts_(ProbeVideo(path)), depth_(depth) {
        first_ = frames ? frames->first : 1;
        last_ = frames ? std::min(frames->last, facts_.frames) : facts_.frames;
        if (first_ < 1 || first_ > last_) {
            throw CliError(path + ": the video has frames 1-" + std::to_string(facts_.frames) +
                           ", none within --frames");
        }
        decoder_ = std::make_unique<ChildProcess>(
            RequireFfmpegTool("ffmpeg", path, "reading video"),
            std::vector<std::string>{"-v", "error", "-nostdin", "-i", FileArgument(path), "-map",
                                     "0:v:0", "-f", "rawvideo", "-pix_fmt", RawFormat(depth), "-"},
            ChildProcess::Pipe::FromChild);
    }

    int Count() const override { return last_ - first_ + 1; }
    int NumberAt(int index) const override { return first_ + index; }
    std::string NameAt(int index) const override {
        return path_ + " frame " + std::to_string(NumberAt(index));
    }
    int NativeDepth() const override { return depth_; }
    std::optional<double> FrameRate() const override { return facts_.frameRate; }
    std::vector<std::filesystem::path> Files() const override { return {path_}; }

    void Read(int index, HostFrame& frame, int depth) override {
        bytes_.resize(FrameBytes(facts_.width, facts_.height, depth_));
        // Frames before --frames are decoded and dropped: a video can only be read in order.
        while (next_ <= NumberAt(index)) {
            if (std::fread(bytes_.data(), 1, bytes_.size(), decoder_->stream()) != bytes_.size()) {
                throw CliError(path_ + ": the video ended at frame " + std::to_string(next_ - 1) +
                               " of " + std::to_string(facts_.frames));
            }
            ++next_;
        }
        frame.Reshape(NameAt(index), facts_.width, facts_.height, depth);
        CopyRawRgbaToWorld(bytes_.data(), depth_, frame.world());
    }

  private:
    std::string path_;
    VideoFacts facts_;
    int depth_;
    int first_ = 1;
    int last_ = 1;
    int next_ = 1;
    std::unique_ptr<ChildProcess> decoder_;
    std::vector<unsigned char> bytes_;  // one frame as ffmpeg sends it
};

class VideoSink : public FrameSink {
  public:
    VideoSink(const std::string& path, double frameRate, int depth)
        : path_(path),
          temporary_(TemporaryPathFor(path)),
          ffmpeg_(RequireFfmpegTool("ffmpeg", path, "writing video")),
          frameRate_(frameRate),
          depth_(depth) {}
    ~VideoSink() override { Abandon(); }

    void Write(int, const HostFrame& frame) override {
        if (!encoder_) Start(frame);
        if (frame.width() != width_ || frame.height() != height_) {
            throw CliError(path_.string() + ": a video holds frames of one size; this frame is " +
                           std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                           ", the first was " + std::to_string(width_) + "x" +
                           std::to_string(height_));
        }
        bytes_.resize(FrameBytes(width_, height_, depth_));
        CopyWorldToRawRgba(frame.world(), bytes_.data());
        if (std::fwrite(bytes_.data(), 1, bytes_.size(), encoder_->stream()) != bytes_.size()) {
            throw CliError(path_.string() + ": ffmpeg stopped taking frames (see its message)");
        }
    }

    void Finish() override {
        if (!encoder_) return;
        const bool ok = encoder_->Wait();
        encoder_.reset();
        if (!ok) throw CliError(path_.string() + ": ffmpeg could not write the video");
        std::error_code ec;
        std::filesystem::rename(temporary_, path_, ec);
        if (ec) throw CliError(path_.string() + ": cannot be written: " + ec.message());
        finished_ = true;
    }

    void Abandon() noexcept override {
        encoder_.reset();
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
    void Start(const HostFrame& frame) {
        width_ = frame.width();
        height_ = frame.height();
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.6g", frameRate_);
        encoder_ = std::make_unique<ChildProcess>(
            ffmpeg_,
            std::vector<std::string>{"-v", "error", "-nostdin", "-y", "-f", "rawvideo", "-pix_fmt",
                                     RawFormat(depth_), "-s",
                                     std::to_string(width_) + "x" + std::to_string(height_), "-r",
                                     rate, "-i", "-", FileArgument(temporary_)},
            ChildProcess::Pipe::ToChild);
    }

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::filesystem::path ffmpeg_;
    double frameRate_;
    int depth_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<ChildProcess> encoder_;
    std::vector<unsigned char> bytes_;  // one frame as ffmpeg takes it
    bool finished_ = false;
};

}  // namespace

std::filesystem::path RequireFfmpegTool(const std::string& tool, const std::string& file,
                                        const std::string& forWhat) {
    if (auto found = FindInPath(tool)) return *found;
    throw CliError(file + ": " + forWhat + " needs " + tool +
                   ", which is not installed (not found in PATH); PNG sequences need nothing");
}

std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path,
                                             std::optional<FrameRange> frames, int depth) {
    return std::make_unique<VideoSource>(path, frames, depth);
}

std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, double frameRate, int depth) {
    return std::make_unique<VideoSink>(path, frameRate, depth);
}

}  // namespace afterglaze::cli
