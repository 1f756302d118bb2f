// The video codecs the tool writes with FFmpeg's encoders: a default per container that keeps
// what the render holds where the container can, and a short list to choose from with --codec.
// Encoders and options are named as libavcodec names them, so this header needs nothing of
// FFmpeg.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace afterglaze::cli {

struct VideoCodec;

// True for the extensions of the video containers.
bool IsVideoName(const std::string& name);
// Those extensions as messages list them: ".mp4, .m4v, ...".
std::string VideoExtensionList();

// An encoder option as libavcodec's AVOptions take it, private or generic: {"crf", "18"}.
using CodecOption = std::pair<std::string, std::string>;

// What a video output is written with, chosen and checked before anything is rendered.
struct VideoEncoding {
    const VideoCodec* codec = nullptr;
    std::optional<int> quality;  // the codec's own scale; unset: its default
    bool noAlpha = false;        // --no-alpha: composite over black instead of keeping alpha

    // Whether the codec can keep alpha at all, and whether the frames keep theirs in the file.
    bool HoldsAlpha() const;
    bool KeepsAlpha() const;
    // "H.264", "ProRes 4444", ... for messages.
    std::string CodecName() const;
    // libavcodec's encoder: "libx264", "prores_ks", ...
    std::string EncoderName() const;
    // The encoder's options, quality included; `threads` 0 leaves the count to the encoder.
    std::vector<CodecOption> EncoderOptions(int threads) const;
    // The pixel format (av_get_pix_fmt's name) the encoder takes frames of `depth` bits in;
    // "pal8" for GIF, whose palette is made from the whole clip.
    std::string PixelFormat(int depth) const;
    // Whether frames are stored as RGB (lossless codecs), not converted to YUV.
    bool StoresRgb() const;
    bool IsGif() const;
    // Whether the codec needs an even width and height (4:2:0 chroma).
    bool NeedsEvenSize() const;
};

// The encoding for `output` (a video name): the container's default codec, or `codec` as
// --codec names it, with --quality and --no-alpha. Throws UsageError for an unknown codec, one
// the container cannot hold, or a quality outside the codec's scale.
VideoEncoding ChooseVideoEncoding(const std::string& output,
                                  const std::optional<std::string>& codec,
                                  std::optional<int> quality, bool noAlpha);

// The --codec names with what each is, for --help.
std::string CodecListText();

// ".mov (ProRes 4444), .webm (VP9)": the containers whose default codec keeps alpha, for the
// note that a render is composited over black.
std::string AlphaKeepingContainers();

}  // namespace afterglaze::cli
