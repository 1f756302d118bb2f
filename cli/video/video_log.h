// FFmpeg's messages, kept from the terminal: the tool speaks in its own one-line errors, and an
// error FFmpeg reports while a video is read makes the read fail (a decoder that conceals
// damage still reports it).
#pragma once

#include <cstdint>
#include <string>

namespace afterglaze::cli {

// Routes FFmpeg's log here; called before any other use of the libraries.
void CaptureFfmpegLog();

// How many errors FFmpeg has reported so far, and the last one's text.
uint64_t FfmpegErrorCount();
std::string LastFfmpegError();

}  // namespace afterglaze::cli
