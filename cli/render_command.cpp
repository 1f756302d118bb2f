// afterglaze render: every input frame through one effect instance, in order, the first at
// time 0; a chunk of a shot (render_chunk.h) keeps the shot's times and writes only its frames.
#include <unistd.h>

#include <mutex>
#include <set>

#include "cli/choice_names.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/effect_runner.h"
#include "cli/frames/frame_io.h"
#include "cli/frames/frame_pipeline.h"
#include "cli/frames/output_checks.h"
#include "cli/interrupts.h"
#include "cli/module_file.h"
#include "cli/progress.h"
#include "cli/render_chunk.h"
#include "cli/stills/still_format.h"
#include "cli/stills/stills_loader.h"

namespace afterglaze::cli {
namespace {

// Sets the popup `label` to the choice typed after `option`, by the names the module declares;
// leaves the module's default when nothing was typed.
void SetChoiceAsTyped(const HostedEffect& effect, HostedLayer& layer, const std::string& label,
                      const std::string& option, const std::optional<std::string>& typed) {
    if (typed) layer.SetChoice(label, ParseChoice(effect.PopupItems(label), option, *typed).name);
}

// The rate, codec, colour and audio of a video output: the input's rate, colour description,
// sample aspect and audio (which the output leaves out, saying so, where its container cannot
// hold it as it is). A chunk's audio starts at its first written frame, after the `preroll`
// frames.
VideoOutput PlanVideoOutput(const RenderOptions& options,
                            const std::optional<VideoEncoding>& encoding, const FrameSource& source,
                            int preroll) {
    VideoOutput video;
    video.rate = options.fps.value_or(source.Rate().value_or(FrameRate{24, 1}));
    video.colour = source.Colour();
    video.sampleAspect = source.Aspect();
    video.threads = options.threads;
    if (!encoding) return video;
    video.encoding = *encoding;
    std::optional<AudioTrack> audio = source.Audio();
    if (!audio || options.noAudio) return video;
    if (preroll > 0 && source.Rate()) {
        const FrameRate rate = *source.Rate();
        audio->start = Seconds{source.NumberAt(preroll) * rate.den, rate.num};
        audio->duration = Seconds{(source.Count() - preroll) * rate.den, rate.num};
    }
    video.audio = audio;
    return video;
}

// Whether the output is composited over black: as --no-alpha asks, and where the output holds
// no alpha, as the host's own export renders such an output; then one note says so.
bool OverBlack(const RenderOptions& options, const std::optional<VideoEncoding>& encoding) {
    if (options.noAlpha) return true;
    std::string holdsNone;
    if (encoding) {
        if (encoding->HoldsAlpha()) return false;
        holdsNone = encoding->CodecName();
    } else {
        const StillFormat* format = StillFormatFor(options.output);
        if (!format || format->alpha != StoredAlpha::None) return false;
        holdsNone = std::string(format->name);
    }
    if (!options.quiet) {
        std::fprintf(
            stderr,
            "afterglaze: note: %s: %s holds no alpha, so the frames are composited over "
            "black; %s keep it\n",
            options.output.c_str(), holdsNone.c_str(),
            (AlphaKeepingContainers() + " and " + AlphaKeepingStillExtensions() + " frames")
                .c_str());
    }
    return true;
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
// other threads (frame_pipeline.h). The first `preroll` frames only build the trail: they are
// rendered, never converted nor written.
void RenderFrames(FrameSource& source, FrameSink& sink, HostedLayer& layer,
                  const RenderOptions& options, int depth, ProgressReporter& progress,
                  int timeZeroNumber, int preroll) {
    std::mutex progressMutex;  // stages on several threads report
    int previousWidth = 0;
    int previousHeight = 0;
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
        // Frames count from the one at time 0, with gaps kept: time follows the numbers.
        const int frame = source.NumberAt(i) - timeZeroNumber;
        output.Reshape("the output", input.width(), input.height(), depth);
        layer.SetAccumulation(options.accumulation.FixedAt(frame));
        // A chunk's first frame reaches the effect as the start of a layer, so that its trail
        // starts from Clear To as the shot's did, not from a new, uninitialised image.
        layer.Render(input.world(), output.world(), i == 0 ? 0 : frame);
    };
    int written = 0;
    stages.write = [&](int i, const HostFrame& output) {
        if (i < preroll) {
            std::lock_guard lock(progressMutex);
            progress.FrameDone();
            return;
        }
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
    // A chunk reads its pre-roll too, and counts time from the shot's first frame.
    std::optional<ChunkPlan> chunk;
    std::optional<FrameRange> read = options.frames;
    std::optional<int> shotDepth = options.depth;
    if (options.chunk) {
        chunk = PlanChunkRender(options, effect);
        shotDepth = chunk->depth;
        read = chunk->read;
    }
    auto source =
        OpenFrameSource(options.input, read, options.allowGaps, options.fps, options.threads);
    int preroll = 0;
    while (chunk && preroll < source->Count() && source->NumberAt(preroll) < options.chunk->first) {
        ++preroll;
    }
    const int timeZero = chunk ? chunk->shotFirst : source->NumberAt(0);
    const int depth = shotDepth.value_or(source->NativeDepth());
    const VideoOutput video = PlanVideoOutput(options, encoding, *source, preroll);
    const StillWriteOptions still{options.compression, OverBlack(options, encoding),
                                  source->Metadata(), options.exrFloat};
    auto sink = OpenFrameSink(options.output, source->Count() - preroll, video, depth, still);
    std::vector<int> numbers;
    for (int i = preroll; i < source->Count(); ++i) numbers.push_back(source->NumberAt(i));
    RefuseOverwritingInputs(source->Files(), sink->FilesFor(numbers));

    ProgressReporter progress(stderr, source->Count(), options.quiet, isatty(STDERR_FILENO));
    // A pre-roll that takes the whole shot before the chunk is said even when quiet: it is
    // what the chunk costs.
    const bool wholeShot = chunk && (chunk->reason == Preroll::Reason::HeldAtFull ||
                                     chunk->reason == Preroll::Reason::Rounding ||
                                     chunk->reason == Preroll::Reason::KeepsColour);
    if (chunk && (!options.quiet || wholeShot)) progress.Message(DescribeChunk(options, *chunk));
    try {
        RenderFrames(*source, *sink, layer, options, depth, progress, timeZero, preroll);
    } catch (...) {
        sink->Abandon();
        progress.Finish();
        throw;
    }
    progress.Finish();
    return 0;
}

}  // namespace afterglaze::cli
