#include "cli/command_line.h"

#include <regex>
#include <utility>

#include "cli/cli_error.h"
#include "cli/video/video_codecs.h"

namespace afterglaze::cli {
namespace {

// Walks the arguments of one command: options as "--name VALUE" or "--name=VALUE", and the
// positional arguments between them.
class ArgumentReader {
  public:
    ArgumentReader(std::string command, const std::vector<std::string>& args, size_t start)
        : command_(std::move(command)), args_(args), next_(start) {}

    bool Done() const { return next_ >= args_.size(); }

    // The next argument; splits "--name=VALUE" and keeps VALUE for Value().
    std::string Next() {
        std::string arg = args_[next_++];
        inlineValue_.reset();
        if (arg.starts_with("--")) {
            size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                inlineValue_ = arg.substr(equals + 1);
                arg.resize(equals);
            }
        }
        current_ = arg;
        return arg;
    }

    std::string Value() {
        if (inlineValue_) return *std::exchange(inlineValue_, std::nullopt);
        if (Done()) throw UsageError(current_ + " needs a value");
        return args_[next_++];
    }

    // A flag given a value ("--quiet=yes") is a mistake, not a flag.
    void NoValue() const {
        if (inlineValue_) throw UsageError(current_ + " takes no value");
    }

    [[noreturn]] void Unknown(const std::string& arg) const {
        if (arg.starts_with("-") && arg != "-") {
            throw UsageError("unknown option " + arg + " for " + command_ +
                             "; afterglaze --help lists them");
        }
        throw UsageError("unexpected argument \"" + arg + "\" for " + command_);
    }

