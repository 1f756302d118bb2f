// Frames as PNG files: a numbered sequence or one file.
#pragma once

#include "cli/frame_io.h"
#include "cli/sequence_name.h"

namespace afterglaze::cli {

std::unique_ptr<FrameSource> OpenPngSource(const SequenceName& pattern,
                                           std::optional<FrameRange> frames, bool allowGaps);
std::unique_ptr<FrameSink> OpenPngSink(const SequenceName& pattern);

}  // namespace afterglaze::cli
