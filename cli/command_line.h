// What the user asked for: one of the tool's commands with its options, parsed and checked.
// Every mistake becomes a UsageError whose one line names the option and the problem. The
// commands and their options are declared once, in command_line.cpp, with CLI11: its --help
// comes from the same declarations.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/accumulation_curve.h"
#include "cli/frames/frame_rate.h"
#include "cli/frames/frame_sequence.h"
#include "validator/validation_options.h"

namespace afterglaze::cli {

struct RenderOptions {
    std::string input;
    std::string output;
    // Popup choices as typed; the loaded module's definitions say which names there are.
    // Unset: the module's default.
    std::optional<std::string> transfer;
    AccumulationCurve accumulation;
    std::optional<std::string> clearTo;
    std::optional<FrameRange> frames;
    // A part of the whole shot (render_chunk.h): time and keyframes count from the shot's
    // first frame, and the trail is built over `preroll` frames before it (unset: as many as
    // the trail needs), which are rendered but not written.
    std::optional<FrameRange> chunk;
    std::optional<int> preroll;
    std::optional<int> depth;  // 8 or 16; by default the first input frame's
    // A video input is read at this rate, and a video output written at it; by default the
    // input video's, else 24.
    std::optional<FrameRate> fps;
    std::optional<std::string> codec;  // of a video output; by default the container's
    std::optional<int> quality;        // on the codec's own scale
    std::string compression;           // of a still output; empty for the format's default
    bool noAlpha = false;              // composite the output over black, write no alpha
    bool exrFloat = false;             // OpenEXR output as 32-bit float, not half
    bool noAudio = false;
    bool allowGaps = false;
    bool quiet = false;
    std::string module;  // empty: the module beside the tool
    int threads = 0;     // 0: one per core
    // Called after each frame is written, with the number written so far, one call at a time:
    // for a caller that watches the render, such as a benchmark.
    std::function<void(int written)> afterFrame;
};

struct DemoOptions {
    std::string outputDir = "out/demo";
    int width = 320;
    int height = 180;
    int length = 48;  // frames
    bool quiet = false;
    std::string module;
    int threads = 0;  // 0: one per core
};

struct InfoOptions {
    std::string module;
};

struct HelpRequest {
    std::string text;
};

// --version, with any command: the tool's version and the effect version of the module the
// command would load.
struct VersionRequest {
    std::string module;  // empty: the module beside the tool
};

// afterglaze validate: the validator's own arguments (validator/validate_arguments.h), with a
// random seed when none is given.
using ValidateOptions = validator::ValidationOptions;

using Command = std::variant<RenderOptions, DemoOptions, InfoOptions, ValidateOptions, HelpRequest,
                             VersionRequest>;

inline constexpr int kMaxThreads = 256;  // for --threads

// args excludes the program name.
Command ParseCommandLine(const std::vector<std::string>& args);

}  // namespace afterglaze::cli
