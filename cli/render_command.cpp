// afterglaze render: every input frame through one effect instance, in order, the first at
// time 0, each result written before the next frame is read.
#include <unistd.h>

#include <set>

#include "cli/choice_names.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/effect_runner.h"
#include "cli/frame_io.h"
#include "cli/module_file.h"
#include "cli/output_checks.h"
#include "cli/progress.h"
#include "reference_host/pixel_store.h"

namespace afterglaze::cli {
namespace {

// Sets the popup `label` to the choice typed after `option`, by the names the module declares;
// leaves the module's default when nothing was typed.
void SetChoiceAsTyped(const EffectModule& module, EffectInstance& effect, const std::string& label,
                      const std::string& option, const std::optional<std::string>& typed) {
    if (typed) effect.SetChoice(label, ParseChoice(module.PopupItems(label), option, *typed).name);
}

// Compares files by identity where they exist and by normalised path where they do not yet.
void RefuseOverwritingInputs(const std::vector<std::filesystem::path>& inputs,
                             const std::vector<std::filesystem::path>& outputs) {
    std::set<std::filesystem::path> inputPaths;
    for (const auto& input : inputs) inputPaths.insert(std::filesystem::weakly_canonical(input));
    for (const auto& output : outputs) {
        std::error_code ec;
        const bool same = inputPaths.count(std::filesystem::weakly_canonical(output)) > 0;
        bool linked = false;
        if (!same && std::filesystem::exists(output, ec)) {
            for (const auto& input : inputs) {
                if (std::filesystem::equivalent(input, output, ec)) linked = true;
            }
        }
        if (same || linked) {
            throw UsageError(output.string() + ": is an input frame; the output must not " +
                             "overwrite the input");
        }
    }
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

constexpr int kMaxFrameSide = refhost::kMaxWorldDimension;

void RenderFrames(FrameSource& source, FrameSink& sink, EffectInstance& effect,
                  const RenderOptions& options, int depth, ProgressReporter& progress) {
    int previousWidth = 0;
    int previousHeight = 0;
    const int firstNumber = source.NumberAt(0);
    for (int i = 0; i < source.Count(); ++i) {
        const Image input = ConvertDepth(source.Read(i), depth);
        if (i > 0 && (input.width != previousWidth || input.height != previousHeight)) {
            progress.Message("afterglaze: warning: " + source.NameAt(i) + " is " +
                             SizeText(input.width, input.height) + ", the frame before is " +
                             SizeText(previousWidth, previousHeight) +
                             "; the trail starts afresh there, as in a host");
        }
        if (input.width > kMaxFrameSide || input.height > kMaxFrameSide) {
            throw CliError(source.NameAt(i) + ": is " + SizeText(input.width, input.height) +
                           "; the host renders at most " + std::to_string(kMaxFrameSide) +
                           " pixels a side");
        }
        previousWidth = input.width;
        previousHeight = input.height;
        // Frames count from the first rendered one, with gaps kept: time follows the numbers.
        const int frame = source.NumberAt(i) - firstNumber;
        effect.SetAccumulation(options.accumulation.FixedAt(frame));
        sink.Write(source.NumberAt(i), effect.Render(input, frame));
        progress.FrameDone();
    }
    sink.Finish();
}

}  // namespace

int RunRender(const RenderOptions& options) {
    CheckInputName(options.input);
    CheckOutputName(options.output);
    auto source = OpenFrameSource(options.input, options.frames, options.allowGaps, options.depth);
    const int depth = options.depth.value_or(source->NativeDepth());
    const double frameRate = options.fps.value_or(source->FrameRate().value_or(24.0));
    auto sink = OpenFrameSink(options.output, source->Count(), frameRate, depth);
    std::vector<int> numbers;
    for (int i = 0; i < source->Count(); ++i) numbers.push_back(source->NumberAt(i));
    RefuseOverwritingInputs(source->Files(), sink->FilesFor(numbers));

    auto module = LoadEffectModule(ModulePathFrom(options.module));
    auto effect = module->NewInstance();
    SetChoiceAsTyped(*module, *effect, "Transfer", "--transfer", options.transfer);
    SetChoiceAsTyped(*module, *effect, "Clear To", "--clear-to", options.clearTo);

    ProgressReporter progress(stderr, source->Count(), options.quiet, isatty(STDERR_FILENO));
    try {
        RenderFrames(*source, *sink, *effect, options, depth, progress);
    } catch (...) {
        sink->Abandon();
        progress.Finish();
        throw;
    }
    progress.Finish();
    return 0;
}

}  // namespace afterglaze::cli
