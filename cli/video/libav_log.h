// FFmpeg's libraries log to stderr by themselves; the tool keeps their messages back and shows
// the last error one only when it explains a failure, as it did with ffmpeg's output.
#pragma once

#include <string>

namespace afterglaze::cli {

// From the first call on, libav's messages are held, not printed. Safe to call again.
void HoldLibavMessages();

// The error as words, with the last error libav logged since the previous call:
// "Invalid argument (libx264: broken ffmpeg default settings detected)".
std::string LibavReason(int error);

}  // namespace afterglaze::cli
