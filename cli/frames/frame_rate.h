// A frame rate as a ratio of whole numbers, as video containers keep it: 30000/1001, not 29.97.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace afterglaze::cli {

struct FrameRate {
    int64_t num = 24;
    int64_t den = 1;

    // "30000/1001", as ffmpeg takes and prints a rate.
    std::string Text() const { return std::to_string(num) + "/" + std::to_string(den); }
    double Value() const { return double(num) / double(den); }
    // The time of frame `frame`, in seconds, as ffmpeg reads a duration ("1.001000").
    std::string SecondsAt(int64_t frame) const;
    bool operator==(const FrameRate&) const = default;
};

// "24", "29.97" or "30000/1001", reduced; nullopt for anything else, 0, or rates above 1000.
// 23.976, 29.97, 47.952, 59.94 and 119.88 (with any trailing zeros) are the 1001 family,
// 24000/1001 to 120000/1001; any other decimal, and any ratio, is taken as written.
std::optional<FrameRate> ParseFrameRate(const std::string& text);

}  // namespace afterglaze::cli
