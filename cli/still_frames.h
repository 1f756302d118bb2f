// Frames as still image files of any format: a numbered sequence or one file.
#pragma once

#include "cli/frame_io.h"
#include "cli/sequence_name.h"
#include "cli/stills/still_write_options.h"

namespace afterglaze::cli {

std::unique_ptr<FrameSource> OpenStillSource(const SequenceName& pattern,
                                             std::optional<FrameRange> frames, bool allowGaps);
std::unique_ptr<FrameSink> OpenStillSink(const SequenceName& pattern,
                                         const StillWriteOptions& options);

}  // namespace afterglaze::cli