  private:
    std::string command_;
    const std::vector<std::string>& args_;
    size_t next_;
    std::string current_;
    std::optional<std::string> inlineValue_;
};

int ParseDepth(const std::string& text) {
    if (text == "8") return 8;
    if (text == "16") return 16;
    throw UsageError("--depth " + text + ": must be 8 or 16");
}

FrameRate ParseFps(const std::string& text) {
    if (const std::optional<FrameRate> rate = ParseFrameRate(text)) return *rate;
    throw UsageError("--fps " + text +
                     ": must be a number of frames per second above 0, such as 25, 29.97 or "
                     "30000/1001");
}

int ParseCount(const std::string& option, const std::string& text, int low, int high) {
    static const std::regex kInteger(R"([0-9]{1,6})");
    if (!std::regex_match(text, kInteger) || std::stoi(text) < low || std::stoi(text) > high) {
        throw UsageError(option + " " + text + ": must be a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high));
    }
    return std::stoi(text);
}

int ParsePreroll(const std::string& text) {
    static const std::regex kInteger(R"([0-9]{1,9})");
    if (!std::regex_match(text, kInteger)) {
        throw UsageError("--preroll " + text + ": must be a number of frames or auto");
    }
    return std::stoi(text);
}

void ParseSize(const std::string& text, DemoOptions& options) {
    std::smatch match;
    static const std::regex kSize(R"(([0-9]{1,5})x([0-9]{1,5}))");
    if (!std::regex_match(text, match, kSize)) {
        throw UsageError("--size " + text + ": expected WIDTHxHEIGHT, for example 320x180");
    }
    options.width = ParseCount("--size width", match[1].str(), 16, 4096);
    options.height = ParseCount("--size height", match[2].str(), 16, 4096);
}

RenderOptions ParseRender(ArgumentReader& reader) {
    RenderOptions options;
    std::vector<std::string> positional;
    bool haveOutput = false;
    bool havePreroll = false;
    while (!reader.Done()) {
        const std::string arg = reader.Next();
        if (arg == "-o" || arg == "--output") {
            options.output = reader.Value();
            haveOutput = true;
        } else if (arg == "--transfer") {
            options.transfer = reader.Value();
        } else if (arg == "--accumulation") {
            options.accumulation = AccumulationCurve::Parse(reader.Value());
        } else if (arg == "--clear-to") {
            options.clearTo = reader.Value();
        } else if (arg == "--frames") {
            options.frames = ParseFrameRange(reader.Value());
        } else if (arg == "--chunk") {
            options.chunk = ParseFrameRange(reader.Value(), "--chunk");
        } else if (arg == "--preroll") {
            const std::string value = reader.Value();
            options.preroll =
                value == "auto" ? std::nullopt : std::optional<int>(ParsePreroll(value));
            havePreroll = true;
        } else if (arg == "--depth") {
            options.depth = ParseDepth(reader.Value());
        } else if (arg == "--fps") {
            options.fps = ParseFps(reader.Value());
        } else if (arg == "--codec") {
            options.codec = reader.Value();
        } else if (arg == "--quality") {
            options.quality = ParseCount("--quality", reader.Value(), 0, 100);
        } else if (arg == "--no-alpha") {
            reader.NoValue();
            options.noAlpha = true;
        } else if (arg == "--no-audio") {
            reader.NoValue();
            options.noAudio = true;
        } else if (arg == "--module") {
            options.module = reader.Value();
        } else if (arg == "--threads") {
            options.threads = ParseCount("--threads", reader.Value(), 1, kMaxThreads);
        } else if (arg == "--compression") {
            options.compression = reader.Value();
            if (options.compression.empty()) throw UsageError("--compression needs a name");
        } else if (arg == "--exr-float") {
            reader.NoValue();
            options.exrFloat = true;
        } else if (arg == "--allow-gaps") {
            reader.NoValue();
            options.allowGaps = true;
        } else if (arg == "-q" || arg == "--quiet") {
            reader.NoValue();
            options.quiet = true;
        } else if (!arg.starts_with("-") || arg == "-") {
            positional.push_back(arg);
        } else {
            reader.Unknown(arg);
        }
    }
    if (positional.empty()) throw UsageError("render needs an INPUT");
    if (positional.size() > 1) reader.Unknown(positional[1]);
    if (!haveOutput || options.output.empty()) throw UsageError("render needs -o OUTPUT");
    if (options.chunk && options.frames) {
        throw UsageError(
            "--chunk and --frames cannot go together: --chunk renders a part of the "
            "whole shot, --frames a shot of its own");
    }
    if (havePreroll && !options.chunk) throw UsageError("--preroll needs --chunk");
    options.input = positional[0];
    return options;
}

DemoOptions ParseDemo(ArgumentReader& reader) {
    DemoOptions options;
    while (!reader.Done()) {
        const std::string arg = reader.Next();
        if (arg == "-o" || arg == "--output") {
            options.outputDir = reader.Value();
            if (options.outputDir.empty()) throw UsageError("-o needs a directory");
        } else if (arg == "--size") {
            ParseSize(reader.Value(), options);
        } else if (arg == "--length") {
            options.length = ParseCount("--length", reader.Value(), 2, 10000);
        } else if (arg == "--module") {
            options.module = reader.Value();
        } else if (arg == "--threads") {
            options.threads = ParseCount("--threads", reader.Value(), 1, kMaxThreads);
        } else if (arg == "-q" || arg == "--quiet") {
            reader.NoValue();
            options.quiet = true;
        } else {
            reader.Unknown(arg);
        }
    }
    return options;
}

InfoOptions ParseInfo(ArgumentReader& reader) {
    InfoOptions options;
    bool haveModule = false;
    while (!reader.Done()) {
        const std::string arg = reader.Next();
        if (!arg.starts_with("-") && !haveModule) {
            options.module = arg;
            haveModule = true;
        } else {
            reader.Unknown(arg);
        }
    }
    return options;
}

// The module named with --module, or as the MODULE of info and validate.
VersionRequest ParseVersion(const std::vector<std::string>& args) {
    VersionRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--module" && i + 1 < args.size()) request.module = args[i + 1];
        if (args[i].starts_with("--module=")) request.module = args[i].substr(9);
    }
    if (request.module.empty() && args.size() > 1 && (args[0] == "info" || args[0] == "validate") &&
        !args[1].starts_with("-")) {
        request.module = args[1];
    }
    return request;
}

}  // namespace

