// FFmpeg's messages, kept from the terminal: the tool speaks in its own one-line errors, and
// shows the last error FFmpeg logged only when it explains a failure. An error a decoder
// reports makes the read fail, since a decoder that conceals damage still reports it; the
// demuxer's are answered by the packets themselves (video_stream.h).
#pragma once

#include <cstdint>
#include <string>

namespace afterglaze::cli {

// Routes FFmpeg's log here; called before any other use of the libraries. Safe to call again.
void CaptureFfmpegLog();

// How many errors FFmpeg's decoders have reported so far, and the last one's text.
uint64_t DecoderErrorCount();
std::string LastDecoderError();

// The error as words, with the last error FFmpeg logged since the previous call:
// "Invalid argument (libx264: broken ffmpeg default settings detected)".
std::string LibavReason(int error);

}  // namespace afterglaze::cli
