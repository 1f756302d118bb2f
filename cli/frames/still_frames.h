// Frames as still image files of any format: a numbered sequence or one file.
#pragma once

#include "cli/frames/frame_io.h"
#include "cli/frames/sequence_name.h"
#include "cli/stills/still_write_options.h"

namespace afterglaze::cli {

std::unique_ptr<FrameSource> OpenStillSource(const SequenceName& pattern,
                                             std::optional<FrameRange> frames, bool allowGaps);
// `count`: the frames to be written, for the sink to make room for once.
std::unique_ptr<FrameSink> OpenStillSink(const SequenceName& pattern,
                                         const StillWriteOptions& options, int count);

}  // namespace afterglaze::cli
