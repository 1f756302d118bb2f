// afterglaze render: every input frame through one effect instance, in order, the first at
// time 0.
#include <unistd.h>

#include <mutex>
#include <set>

#include "cli/choice_names.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/effect_runner.h"
#include "cli/frame_io.h"
#include "cli/frame_pipeline.h"
#include "cli/interrupts.h"
#include "cli/module_file.h"
#include "cli/output_checks.h"
#include "cli/progress.h"
#include "cli/stills/stills_loader.h"

namespace afterglaze::cli {
namespace {

// Sets the popup `label` to the choice typed after `option`, by the names the module declares;
// leaves the module's default when nothing was typed.
void SetChoiceAsTyped(const HostedEffect& effect, HostedLayer& layer, const std::string& label,
                      const std::string& option, const std::optional<std::string>& typed) {
    if (typed) layer.SetChoice(label, ParseChoice(effect.PopupItems(label), option, *typed).name);
}

// The rate, codec and audio of a video output: the input's rate and audio where there are
// and the container can hold the audio as it is.
VideoOutput PlanVideoOutput(const RenderOptions& options,
                            const std::optional<VideoEncoding>& encoding,
                            const FrameSource& source) {
    VideoOutput video;
    video.rate = options.fps.value_or(source.Rate().value_or(FrameRate{24, 1}));
    video.colour = source.Colour();
    video.sampleAspect = source.Aspect();
    if (!encoding) return video;
    video.encoding = *encoding;
    const std::optional<AudioTrack> audio = source.Audio();
    if (!audio || options.noAudio) return video;
    if (ContainerHoldsAudio(options.output, audio->codec)) {
        video.audio = audio;
    } else {
        std::fprintf(stderr,
                     "afterglaze: warning: %s: its %s audio cannot go into %s as it is, and is "
                     "left out (--no-audio says so)\n",
                     options.input.c_str(), audio->codec.c_str(),
                     std::filesystem::path(options.output).extension().c_str());
    }
    return video;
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

// Every frame through the one layer, in order; frames read ahead and written behind on the
// other threads (frame_pipeline.h).
void RenderFrames(FrameSource& source, FrameSink& sink, HostedLayer& layer,
                  const RenderOptions& options, int depth, ProgressReporter& progress) {
    std::mutex progressMutex;  // stages on several threads report
    int previousWidth = 0;
    int previousHeight = 0;
    const int firstNumber = source.NumberAt(0);
    FrameStages stages;
    stages.readsInAnyOrder = source.ReadsInAnyOrder();
    stages.writesInAnyOrder = sink.WritesInAnyOrder();
    const int threads = ThreadsFor(options.threads);
    // A slot holds an input and an output frame at the render depth, and its lane's reader and
    // writer what they keep (inflated rows, compressed bytes, the codecs' blocks).
    const int64_t pixels = source.LargestFramePixels();
    const int64_t slotBytes = 2 * pixels * (depth == 16 ? 8 : 4) + source.LaneBytes(depth) +
                              sink.LaneBytes(pixels, depth);
    const int slots = PipelineSlots(threads, slotBytes);
    stages.read = [&](int i, HostFrame& input) { source.Read(i, input, depth, LaneOf(i, slots)); };
    stages.render = [&](int i, const HostFrame& input, HostFrame& output) {
        for (const std::string& warning : source.WarningsAt(i)) {
            std::lock_guard lock(progressMutex);
            progress.Message("afterglaze: warning: " + warning);
        }
        if (i > 0 && (input.width() != previousWidth || input.height() != previousHeight)) {
            std::lock_guard lock(progressMutex);
            progress.Message("afterglaze: warning: " + source.NameAt(i) + " is " +
                             SizeText(input.width(), input.height()) + ", the frame before is " +
                             SizeText(previousWidth, previousHeight) +
                             "; the trail starts afresh there, as in a host");
        }
        previousWidth = input.width();
        previousHeight = input.height();
        // Frames count from the first rendered one, with gaps kept: time follows the numbers.
        const int frame = source.NumberAt(i) - firstNumber;
        output.Reshape("the output", input.width(), input.height(), depth);
        layer.SetAccumulation(options.accumulation.FixedAt(frame));
        layer.Render(input.world(), output.world(), frame);
    };
    int written = 0;
    stages.write = [&](int i, const HostFrame& output) {
        sink.Write(source.NumberAt(i), output, LaneOf(i, slots));
        std::lock_guard lock(progressMutex);
        progress.FrameDone();
        ++written;
        if (options.afterFrame) options.afterFrame(written);
    };
    PipelineOptions pipeline;
    pipeline.threads = threads;
    pipeline.slots = slots;
    pipeline.stop = &InterruptFlag();
    if (!RunFramePipeline(source.Count(), stages, pipeline)) {
        ThrowIfInterrupted();
        throw CliError("the render was stopped");
    }
    sink.Finish();
}

}  // namespace

int RunRender(const RenderOptions& options) {
    const InterruptScope interrupts;
    CheckInputName(options.input);
    CheckOutputName(options.output);
    const std::optional<VideoEncoding> encoding = CheckVideoOptions(options);
    RefuseOutputOverInputFile(options.input, options.output);
    // The choice names are the module's: it is loaded before any input is opened. The render
    // stage, one frame at a time, shares the host's pixel services out to as many threads as
    // the pipeline has.
    HostedEffect effect(ModulePathFrom(options.module), ThreadsFor(options.threads));
    HostedLayer layer(effect);
    SetChoiceAsTyped(effect, layer, "Transfer", "--transfer", options.transfer);
    SetChoiceAsTyped(effect, layer, "Clear To", "--clear-to", options.clearTo);

    // The still codecs' pools are sized before any file is opened, since what a lane holds
    // depends on them.
    UseStillsThreads(ThreadsFor(options.threads));
    auto source = OpenFrameSource(options.input, options.frames, options.allowGaps, options.depth,
                                  options.fps);
    const int depth = options.depth.value_or(source->NativeDepth());
    const VideoOutput video = PlanVideoOutput(options, encoding, *source);
    const StillWriteOptions still{options.compression, options.noAlpha, source->Metadata(),
                                  options.exrFloat};
    auto sink = OpenFrameSink(options.output, source->Count(), video, depth, still);
    std::vector<int> numbers;
    for (int i = 0; i < source->Count(); ++i) numbers.push_back(source->NumberAt(i));
    RefuseOverwritingInputs(source->Files(), sink->FilesFor(numbers));

    ProgressReporter progress(stderr, source->Count(), options.quiet, isatty(STDERR_FILENO));
    try {
        RenderFrames(*source, *sink, layer, options, depth, progress);
    } catch (...) {
        sink->Abandon();
        progress.Finish();
        throw;
    }
    progress.Finish();
    return 0;
}

}  // namespace afterglaze::cli
