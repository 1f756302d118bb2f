// The video codecs the tool writes through ffmpeg: a default per container that keeps what
// the render holds where the container can, and a short list to choose from with --codec.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace afterglaze::cli {

struct VideoCodec;

// True for the extensions of the video containers, which are handed to ffmpeg.
bool IsVideoName(const std::string& name);
// Those extensions as messages list them: ".mp4, .m4v, ...".
std::string VideoExtensionList();

// What a video output is written with, chosen and checked before anything is rendered.
struct VideoEncoding {
    const VideoCodec* codec = nullptr;
    std::optional<int> quality;  // the codec's own scale; unset: its default
    bool noAlpha = false;        // --no-alpha: composite over black instead of keeping alpha

    // Whether the frames keep their alpha in the file.
    bool KeepsAlpha() const;
    // "H.264", "ProRes 4444", ... for messages.
    std::string CodecName() const;
    // ffmpeg's output options for frames of `depth` bits.
    std::vector<std::string> EncoderArgs(int depth) const;
    // Whether the codec needs an even width and height (4:2:0 chroma).
    bool NeedsEvenSize() const;
};

// The encoding for `output` (a video name): the container's default codec, or `codec` as
// --codec names it, with --quality and --no-alpha. Throws UsageError for an unknown codec, one
// the container cannot hold, or a quality outside the codec's scale.
VideoEncoding ChooseVideoEncoding(const std::string& output,
                                  const std::optional<std::string>& codec,
                                  std::optional<int> quality, bool noAlpha);

// Whether the container of `output` can hold an audio stream of FFmpeg's codec name unchanged.
bool ContainerHoldsAudio(const std::string& output, const std::string& audioCodec);

// The --codec names with what each is, for --help.
std::string CodecListText();

}  // namespace afterglaze::cli
