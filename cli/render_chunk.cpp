/*
 * Works out which frames a render of part of a shot has to read, and words that plan for the log.
 * PlanChunkRender finds the shot's first frame, then the depth, then the pre-roll, since each step
 * needs the result of the one before. Frame numbers here are the sequence's own, while AutoPreroll
 * counts from the shot's first frame, so PlanChunk converts between the two. Callers must have set
 * options.chunk, which is dereferenced without a test.
 */
#include "cli/render_chunk.h"

#include <algorithm>

#include "cli/choice_names.h"
#include "cli/cli_error.h"
#include "cli/frames/frame_io.h"
#include "cli/frames/sequence_name.h"
#include "cli/frames/still_io.h"
#include "cli/video/video_codecs.h"

namespace afterglaze::cli {
namespace {

std::string RangeText(int first, int last) {
    return std::to_string(first) + "-" + std::to_string(last);
}

// How the chosen Transfer uses Accumulation: the Classic choices follow the separator line.
// Every host mode but Blend gives straight colour, the trail's colour divided by its alpha;
// Composite Under - Classic keeps the trail's colour where its alpha has faded to nothing.
TrailArithmetic ArithmeticOf(const HostedEffect& effect, const std::optional<std::string>& typed) {
    const std::vector<std::string> items = effect.PopupItems("Transfer");
    const Choice choice = typed ? ParseChoice(items, "--transfer", *typed) : Choice{items[0], 1};
    // Choice values count from 1, so this looks only at the items listed before the chosen one:
    // for value 5, items[0] to items[3]. For value 1 the loop never runs.
    for (int i = 0; i + 1 < choice.value && i < int(items.size()); ++i) {
        if (items[i].starts_with("(-")) {
            return {SurvivalRule::AsIs, false, ChoiceKey(choice.name) == "composite-under-classic"};
        }
    }
    return {SurvivalRule::SquareRoot, choice.value != 1, false};
}

}  // namespace

int ShotFirstFrame(const RenderOptions& options) {
    const FrameRange& chunk = *options.chunk;
    if (IsVideoName(options.input)) return 0;
    const SequenceName pattern(options.input);
    if (!pattern.IsSequence()) {
        throw UsageError("--chunk needs a frame sequence or a video as input");
    }
    // Only the names are listed here; the frames the chunk reads are checked when opened.
    const std::vector<int> shot = FindFrames(pattern, std::nullopt, options.allowGaps);
    // Only the two ends are compared, with the list taken as sorted and not empty; a number
    // lacking in the middle passes here.
    if (chunk.first < shot.front() || chunk.last > shot.back()) {
        throw UsageError("--chunk " + RangeText(chunk.first, chunk.last) + ": " + options.input +
                         " has frames " + RangeText(shot.front(), shot.back()));
    }
    return shot.front();
}

int ShotDepth(const RenderOptions& options, int shotFirst) {
    // A depth that was given settles it without opening any file.
    if (options.depth) return *options.depth;
    // A video's depth is its stream's, known once it is opened (its packets are scanned again
    // when the chunk's own frames are opened).
    if (IsVideoName(options.input)) {
        return OpenFrameSource(options.input, std::nullopt, false, options.fps, 1)->NativeDepth();
    }
    // The header of the shot's first frame is read, not the chunk's, so that every chunk of a
    // sequence with mixed depths gets the same answer.
    return StillReader().ReadHeader(SequenceName(options.input).PathFor(shotFirst)).depth;
}

ChunkPlan PlanChunk(const RenderOptions& options, int shotFirst, TrailArithmetic arithmetic,
                    int depth) {
    const FrameRange& chunk = *options.chunk;
    const int fromShotStart = chunk.first - shotFirst;
    ChunkPlan plan;
    plan.shotFirst = shotFirst;
    if (options.preroll) {
        // A pre-roll longer than what precedes the chunk is cut: 50 asked for with 10 frames
        // before the chunk gives 10. The reason stays Forgotten, so DescribeChunk adds no cause to
        // a pre-roll that was typed.
        plan.prerollFrames = std::min(*options.preroll, fromShotStart);
    } else {
        const Preroll preroll = AutoPreroll(options.accumulation, fromShotStart, arithmetic, depth);
        plan.prerollFrames = preroll.frames;
        plan.reason = preroll.reason;
    }
    // For a shot from 1001 and a chunk 1051-1100, fromShotStart is 50; a pre-roll of 12 then reads
    // 1039-1100. The pre-roll counts frame numbers, so with gaps fewer frames may be there to
    // read.
    plan.read = {chunk.first - plan.prerollFrames, chunk.last};
    return plan;
}

ChunkPlan PlanChunkRender(const RenderOptions& options, const HostedEffect& effect) {
    const int shotFirst = ShotFirstFrame(options);
    const int depth = ShotDepth(options, shotFirst);
    ChunkPlan plan = PlanChunk(options, shotFirst, ArithmeticOf(effect, options.transfer), depth);
    // PlanChunk uses the depth only to find the pre-roll and leaves the plan's own at its default,
    // so it is filled in here.
    plan.depth = depth;
    return plan;
}

std::string DescribeChunk(const RenderOptions& options, const ChunkPlan& plan) {
    const FrameRange& chunk = *options.chunk;
    std::string text = "afterglaze: chunk " + RangeText(chunk.first, chunk.last) + ": ";
    if (plan.prerollFrames == 0) return text + "no pre-roll";
    text += "pre-roll of " + std::to_string(plan.prerollFrames) + " frames from frame " +
            std::to_string(plan.read.first);
    // The cause is worth giving only when the pre-roll goes all the way back to the shot's start.
    if (plan.read.first != plan.shotFirst) return text;
    text += ", the shot's first";
    switch (plan.reason) {
        case Preroll::Reason::HeldAtFull:
            return text +
                   ": the Accumulation reaches 100 % before the chunk, so its trail keeps "
                   "everything from the shot's start";
        case Preroll::Reason::Rounding:
            return text +
                   ": at this Accumulation the rounded trail holds what earlier frames "
                   "left, so only the whole shot gives its frames";
        case Preroll::Reason::KeepsColour:
            return text +
                   ": this Transfer keeps the colour under no alpha from every earlier "
                   "frame, so only the whole shot gives its frames";
        // ShotStart and Forgotten need no more words: the trail is merely longer than the frames
        // there are, or happens to fade out exactly at the first one.
        default:
            return text;
    }
}

}  // namespace afterglaze::cli