std::string UsageText() {
    return R"(afterglaze: trails from the Afterglaze accumulation-buffer effect, rendered through the
effect module itself.

Usage:
  afterglaze render INPUT -o OUTPUT [options]
  afterglaze demo [-o DIR] [--size WxH] [--length FRAMES] [--threads N] [--module PATH]
                  [--quiet]
  afterglaze info [MODULE]
  afterglaze validate MODULE [--seed N] [--seconds S] [--level 1-3]
  afterglaze --help
  afterglaze --version [--module PATH]

INPUT and OUTPUT are frame sequences (shot.%04d.exr or shot.####.png) or single images, or
videos ()" +
           VideoExtensionList() +
           R"(, through FFmpeg's libraries). Input frames may be of any format
OpenImageIO reads; output frames are .png, .tif, .tiff, .exr, .dpx, .tga or .jpg.

render options:
  -o, --output OUTPUT      where the frames go (required)
  --transfer NAME          how each frame meets the trail: a Transfer choice of the module,
                           as afterglaze info lists it (default: the module's, Blend); case,
                           and spaces or hyphens between words, do not matter
  --accumulation PERCENT   how much of the trail survives each frame, 0 to 100 (default 75),
                           or keyframes FRAME=PERCENT,... such as 0=75,48=95, linear between
                           keys, frames counted from the first rendered frame (from the
                           shot's first with --chunk)
  --clear-to MODE          what the trail starts from: transparent (default) or
                           current-frame, the module's Clear To choices
  --frames FIRST-LAST      render only these frame numbers, the first of them at time 0
  --chunk FIRST-LAST       render a part of the shot for a render farm: time and keyframes
                           count from the shot's first frame, only FIRST to LAST are
                           written, and the trail is built over pre-roll frames before FIRST
  --preroll FRAMES|auto    with --chunk: the frames rendered before FIRST and not written
                           (default auto: as many as the trail needs to forget the frames
                           before them, at most back to the shot's first frame)
  --allow-gaps             render a sequence with missing frame numbers
  --depth 8|16             bits per channel of the render (default: the first frame's)
  --fps RATE               frame rate at which a video input is read and a video output
                           written, such as 25, 29.97 or 30000/1001 (default: the input's,
                           else 24)
  --codec NAME             codec of a video output (default: ProRes 4444 with alpha in .mov,
                           VP9 with alpha in .webm, H.264 in .mp4, .m4v and .mkv): h264,
                           prores4444, prores422hq, vp9, ffv1 or png
  --quality N              the codec's quality: CRF for h264 (0-51, default 18) and vp9
                           (0-63, default 24), quantiser for prores (1-32)
  --no-alpha               composite the output over black and write no alpha, as an output
                           that holds none (H.264, GIF, JPEG) is anyway
  --no-audio               leave out the input video's audio, which is otherwise carried over
                           unchanged when the output container can hold it
  --module PATH            the effect module to load (default: the one beside afterglaze)
  --threads N              threads reading, rendering and writing, and running the host's
                           services within each frame (default: one per core)
  --compression NAME       a still output's compression: fast, balanced or small (PNG),
                           zip, lzw or packbits (TIFF), zip, piz, dwaa and more (EXR), rle
                           (TGA), jpeg:90 (JPEG quality); zip:6 sets a level
  --exr-float              write OpenEXR frames as 32-bit float rather than half float
  -q, --quiet              no progress on stderr

demo writes a built-in clip rendered with every Transfer choice at 8 and 16 bits, a contact
sheet and an index.html into DIR (default out/demo).

info prints what a module tells a host: its PiPL, its registration, its About text and its
parameters (default: the module beside afterglaze).

validate proves a module under host failures, odd hosts and bad input; afterglaze validate
--help tells more.
)";
}

Command ParseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no command given; afterglaze --help lists them");
    const std::string& command = args[0];
    if (command == "-h" || command == "--help" || command == "help") {
        return HelpRequest{UsageText()};
    }
    if (command == "--version") return ParseVersion(args);
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") return HelpRequest{UsageText()};
    }
    for (const std::string& arg : args) {
        if (arg == "--version") return ParseVersion(args);
    }
    ArgumentReader reader(command, args, 1);
    if (command == "render") return ParseRender(reader);
    if (command == "demo") return ParseDemo(reader);
    if (command == "info") return ParseInfo(reader);
    throw UsageError("unknown command \"" + command +
                     "\"; the commands are render, demo, info, validate");
}

}  // namespace afterglaze::cli
