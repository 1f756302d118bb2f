/*
 * Reads a video by running ffprobe and ffmpeg as child processes and taking raw RGBA frames from a
 * pipe. The VideoSource constructor probes the file, settles the frame rate and decodes the whole
 * clip once just to count its frames, so a range past the end is refused before any frame is read.
 * The first Read starts a second ffmpeg, and each Read takes exactly one frame's bytes from it.
 * Reads must run in order from index 0, since a pipe cannot go back. Both passes build their
 * arguments in DecodeArgs, which keeps the count and the delivered frames in step.
 */
#include "cli/video_frames.h"

#include <map>

#include "cli/child_process.h"
#include "cli/cli_error.h"
#include "cli/image.h"
#include "cli/interrupts.h"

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

// key=value lines, as ffprobe's default=noprint_wrappers=1 and ffmpeg's -progress write them;
// a later value replaces an earlier one.
std::map<std::string, std::string> ReadKeyValues(std::FILE* stream) {
    std::map<std::string, std::string> fields;
    char line[1024];
    // Runs until the child closes its end of the pipe, so callers can wait for the exit afterwards
    // without the child being stuck on a full pipe.
    while (std::fgets(line, sizeof line, stream)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c"; a line without '=' is
        // skipped.
        const size_t equals = text.find('=');
        if (equals != std::string::npos) fields[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return fields;
}

struct VideoFacts {
    int width = 0;
    int height = 0;
    std::optional<FrameRate> rate;  // none when the file gives no usable rate
    std::string codec;
    bool alphaSideData = false;  // VP9 in WebM keeps alpha beside the picture
    std::string audioCodec;      // empty: no audio
};

// A missing key and an empty value look the same to the caller.
std::string Field(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto found = fields.find(key);
    return found == fields.end() ? "" : found->second;
}

VideoFacts ProbeVideo(const std::string& path) {
    const auto ffprobe = RequireFfmpegTool("ffprobe", path, "reading video");
    auto probe = [&](const char* stream, const char* entries) {
        ChildProcess process(ffprobe,
                             {"-v", "error", "-select_streams", stream, "-show_entries", entries,
                              "-of", "default=noprint_wrappers=1", FileArgument(path)},
                             ChildProcess::Pipe::FromChild);
        auto fields = ReadKeyValues(process.stream());
        // A bad exit is fatal only when no field was printed. A clean exit with no fields passes
        // too, which is how a file without audio ends up with an empty audioCodec.
        if (!process.Wait() && fields.empty()) {
            throw CliError(path + ": ffprobe cannot read it" + Explanation(process));
        }
        return fields;
    };
    const auto video = probe("v:0",
                             "stream=width,height,r_frame_rate,avg_frame_rate,codec_name:"
                             "stream_tags=alpha_mode");
    VideoFacts facts;
    // at() throws for a missing key and stoi for text that is no number; both land in the one
    // handler.
    try {
        facts.width = std::stoi(video.at("width"));
        facts.height = std::stoi(video.at("height"));
    } catch (const std::exception&) {
        throw CliError(path + ": ffprobe finds no video stream in it");
    }
    if (facts.width <= 0 || facts.height <= 0) throw CliError(path + ": the video has no frames");
    // The average rate is only a fallback. If neither parses, rate stays empty and the constructor
    // decides.
    facts.rate = ParseFrameRate(Field(video, "r_frame_rate"));
    if (!facts.rate) facts.rate = ParseFrameRate(Field(video, "avg_frame_rate"));
    facts.codec = Field(video, "codec_name");
    facts.alphaSideData = Field(video, "TAG:alpha_mode") == "1";
    facts.audioCodec = Field(probe("a:0", "stream=codec_name"), "codec_name");
    return facts;
}

// The input options and filters that decode the video at `rate`: the same for counting and
// for decoding, so that both see the same frames.
std::vector<std::string> DecodeArgs(const std::string& path, const VideoFacts& facts,
                                    const FrameRate& rate, const std::string& trim) {
    std::vector<std::string> args = {"-v", "error", "-nostdin"};
    // ffmpeg's own VP9 decoder drops the alpha of a WebM; libvpx keeps it.
    if (facts.codec == "vp9" && facts.alphaSideData)
        args.insert(args.end(), {"-c:v", "libvpx-vp9"});
    // Input options such as the decoder choice must stand before -i. The trim follows the fps
    // filter, so its frame numbers count frames at `rate`, not those stored in the file. With
    // passthrough, ffmpeg neither duplicates nor drops frames after the filter.
    args.insert(args.end(), {"-i", FileArgument(path), "-map", "0:v:0", "-vf",
                             "fps=" + rate.Text() + trim, "-fps_mode", "passthrough"});
    return args;
}

// The number of frames the decoder delivers at `rate`: one decoding pass that keeps nothing.
int CountFrames(const std::filesystem::path& ffmpeg, const std::string& path,
                const VideoFacts& facts, const FrameRate& rate) {
    std::vector<std::string> args = DecodeArgs(path, facts, rate, "");
    // The null muxer discards the pictures while -progress writes its reports to stdout. Each
    // report repeats the "frame" key, so the map ends up with the last total.
    args.insert(args.end(), {"-f", "null", "-progress", "pipe:1", "-nostats", "-"});
    ChildProcess counter(ffmpeg, args, ChildProcess::Pipe::FromChild);
    const auto fields = ReadKeyValues(counter.stream());
    const bool ok = counter.Wait();
    // Comes before the checks below so that an interrupt is not reported as a file that cannot be
    // decoded.
    ThrowIfInterrupted();
    const std::string frames = Field(fields, "frame");
    // ffmpeg closes its last report with progress=end, so any other value means that the count is
    // not final.
    if (!ok || frames.empty() || Field(fields, "progress") != "end") {
        throw CliError(path + ": ffmpeg cannot decode it" + Explanation(counter));
    }
    return std::stoi(frames);
}

// Depths other than 16 are piped as 8 bits. FrameBytes must be given the same depth and alpha, or
// reads lose step with the frame boundaries.
const char* RawFormat(int depth, bool alpha) {
    if (alpha) return depth == 16 ? "rgba64le" : "rgba";
    return depth == 16 ? "rgb48le" : "rgb24";
}

size_t FrameBytes(int width, int height, int depth, bool alpha) {
    // The cast comes first so that the whole product is computed in size_t. For 1920x1080 with
    // alpha this gives 8294400 bytes at 8 bits and 16588800 at 16.
    return size_t(width) * height * (alpha ? 4 : 3) * (depth == 16 ? 2 : 1);
}

// Indexes passed to this class count from the start of the chosen range, while NumberAt and
// messages use the clip's own numbers: with --frames 10-14, index 0 is frame 10.
class VideoSource : public FrameSource {
  public:
    VideoSource(const std::string& path, std::optional<FrameRange> frames, int depth,
                std::optional<FrameRate> fps)
        : path_(path), depth_(depth) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) throw CliError(path + ": no such file");
        ffmpeg_ = RequireFfmpegTool("ffmpeg", path, "reading video");
        facts_ = ProbeVideo(path);
        // The caller's rate wins, then the file's, then FrameRate's default. It has to be settled
        // before counting, since the fps filter makes the count depend on it.
        rate_ = fps ? *fps : facts_.rate.value_or(FrameRate{});
        clipFrames_ = CountFrames(ffmpeg_, path, facts_, rate_);
        if (clipFrames_ == 0) throw CliError(path + ": the video has no frames");
        const std::string clip = "0-" + std::to_string(clipFrames_ - 1);
        // Frames are numbered from 0 and `last` is inclusive: a clip of 100 frames has 0-99, so
        // --frames 90-100 is refused. In the same way 10-14 gives a count of 5.
        if (frames && frames->last >= clipFrames_) {
            throw CliError(path + ": --frames " + std::to_string(frames->first) + "-" +
                           std::to_string(frames->last) + " reaches past the clip, whose frames " +
                           "are " + clip + " at " + rate_.Text() + " fps");
        }
        first_ = frames ? frames->first : 0;
        count_ = frames ? frames->last - frames->first + 1 : clipFrames_;
    }

    int Count() const override { return count_; }
    int NumberAt(int index) const override { return first_ + index; }
    std::string NameAt(int index) const override {
        return path_ + " frame " + std::to_string(NumberAt(index));
    }
    int NativeDepth() const override { return depth_; }
    int64_t LargestFramePixels() const override { return int64_t{facts_.width} * facts_.height; }
    std::optional<FrameRate> Rate() const override { return rate_; }
    std::vector<std::filesystem::path> Files() const override { return {path_}; }
    std::optional<AudioTrack> Audio() const override {
        if (facts_.audioCodec.empty()) return std::nullopt;
        // Start and length are fractions of a second, frames times den over num: at 30000/1001,
        // frame 30 starts at 30030/30000, or 1.001 s.
        return AudioTrack{path_,
                          facts_.audioCodec,
                          {first_ * rate_.den, rate_.num},
                          {count_ * rate_.den, rate_.num}};
    }

    void Read(int index, HostFrame& frame, int depth, int /*lane*/) override {
        if (!decoder_) Start();
        // The pipe carries depth_, fixed at construction; the `depth` argument shapes only the
        // host frame.
        bytes_.resize(FrameBytes(facts_.width, facts_.height, depth_, true));
        if (index != next_) throw CliError(path_ + ": frames must be read in order");
        // fread blocks until the frame is complete, so a short read means the stream ended early.
        // An interrupt is ruled out first, since it can end the decoder too.
        if (std::fread(bytes_.data(), 1, bytes_.size(), decoder_->stream()) != bytes_.size()) {
            ThrowIfInterrupted();
            decoder_->Wait();
            throw CliError(path_ + ": the decoder ended before " + NameAt(index) + " of the " +
                           std::to_string(count_) + " announced" + Explanation(*decoder_));
        }
        ++next_;
        // Runs before the last frame is handed out, so a decoder that fails at the end makes this
        // Read throw.
        if (next_ == count_) CheckEnd();
        frame.Reshape(NameAt(index), facts_.width, facts_.height, depth);
        CopyRawRgbaToWorld(bytes_.data(), depth_, frame.world());
    }

  private:
    // A trim is added only for part of the clip. With first_ 10 and count_ 5 it is
    // start_frame=10:end_frame=15, where the end is exclusive.
    void Start() {
        // Frames before --frames are decoded but never piped.
        const std::string trim = first_ > 0 || count_ < clipFrames_
                                     ? ",trim=start_frame=" + std::to_string(first_) +
                                           ":end_frame=" + std::to_string(first_ + count_)
                                     : "";
        std::vector<std::string> args = DecodeArgs(path_, facts_, rate_, trim);
        args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", RawFormat(depth_, true), "-"});
        decoder_ = std::make_unique<ChildProcess>(ffmpeg_, args, ChildProcess::Pipe::FromChild);
    }

    // After the last announced frame the decoder must end, and end well.
    void CheckEnd() {
        // Blocks until one more byte arrives or the decoder closes the pipe; a single byte already
        // proves a surplus frame.
        const bool more = std::fgetc(decoder_->stream()) != EOF;
        const bool ok = decoder_->Wait();
        ThrowIfInterrupted();
        if (more) {
            throw CliError(path_ + ": the decoder delivers more than the " +
                           std::to_string(count_) + " frames announced; " + NameAt(count_) +
                           " is one too many");
        }
        if (!ok) throw CliError(path_ + ": ffmpeg failed decoding it" + Explanation(*decoder_));
    }

    std::string path_;
    std::filesystem::path ffmpeg_;
    VideoFacts facts_;
    int depth_;
    FrameRate rate_;
    int clipFrames_ = 0;
    int first_ = 0;
    int count_ = 0;
    // The index the next Read must ask for; it reaches count_ once the last frame has been taken.
    int next_ = 0;
    std::unique_ptr<ChildProcess> decoder_;
    std::vector<unsigned char> bytes_;  // one frame as ffmpeg sends it
};

}  // namespace

std::filesystem::path RequireFfmpegTool(const std::string& tool, const std::string& file,
                                        const std::string& forWhat) {
    if (auto found = FindInPath(tool)) return *found;
    throw CliError(file + ": " + forWhat + " needs " + tool +
                   ", which is not installed (not found in PATH); PNG sequences need nothing");
}

// The probing and the counting pass happen inside this call, so it takes about as long as decoding
// the clip once.
std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path,
                                             std::optional<FrameRange> frames, int depth,
                                             std::optional<FrameRate> fps) {
    return std::make_unique<VideoSource>(path, frames, depth, fps);
}

}  // namespace afterglaze::cli
