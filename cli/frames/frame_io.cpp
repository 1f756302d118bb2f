/*
 * Both functions test the name for video first and treat every other name as stills, so callers
 * work through FrameSource and FrameSink without knowing which kind they hold.
 */
#include "cli/frames/frame_io.h"

#include "cli/cli_error.h"
#include "cli/frames/sequence_name.h"
#include "cli/frames/still_frames.h"
#include "cli/video/video_codecs.h"
#include "cli/video/video_sink.h"
#include "cli/video/video_source.h"

namespace afterglaze::cli {

std::unique_ptr<FrameSource> OpenFrameSource(const std::string& input,
                                             std::optional<FrameRange> frames, bool allowGaps,
                                             std::optional<FrameRate> fps, int threads) {
    // allowGaps has no effect on a video, just as fps and threads have none on stills.
    if (IsVideoName(input)) return OpenVideoSource(input, frames, fps, threads);
    return OpenStillSource(SequenceName(input), frames, allowGaps);
}

std::unique_ptr<FrameSink> OpenFrameSink(const std::string& output, int frameCount,
                                         const VideoOutput& video, int depth,
                                         const StillWriteOptions& still) {
    if (IsVideoName(output)) return OpenVideoSink(output, video, depth);
    const SequenceName pattern(output);
    // Videos have already returned, so their frame count is not limited here. A plain still name
    // passes with frameCount 1 and throws with 2, before any sink is opened.
    if (!pattern.IsSequence() && frameCount > 1) {
        throw UsageError(output + " names one file, but " + std::to_string(frameCount) +
                         " frames are rendered; name a sequence such as out.%04d.png");
    }
    return OpenStillSink(pattern, still, frameCount);
}

}  // namespace afterglaze::cli
