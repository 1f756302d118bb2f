/*
 * Turns the text of a frame rate into a reduced ratio, and a frame number into a time at such a
 * ratio. Text is matched as a ratio or a decimal, range checked and reduced, and only then, if it
 * was a decimal, looked up among the NTSC spellings. The arithmetic is on whole numbers
 * throughout, so no floating-point error enters.
 */
#include "cli/frames/frame_rate.h"

#include <cinttypes>
#include <cstdio>
#include <numeric>
#include <regex>

namespace afterglaze::cli {
namespace {

// The NTSC-derived rates are spelt as decimals everywhere (23.976, 29.97), and every video
// tool reads those spellings as the exact 1001 ratios the cameras and players run at.
FrameRate NtscRateSpeltAs(const FrameRate& decimal) {
    // The lookup compares num and den directly, so `spelt` must be in lowest terms: 23.976 arrives
    // as 23976/1000 divided by 8, which is 2997/125.
    static constexpr struct {
        FrameRate spelt, exact;
    } kNtscRates[] = {{{2997, 125}, {24000, 1001}},
                      {{2997, 100}, {30000, 1001}},
                      {{5994, 125}, {48000, 1001}},
                      {{2997, 50}, {60000, 1001}},
                      {{2997, 25}, {120000, 1001}}};
    for (const auto& rate : kNtscRates) {
        if (rate.spelt == decimal) return rate.exact;
    }
    return decimal;
}

}  // namespace

// Adding half of num rounds to nearest for frames from 0 up: frame 1 at 30000/1001 is (1001000000
// + 15000) / 30000 = 33367, printed as 0.033367.
std::string FrameRate::SecondsAt(int64_t frame) const {
    // Microseconds, rounded: ffmpeg's own time base.
    const int64_t micros = (frame * den * 1000000 + num / 2) / num;
    char text[48];
    std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, micros / 1000000, micros % 1000000);
    return text;
}

std::optional<FrameRate> ParseFrameRate(const std::string& text) {
    // The digit limits here and in kDecimal keep std::stoll from throwing and the products below
    // well inside 64 bits.
    static const std::regex kRatio(R"(([0-9]{1,7})/([0-9]{1,7}))");
    static const std::regex kDecimal(R"(([0-9]{1,4})(?:\.([0-9]{1,6}))?)");
    std::smatch match;
    FrameRate rate;
    bool decimal = false;
    if (std::regex_match(text, match, kRatio)) {
        rate = {std::stoll(match[1].str()), std::stoll(match[2].str())};
    } else if (std::regex_match(text, match, kDecimal)) {
        decimal = true;
        const std::string fraction = match[2].str();
        int64_t scale = 1;
        for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
        // "29.97" has scale 100 and gives 29 * 100 + 97 = 2997 over 100.
        rate = {std::stoll(match[1].str()) * scale + (fraction.empty() ? 0 : std::stoll(fraction)),
                scale};
    } else {
        return std::nullopt;
    }
    // Must come before the reduction: past this point both numbers are positive, so the divisor
    // cannot be 0.
    if (rate.num <= 0 || rate.den <= 0 || rate.num > 1000 * rate.den) return std::nullopt;
    const int64_t divisor = std::gcd(rate.num, rate.den);
    const FrameRate reduced{rate.num / divisor, rate.den / divisor};
    return decimal ? NtscRateSpeltAs(reduced) : reduced;
}

}  // namespace afterglaze::cli
