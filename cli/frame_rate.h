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
std::optional<FrameRate> ParseFrameRate(const std::string& text);

}  // namespace afterglaze::cli
