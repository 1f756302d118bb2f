/*
 * Turns the option's text into a list of keyframes, then answers for any frame by interpolating
 * between them. A lone percentage becomes a single key at frame 0, so both forms share one lookup.
 * That lookup relies on there being at least one key and on strictly rising frames, which Parse
 * enforces with UsageError.
 */
#include "cli/accumulation_curve.h"

#include <cmath>
#include <regex>

#include "cli/cli_error.h"

namespace afterglaze::cli {
namespace {

double ParsePercent(const std::string& whole, const std::string& text) {
    // At most three digits before the point and no sign or exponent, so only the upper bound is
    // left to check.
    static const std::regex kNumber(R"([0-9]{1,3}(\.[0-9]+)?)");
    if (!std::regex_match(text, kNumber)) {
        throw UsageError("--accumulation " + whole + ": \"" + text +
                         "\" is not a percentage (0 to 100)");
    }
    double percent = std::stod(text);
    if (percent > 100.0) {
        throw UsageError("--accumulation " + whole + ": " + text + " is above 100");
    }
    return percent;
}

}  // namespace

AccumulationCurve AccumulationCurve::Parse(const std::string& text) {
    AccumulationCurve curve;
    curve.keys_.clear();
    if (text.find('=') == std::string::npos) {
        curve.keys_.push_back({0, ParsePercent(text, text)});
        return curve;
    }
    // Nine digits at most keep stoi within an int.
    static const std::regex kKey(R"(([0-9]{1,9})=([^,]*))");
    size_t start = 0;
    // With <=, a trailing comma yields one more, empty item, so "0=75," is refused.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        std::smatch match;
        if (!std::regex_match(item, match, kKey)) {
            throw UsageError("--accumulation " + text + ": \"" + item + "\" is not FRAME=PERCENT");
        }
        Key key{std::stoi(match[1].str()), ParsePercent(text, match[2].str())};
        if (!curve.keys_.empty() && key.frame <= curve.keys_.back().frame) {
            throw UsageError("--accumulation " + text + ": keyframes must be in increasing order");
        }
        curve.keys_.push_back(key);
        start = end + 1;
    }
    return curve;
}

double AccumulationCurve::PercentAt(int frame) const {
    if (frame <= keys_.front().frame) return keys_.front().percent;
    for (size_t i = 1; i < keys_.size(); ++i) {
        const Key& a = keys_[i - 1];
        const Key& b = keys_[i];
        if (frame <= b.frame) {
            // With 0=75,48=95, frame 12 gives 75 + 20 * 12 / 48 = 80. The divisor is at least 1,
            // as Parse refuses repeated frames.
            return a.percent + (b.percent - a.percent) * (frame - a.frame) / (b.frame - a.frame);
        }
    }
    return keys_.back().percent;
}

PF_Fixed AccumulationCurve::FixedAt(int frame) const {
    // 37.5 % gives 0.375 * 65536 = 24576.
    return PF_Fixed(std::lround(PercentAt(frame) / 100.0 * 65536.0));
}

}  // namespace afterglaze::cli
