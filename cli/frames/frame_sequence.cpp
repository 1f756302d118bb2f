/*
 * Finds which frame numbers of a pattern exist in its directory and checks the run for holes.
 * ParseFrameRange yields bounds that FindFrames can filter by. FindFrames collects numbers in
 * whatever order the directory lists them, sorts them, then compares their count with the span
 * expected. DescribeMissing runs only when that count falls short, and needs the sorted list to
 * name the gaps in the error.
 */
#include "cli/frames/frame_sequence.h"

#include <algorithm>
#include <regex>
#include <string>

#include "cli/cli_error.h"

namespace afterglaze::cli {
namespace {

// "5-7" or "5" for the runs of numbers absent from `frames` within first..last.
std::string DescribeMissing(const std::vector<int>& frames, int first, int last) {
    std::string text;
    int runs = 0;
    auto present = frames.begin();
    // `n` is wider than int so that stepping past `last` cannot overflow. `present` only moves
    // forward, so one pass is enough: frames 1, 2 and 5 within 1..6 give "3-4, 6".
    for (long long n = first; n <= last;) {
        while (present != frames.end() && *present < n) ++present;
        if (present != frames.end() && *present == n) {
            ++n;
            continue;
        }
        long long end = present == frames.end() ? last : std::min<long long>(*present - 1, last);
        // Gaps after the third are counted but not spelt out, which keeps the message short: five
        // gaps end in " and 2 more gaps".
        if (++runs <= 3) {
            text += (text.empty() ? "" : ", ") + std::to_string(n);
            if (end > n) text += "-" + std::to_string(end);
        }
        n = end + 1;
    }
    if (runs > 3) text += " and " + std::to_string(runs - 3) + " more gaps";
    return text;
}

}  // namespace

FrameRange ParseFrameRange(const std::string& text, const std::string& option) {
    std::smatch match;
    // Nine digits at most, so std::stoi below cannot go out of range.
    static const std::regex kRange(R"(([0-9]{1,9})-([0-9]{1,9}))");
    if (!std::regex_match(text, match, kRange)) {
        throw UsageError(option + " " + text + ": expected FIRST-LAST, for example 1-48");
    }
    FrameRange range{std::stoi(match[1].str()), std::stoi(match[2].str())};
    if (range.last < range.first) {
        throw UsageError(option + " " + text + ": the last frame comes before the first");
    }
    return range;
}

std::vector<int> FindFrames(const SequenceName& pattern, std::optional<FrameRange> range,
                            bool allowGaps) {
    std::vector<int> frames;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(pattern.Directory(), ec)) {
        std::optional<int> frame = pattern.FrameOf(entry.path().filename().string());
        if (!frame || (range && (*frame < range->first || *frame > range->last))) continue;
        // A folder whose name happens to fit the pattern is not a frame.
        if (!entry.is_directory(ec)) frames.push_back(*frame);
    }
    // A directory that cannot be opened yields no entries and leaves the reason in ec. This test
    // precedes the plain empty one so that the error gives that reason instead of "no frame
    // matches".
    if (ec && frames.empty()) {
        throw CliError(pattern.text() + ": cannot list " + pattern.Directory().string() + ": " +
                       ec.message());
    }
    std::sort(frames.begin(), frames.end());
    if (frames.empty()) {
        std::string within = range ? " within frames " + std::to_string(range->first) + "-" +
                                         std::to_string(range->last)
                                   : "";
        throw CliError(pattern.text() + ": no frame matches" + within);
    }
    // Without a range the frames found set the bounds, so only inner gaps count: 1, 2 and 5 leave
    // 5 - 1 + 1 - 3 = 2 missing. With a range, frames absent at either end count as well.
    const int first = range ? range->first : frames.front();
    const int last = range ? range->last : frames.back();
    const long long missing = (long long)last - first + 1 - (long long)frames.size();
    if (!allowGaps && missing > 0) {
        throw CliError(pattern.text() + (missing == 1 ? ": frame " : ": frames ") +
                       DescribeMissing(frames, first, last) + (missing == 1 ? " is" : " are") +
                       " missing; --allow-gaps renders the frames there are");
    }
    return frames;
}

}  // namespace afterglaze::cli
