// FFmpeg's messages, kept from the terminal: the tool speaks in its own one-line errors. An
// error a decoder reports makes the read fail, since a decoder that conceals damage still
// reports it; the demuxer's are answered by the packets themselves (video_stream.h).
#pragma once

#include <cstdint>
#include <string>

namespace afterglaze::cli {

// Routes FFmpeg's log here; called before any other use of the libraries.
void CaptureFfmpegLog();

// How many errors FFmpeg's decoders have reported so far, and the last one's text.
uint64_t DecoderErrorCount();
std::string LastDecoderError();

}  // namespace afterglaze::cli
