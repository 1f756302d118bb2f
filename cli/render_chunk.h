// A chunk of a shot, as a render farm renders it: the frames FIRST to LAST of the whole shot,
// at the times and Accumulation values the shot gives them, with the trail built over pre-roll
// frames before FIRST that are rendered but not written.
#pragma once

#include "cli/command_line.h"
#include "cli/effect_runner.h"
#include "cli/preroll.h"

namespace afterglaze::cli {

struct ChunkPlan {
    int shotFirst = 0;      // the frame number at time 0
    FrameRange read;        // the pre-roll and the chunk: the frames read and rendered
    int prerollFrames = 0;  // frame numbers of `read` before the chunk
    Preroll::Reason reason = Preroll::Reason::Forgotten;
    int depth = 8;  // of the render: as given, or what the whole shot's render takes
};

// The shot's first frame, for a frame sequence from the files there are; throws UsageError for
// an input that is a single file, and for a chunk outside the sequence's frames. A video's frames
// count from 0, and the source checks the chunk's end against the clip.
int ShotFirstFrame(const RenderOptions& options);

// The depth a render of the whole shot takes by default: its first frame's, or a video stream's.
int ShotDepth(const RenderOptions& options, int shotFirst);

// The chunk's pre-roll: as given, or the shortest after which the frames before it cannot
// show at `depth` (preroll.h), at most back to the shot's first frame.
ChunkPlan PlanChunk(const RenderOptions& options, int shotFirst, TrailArithmetic arithmetic,
                    int depth);

// The plan of the render of options.chunk: the shot's first frame and depth, and the pre-roll
// for the Transfer choice asked for among the module's (the default is Blend).
ChunkPlan PlanChunkRender(const RenderOptions& options, const HostedEffect& effect);

// One line for the log of a farm: what the chunk reads before its first frame, and why.
std::string DescribeChunk(const RenderOptions& options, const ChunkPlan& plan);

}  // namespace afterglaze::cli
