/*
 * Turns the argument list into one Command value, or throws a UsageError. A ToolArguments object
 * declares the subcommands to CLI11 with callbacks that check each value and write it into member
 * option structs while the line is being parsed. Parse then answers a help or version request
 * first, and otherwise copies out the struct of the command that was used. Checks that span
 * several options, and the random seed, come after parsing, when the whole line has been read.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <random>
#include <regex>
#include <utility>

#include "arguments/help_layout.h"
#include "arguments/parse_arguments.h"
#include "arguments/whole_number.h"
#include "cli/cli_error.h"
#include "cli/video/video_codecs.h"
#include "validator/validate_arguments.h"

namespace afterglaze::cli {
namespace {

const char* const kUnknownOptionHint = "afterglaze --help lists them";

// The text is compared exactly, so a spelling such as "08" is refused although its number would be
// right.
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

// Both bounds are allowed values. `option` is only the label that opens the message: "--length"
// with "1" and the bounds 2 and 10000 gives "--length 1: must be a whole number from 2 to 10000".
int ParseCount(const std::string& option, const std::string& text, int low, int high) {
    int count = 0;
    if (!arguments::ParseWholeNumber(text, count) || count < low || count > high) {
        throw UsageError(option + " " + text + ": must be a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high));
    }
    return count;
}

// "auto" gives the same empty result as leaving the option out, so later code has one case to
// handle for both.
std::optional<int> ParsePreroll(const std::string& text) {
    if (text == "auto") return std::nullopt;
    int frames = 0;
    if (!arguments::ParseWholeNumber(text, frames)) {
        throw UsageError("--preroll " + text + ": must be a number of frames or auto");
    }
    return frames;
}

// The pattern must match the whole text and only settles the shape; the range is ParseCount's
// work. "320x180" gives 320 and 180, "8x180" fits the pattern but is refused as "--size width 8",
// and "100000x180" already fails the pattern because it has six digits.
void ParseSize(const std::string& text, DemoOptions& options) {
    std::smatch match;
    static const std::regex kSize(R"(([0-9]{1,5})x([0-9]{1,5}))");
    if (!std::regex_match(text, match, kSize)) {
        throw UsageError("--size " + text + ": expected WIDTHxHEIGHT, for example 320x180");
    }
    options.width = ParseCount("--size width", match[1].str(), 16, 4096);
    options.height = ParseCount("--size height", match[2].str(), 16, 4096);
}

// An option that takes a value, shown as `value` in --help; `take` checks the text and keeps
// what it means, throwing a UsageError in the option's own words.
CLI::Option* AddValue(CLI::App& command, const std::string& names, const std::string& value,
                      const std::string& description,
                      std::function<void(const std::string&)> take) {
    // CLI11 keeps `take` and runs it during the parse, so whatever it captures by reference must
    // still be alive then.
    return command.add_option_function<std::string>(names, std::move(take), description)
        ->type_name(value);
}

// A flag given a value ("--quiet=yes") is a mistake, not a flag.
CLI::Option* AddFlag(CLI::App& command, const std::string& names, bool& flag,
                     const std::string& description) {
    return command.add_flag(names, flag, description)->disable_flag_override();
}

// The callbacks hold a reference to `options`, which must therefore outlive the parse and not
// move. The returned App belongs to `tool`, so the reference is good as long as `tool` is.
CLI::App& DeclareRender(CLI::App& tool, RenderOptions& options) {
    CLI::App& render = *tool.add_subcommand(
        "render",
        "render renders trails onto the frames of INPUT through the effect module and writes "
        "them to OUTPUT.");
    render.footer(
        "INPUT and OUTPUT are frame sequences (shot.%04d.exr or shot.####.png) or "
        "single images, or videos (" +
        VideoExtensionList() +
        ", through FFmpeg's libraries). Input frames may be of any format OpenImageIO "
        "reads; output frames are .png, .tif, .tiff, .exr, .dpx, .tga or .jpg.");
    // A name without dashes makes this a positional argument. It is mandatory only through
    // required(), which the MODULE of info leaves out.
    AddValue(render, "INPUT", "", "the frames to render", [&options](const std::string& text) {
        options.input = text;
    })->required();
    AddValue(render, "-o,--output", "OUTPUT", "where the frames go",
             [&options](const std::string& text) {
                 // An empty argument still counts as a given one and so satisfies required(); this
                 // check catches it.
                 if (text.empty()) throw UsageError("render needs -o OUTPUT");
                 options.output = text;
             })
        ->required();
    AddValue(render, "--transfer", "NAME",
             "how each frame meets the trail: a Transfer choice of the module, as afterglaze info "
             "lists it (default: the module's, Blend); case, and spaces or hyphens between "
             "words, do not matter",
             [&options](const std::string& text) { options.transfer = text; });
    AddValue(render, "--accumulation", "PERCENT",
             "how much of the trail survives each frame, 0 to 100 (default 75), or keyframes "
             "FRAME=PERCENT,... such as 0=75,48=95, linear between keys, frames counted from the "
             "first rendered frame (from the shot's first with --chunk)",
             [&options](const std::string& text) {
                 options.accumulation = AccumulationCurve::Parse(text);
             });
    AddValue(render, "--clear-to", "MODE",
             "what the trail starts from: transparent (default) or current-frame, the module's "
             "Clear To choices",
             [&options](const std::string& text) { options.clearTo = text; });
    AddValue(render, "--frames", "FIRST-LAST",
             "render only these frame numbers, the first of them at time 0",
             [&options](const std::string& text) { options.frames = ParseFrameRange(text); });
    // The option pointer is kept because --preroll below depends on it.
    CLI::Option* chunk = AddValue(
        render, "--chunk", "FIRST-LAST",
        "render a part of the shot for a render farm: time and keyframes count from the shot's "
        "first frame, only FIRST to LAST are written, and the trail is built over pre-roll "
        "frames before FIRST",
        [&options](const std::string& text) { options.chunk = ParseFrameRange(text, "--chunk"); });
    // needs(chunk) makes CLI11 itself reject --preroll on a line without --chunk, so no later
    // check is needed for that pair.
    AddValue(render, "--preroll", "FRAMES|auto",
             "with --chunk: the frames rendered before FIRST and not written (default auto: as "
             "many as the trail needs to forget the frames before them, at most back to the "
             "shot's first frame)",
             [&options](const std::string& text) { options.preroll = ParsePreroll(text); })
        ->needs(chunk);
    AddFlag(render, "--allow-gaps", options.allowGaps,
            "render a sequence with missing frame numbers");
    AddValue(render, "--depth", "8|16",
             "bits per channel of the render (default: the first frame's)",
             [&options](const std::string& text) { options.depth = ParseDepth(text); });
    AddValue(render, "--fps", "RATE",
             "frame rate at which a video input is read and a video output written, such as 25, "
             "29.97 or 30000/1001 (default: the input's, else 24)",
             [&options](const std::string& text) { options.fps = ParseFps(text); });
    AddValue(render, "--codec", "NAME",
             "codec of a video output (default: ProRes 4444 with alpha in .mov, VP9 with alpha "
             "in .webm, H.264 in .mp4, .m4v and .mkv): h264, prores4444, prores422hq, vp9, ffv1 "
             "or png",
             [&options](const std::string& text) { options.codec = text; });
    AddValue(render, "--quality", "N",
             "the codec's quality: CRF for h264 (0-51, default 18) and vp9 (0-63, default 24), "
             "quantiser for prores (1-32)",
             [&options](const std::string& text) {
                 // The range spans the scales of all the codecs in the help text. It is not
                 // narrowed to one codec here, as --codec may come later on the line or be left
                 // out.
                 options.quality = ParseCount("--quality", text, 0, 100);
             });
    AddFlag(render, "--no-alpha", options.noAlpha,
            "composite the output over black and write no alpha, as an output that holds none "
            "(H.264, GIF, JPEG) is anyway");
    AddFlag(render, "--no-audio", options.noAudio,
            "leave out the input video's audio, which is otherwise carried over unchanged when "
            "the output container can hold it");
    AddValue(render, "--module", "PATH",
             "the effect module to load (default: the one beside afterglaze)",
             [&options](const std::string& text) { options.module = text; });
    AddValue(render, "--threads", "N",
             "threads reading, rendering and writing, and running the host's services within "
             "each frame (default: one per core)",
             [&options](const std::string& text) {
                 // Starting at 1 keeps 0 out of the user's reach, since a stored 0 means that the
                 // option was not given and one thread per core is wanted.
                 options.threads = ParseCount("--threads", text, 1, kMaxThreads);
             });
    AddValue(render, "--compression", "NAME",
             "a still output's compression: fast, balanced or small (PNG), zip, lzw or packbits "
             "(TIFF), zip, piz, dwaa and more (EXR), rle (TGA), jpeg:90 (JPEG quality); zip:6 "
             "sets a level",
             [&options](const std::string& text) {
                 // An empty `compression` stands for the format's default, so an empty argument is
                 // refused rather than taken for that default.
                 if (text.empty()) throw UsageError("--compression needs a name");
                 options.compression = text;
             });
    AddFlag(render, "--exr-float", options.exrFloat,
            "write OpenEXR frames as 32-bit float rather than half float");
    AddFlag(render, "-q,--quiet", options.quiet, "no progress on stderr");
    return render;
}

// The defaults named in these help texts are plain words; the values in force are the initial ones
// of DemoOptions, so the two have to be changed together.
CLI::App& DeclareDemo(CLI::App& tool, DemoOptions& options) {
    CLI::App& demo = *tool.add_subcommand(
        "demo",
        "demo writes a built-in clip rendered with every Transfer choice at 8 and 16 bits, a "
        "contact sheet and an index.html into DIR.");
    AddValue(demo, "-o,--output", "DIR", "the folder to write into (default out/demo)",
             [&options](const std::string& text) {
                 if (text.empty()) throw UsageError("-o needs a directory");
                 options.outputDir = text;
             });
    // One option fills two fields, so the whole struct is passed on instead of a single value
    // being assigned here.
    AddValue(demo, "--size", "WxH", "the clip's width and height (default 320x180)",
             [&options](const std::string& text) { ParseSize(text, options); });
    AddValue(demo, "--length", "FRAMES", "the clip's length (default 48)",
             [&options](const std::string& text) {
                 options.length = ParseCount("--length", text, 2, 10000);
             });
    AddValue(demo, "--threads", "N",
             "how many Transfer choices render side by side (default: one per core, at most 10)",
             [&options](const std::string& text) {
                 options.threads = ParseCount("--threads", text, 1, kMaxThreads);
             });
    AddValue(demo, "--module", "PATH",
             "the effect module to load (default: the one beside afterglaze)",
             [&options](const std::string& text) { options.module = text; });
    AddFlag(demo, "-q,--quiet", options.quiet, "no progress on stderr");
    return demo;
}

CLI::App& DeclareInfo(CLI::App& tool, InfoOptions& options) {
    CLI::App& info = *tool.add_subcommand(
        "info",
        "info prints what a module tells a host: its PiPL, its registration, its About text and "
        "its parameters.");
    // Without required(), a bare "afterglaze info" parses and leaves `module` empty.
    AddValue(info, "MODULE", "", "the module to describe (default: the one beside afterglaze)",
             [&options](const std::string& text) { options.module = text; });
    return info;
}

// Every command of the tool as CLI11 declares it, and what parsing them fills in.
class ToolArguments {
  public:
    // CLI11 ends up holding references to the members of this object, so it must be parsed where
    // it was built and not copied or moved first.
    ToolArguments() {
        // CLI11 hands settings such as the formatter down to a subcommand at the moment it is
        // added, so the style is set before any command is declared.
        arguments::UseHouseStyle(tool_);
        // A file named like a command is still an INPUT or MODULE.
        tool_.require_subcommand(0, 1);
        // The tool's own flag must go in first: the --module declared next is tied to it through
        // versionFlags_.front().
        versionFlags_.push_back(
            AddFlag(tool_, "--version", unused_,
                    "print the tool's version and the effect version of the module a command would "
                    "load; also after any command"));
        AddValue(tool_, "--module", "PATH",
                 "with --version: the module to ask (default: the one beside afterglaze)",
                 [](const std::string&) {})  // read as typed, by VersionModule
            ->needs(versionFlags_.front());
        // The order here is the order in which Mistake lists the commands. "validate" has to stay
        // last, because the next statement declares its arguments through commands_.back().
        commands_ = {&DeclareRender(tool_, render_), &DeclareDemo(tool_, demo_),
                     &DeclareInfo(tool_, info_), tool_.add_subcommand("validate")};
        validator::DeclareValidateArguments(*commands_.back(), validate_);
        // "help" is added after this loop and kept out of commands_, so it gets no --version flag
        // of its own and Chosen does not return it.
        for (CLI::App* command : commands_) {
            command->group("Commands");
            // Listed once, with the tool's options.
            versionFlags_.push_back(AddFlag(*command, "--version", unused_, "")->group(""));
        }
        // "afterglaze help": the same as --help.
        helpCommand_ = tool_.add_subcommand("help")->group("")->allow_extras();
    }

    // Three kinds of failure can leave the parse: CLI11's own errors, UsageErrors thrown by the
    // callbacks above, and the validator's errors. Each handler first asks HelpOrVersion, and only
    // then lets the failure out as a UsageError, so callers have one type to catch. A parse that
    // succeeds asks the same question before a command is picked.
    Command Parse(const std::vector<std::string>& args) {
        try {
            arguments::Parse(tool_, args);
        } catch (const CLI::ParseError& error) {
            if (std::optional<Command> asked = HelpOrVersion()) return *asked;
            throw UsageError(Mistake(error, args));
        } catch (const UsageError&) {
            if (std::optional<Command> asked = HelpOrVersion()) return *asked;
            throw;
        } catch (const validator::ValidateUsageError& error) {
            if (std::optional<Command> asked = HelpOrVersion()) return *asked;
            throw UsageError(error.what());
        }
        if (std::optional<Command> asked = HelpOrVersion()) return *asked;
        // This test must come before the one for a missing command: Chosen does not know "help"
        // and gives null for it.
        if (helpCommand_->parsed()) return HelpRequest{FullHelp()};
        const CLI::App* command = Chosen();
        // A line with no command gets this far because the parser is told to accept zero
        // subcommands, which a bare --version needs.
        if (command == nullptr) throw UsageError("no command given; afterglaze --help lists them");
        if (command->get_name() == "render") return CheckedRender();
        if (command->get_name() == "demo") return demo_;
        if (command->get_name() == "info") return info_;
        // Whatever is left is taken to be "validate", so a command added to commands_ needs its
        // own test above this line.
        return WithSeed(*command);
    }

  private:
    // At most one command can have been parsed, so the first hit is the only one. The result is
    // null when no command was named, and callers have to check for that.
    const CLI::App* Chosen() const {
        for (const CLI::App* command : commands_) {
            if (command->parsed()) return command;
        }
        return nullptr;
    }

    // The All mode writes out the subcommands with their options too, where help() on a single
    // command covers just that command.
    std::string FullHelp() const {
        return tool_.get_formatter()->make_help(&tool_, tool_.get_name(), CLI::AppFormatMode::All);
    }

    // --help wins over anything else on the line, then --version: a mistake beside either is
    // no mistake.
    std::optional<Command> HelpOrVersion() const {
        // Help asked of the tool or of "help" shows everything; asked of one command, it shows
        // that command's text, with the tool's name put in front, as in "afterglaze render".
        if (const CLI::App* asked = arguments::HelpAskedOf(tool_)) {
            const bool whole = asked == &tool_ || asked == helpCommand_;
            return HelpRequest{whole ? FullHelp() : asked->help(tool_.get_name())};
        }
        // The flags cover both places where --version may stand, before a command and after it,
        // and a count above 0 on one of them is enough.
        for (const CLI::Option* flag : versionFlags_) {
            if (flag->count() > 0) return VersionRequest{VersionModule()};
        }
        return std::nullopt;
    }

    // The module named with --module, or as the MODULE of info and validate: as typed, since a
    // mistake elsewhere may have stopped the parse before the values were taken.
    std::string VersionModule() const {
        // The tool is searched before the command, so a --module typed ahead of the command wins
        // over the command's own. In "afterglaze info some.plugin --version" the tool's option has
        // no count, info has no --module, and its MODULE supplies "some.plugin". With no command,
        // Chosen gives null and that round finds nothing.
        for (const CLI::App* command : {&tool_, Chosen()}) {
            for (const char* name : {"--module", "MODULE"}) {
                const CLI::Option* option = command ? command->get_option_no_throw(name) : nullptr;
                // results() holds the raw text, and back() takes the last one if the option was
                // repeated.
                if (option != nullptr && option->count() > 0) return option->results().back();
            }
        }
        return "";
    }

    // Words left over on the tool itself mean that no command matched, so they get a message of
    // their own: "afterglaze rendr" reports the unknown command "rendr" and lists render, demo,
    // info, validate. Other errors go to MistakeLine, with the command they occurred in, or with
    // the tool when there is none.
    std::string Mistake(const CLI::ParseError& error, const std::vector<std::string>& args) const {
        const std::vector<std::string> extras = tool_.remaining();
        if (dynamic_cast<const CLI::ExtrasError*>(&error) && !extras.empty()) {
            std::string names;
            for (const CLI::App* command : commands_) {
                names += (names.empty() ? "" : ", ") + command->get_name();
            }
            return "unknown command \"" + extras.front() + "\"; the commands are " + names;
        }
        const CLI::App* command = Chosen();
        if (command == nullptr) {
            return arguments::MistakeLine(tool_, {"afterglaze", kUnknownOptionHint}, error, args);
        }
        return arguments::MistakeLine(*command, {command->get_name(), kUnknownOptionHint}, error,
                                      args);
    }

    // A run without --seed starts from a random one, which it logs.
    ValidateOptions WithSeed(const CLI::App& validate) const {
        // The test is on the option's count, not on the seed's value, so a seed typed as 0 is
        // kept. The change is made on a copy, which leaves validate_ as it was parsed.
        ValidateOptions options = validate_;
        if (validate.get_option("--seed")->count() == 0) options.seed = std::random_device{}();
        return options;
    }

    // The two options can come in either order, so the clash can be seen only once the parse is
    // over.
    RenderOptions CheckedRender() const {
        if (render_.chunk && render_.frames) {
            throw UsageError(
                "--chunk and --frames cannot go together: --chunk renders a part of the "
                "whole shot, --frames a shot of its own");
        }
        return render_;
    }

    CLI::App tool_{
        "afterglaze: trails from the Afterglaze accumulation-buffer effect, rendered "
        "through the effect module itself.",
        "afterglaze"};
    // Each struct starts with the defaults from its declaration, and an option absent from the
    // line leaves its field untouched.
    RenderOptions render_;
    DemoOptions demo_;
    InfoOptions info_;
    ValidateOptions validate_;
    bool unused_ = false;  // the --version flags are read by their count
    // These raw pointers refer to objects owned by tool_ and must not be deleted here.
    std::vector<CLI::Option*> versionFlags_;
    std::vector<CLI::App*> commands_;
    CLI::App* helpCommand_ = nullptr;
};

}  // namespace

// The temporary lives until Parse has returned, and the Command holds copies, so nothing in the
// result refers back to the parser.
Command ParseCommandLine(const std::vector<std::string>& args) {
    return ToolArguments().Parse(args);
}

}  // namespace afterglaze::cli
