// Frames as PNG files: a numbered sequence or one file.
#pragma once

#include "cli/frame_io.h"
#include "cli/frame_pattern.h"

namespace afterglaze::cli {

std::unique_ptr<FrameSource> OpenPngSource(const FramePattern& pattern,
                                           std::optional<FrameRange> frames, bool allowGaps);
std::unique_ptr<FrameSink> OpenPngSink(const FramePattern& pattern);

}  // namespace afterglaze::cli
