// The frames of a sequence pattern that exist on disk.
#pragma once

#include <optional>
#include <vector>

#include "cli/frames/sequence_name.h"

namespace afterglaze::cli {

// Frame numbers FIRST to LAST, both included.
struct FrameRange {
    int first = 0;
    int last = 0;
};

// "FIRST-LAST" as given to --frames (or `option`); throws UsageError otherwise.
FrameRange ParseFrameRange(const std::string& text, const std::string& option = "--frames");

// The frame numbers of `pattern` found in its directory, ascending, restricted to `range`.
// Throws CliError when none exists, and when a number is missing between the first and the last
// (or anywhere in `range`) unless gaps are allowed.
std::vector<int> FindFrames(const SequenceName& pattern, std::optional<FrameRange> range,
                            bool allowGaps);

}  // namespace afterglaze::cli
