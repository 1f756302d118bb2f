/*
 * Picks and checks the encoder settings for a video output from two constant tables, one of codecs
 * and one giving each container its default codec. ChooseVideoEncoding looks up the file
 * extension, then the codec, and returns a VideoEncoding that points at the codec's row. The
 * VideoEncoding methods read that row, so they need `codec` set; they turn it into encoder options
 * and a pixel format. The text functions build their lists from the same tables, so messages
 * follow any change to a row.
 */
#include "cli/video/video_codecs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "cli/cli_error.h"

namespace afterglaze::cli {

// How --quality reaches the encoder: its CRF option, or the fixed quantiser that ffmpeg's -q:v
// sets (global_quality in lambda units, with the qscale flag).
enum class Quality { None, Crf, Quantiser };

// The rows of kCodecs fill these fields by position and may stop early, so a new field belongs at
// the end, with a default that suits the rows that leave it out.
struct VideoCodec {
    std::string_view name;         // as --codec takes it
    std::string_view description;  // for messages
    // Lower case with the dot, as they are compared with the extensions in kContainers.
    std::vector<std::string_view> containers;
    std::string_view encoder;  // libavcodec's name
    std::vector<CodecOption> options;
    // Pixel formats: 8 and 16 bits with alpha, then 8 and 16 bits without; alpha formats empty
    // when the codec holds none.
    std::string_view alpha8, alpha16, opaque8, opaque16;
    // --quality: how it is set and its scale (None: the codec takes none).
    Quality quality = Quality::None;
    // Both ends are allowed, and the low end is the best quality.
    int qualityLow = 0, qualityHigh = 0;
    // Unset: no quality option is passed, and the encoder's own default applies.
    std::optional<int> qualityDefault;
    bool yuv420 = false;
    bool rgb = false;  // stores RGB as it is
};

namespace {

// VideoEncoding keeps pointers into this table, which lives as long as the program. Names must be
// unique, as FindCodec takes the first match, and the row order is the order CodecListText shows.
const VideoCodec kCodecs[] = {
    {"h264",
     "H.264",
     {".mp4", ".m4v", ".mkv", ".mov", ".avi"},
     "libx264",
     {{"profile", "high"}},
     "",
     "",
     "yuv420p",
     "yuv420p",
     Quality::Crf,
     0,
     51,
     18,
     true},
    {"prores4444",
     "ProRes 4444",
     {".mov", ".mkv"},
     "prores_ks",
     {{"profile", "4444"}, {"vendor", "apl0"}},
     "yuva444p10le",
     "yuva444p10le",
     "yuv444p10le",
     "yuv444p10le",
     Quality::Quantiser,
     1,
     32,
     std::nullopt},
    {"prores422hq",
     "ProRes 422 HQ",
     {".mov", ".mkv"},
     "prores_ks",
     {{"profile", "hq"}, {"vendor", "apl0"}},
     "",
     "",
     "yuv422p10le",
     "yuv422p10le",
     Quality::Quantiser,
     1,
     32,
     std::nullopt},
    // Constant quality: no target rate, the CRF alone; rows of a frame encoded in parallel.
    {"vp9",
     "VP9",
     {".webm", ".mkv", ".mp4"},
     "libvpx-vp9",
     {{"b", "0"}, {"row-mt", "1"}},
     "yuva420p",
     "yuva420p",
     "yuv420p",
     "yuv420p10le",
     Quality::Crf,
     0,
     63,
     24},
    {"ffv1",
     "FFV1 (lossless)",
     {".mkv", ".avi"},
     "ffv1",
     {{"level", "3"}},
     "bgra",
     "rgba64le",
     "bgr0",
     "rgb48le",
     Quality::None,
     0,
     0,
     std::nullopt,
     false,
     true},
    {"png",
     "PNG (lossless)",
     {".mov", ".mkv", ".avi"},
     "png",
     {},
     "rgba",
     "rgba64be",
     "rgb24",
     "rgb48be",
     Quality::None,
     0,
     0,
     std::nullopt,
     false,
     true},
    // The defaults of the remaining containers.
    {"gif", "GIF", {".gif"}, "gif", {}, "", "", "pal8", "pal8", Quality::None, 0, 0, std::nullopt},
    {"mpeg4",
     "MPEG-4 Visual",
     {".avi", ".mp4", ".m4v", ".mkv", ".mov"},
     "mpeg4",
     {},
     "",
     "",
     "yuv420p",
     "yuv420p",
     Quality::Quantiser,
     1,
     31,
     2,
     true},
    {"mpeg2",
     "MPEG-2",
     {".mxf", ".mkv"},
     "mpeg2video",
     {},
     "",
     "",
     "yuv420p",
     "yuv420p",
     Quality::Quantiser,
     1,
     31,
     2,
     true},
};

struct ContainerDefault {
    std::string_view extension;
    // Must name a row of kCodecs: AlphaKeepingContainers uses the result of FindCodec without a
    // null check.
    std::string_view codec;
};

// Every video container the tool reads and writes, in the order messages list them.
const ContainerDefault kContainers[] = {
    {".mp4", "h264"}, {".m4v", "h264"},  {".mov", "prores4444"}, {".mkv", "h264"},
    {".webm", "vp9"}, {".avi", "mpeg4"}, {".gif", "gif"},        {".mxf", "mpeg2"},
};

// Keeps the dot and only the last extension: "a.b.MOV" gives ".mov". A name without an extension
// gives an empty string, which matches no container.
std::string LowerExtension(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

const ContainerDefault* FindContainer(const std::string& name) {
    const std::string extension = LowerExtension(name);
    for (const ContainerDefault& container : kContainers) {
        if (container.extension == extension) return &container;
    }
    return nullptr;
}

const ContainerDefault& ContainerOf(const std::string& output) {
    if (const ContainerDefault* container = FindContainer(output)) return *container;
    throw CliError(output + ": is no video container the tool writes");
}

const VideoCodec* FindCodec(std::string_view name) {
    for (const VideoCodec& codec : kCodecs) {
        if (codec.name == name) return &codec;
    }
    return nullptr;
}

std::string Joined(const std::vector<std::string_view>& items) {
    std::string text;
    for (std::string_view item : items) text += (text.empty() ? "" : ", ") + std::string(item);
    return text;
}

}  // namespace

bool IsVideoName(const std::string& name) {
    return FindContainer(name) != nullptr;
}

std::string VideoExtensionList() {
    std::vector<std::string_view> extensions;
    for (const ContainerDefault& container : kContainers) {
        extensions.push_back(container.extension);
    }
    return Joined(extensions);
}

// Only the 8-bit format is looked at, so a row must fill alpha8 and alpha16 together or leave both
// empty.
bool VideoEncoding::HoldsAlpha() const {
    return !codec->alpha8.empty();
}

bool VideoEncoding::KeepsAlpha() const {
    return !noAlpha && HoldsAlpha();
}

std::string VideoEncoding::CodecName() const {
    return std::string(codec->description);
}

std::string VideoEncoding::EncoderName() const {
    return std::string(codec->encoder);
}

// The mpeg4 and mpeg2 rows set yuv420 as well; the name test limits the answer to h264.
bool VideoEncoding::NeedsEvenSize() const {
    return codec->yuv420 && codec->name == "h264";
}

bool VideoEncoding::StoresRgb() const {
    return codec->rgb;
}

bool VideoEncoding::IsGif() const {
    return codec->name == "gif";
}

// Works on a copy of the row's options, then adds threads and quality. For h264 with nothing set
// by the user and `threads` 0 the result is profile=high, threads=auto, crf=18.
std::vector<CodecOption> VideoEncoding::EncoderOptions(int threads) const {
    std::vector<CodecOption> options = codec->options;
    options.emplace_back("threads", threads > 0 ? std::to_string(threads) : "auto");
    // The condition tests whether a value is present, not whether it is nonzero, so a chosen CRF
    // of 0 still reaches the encoder.
    if (const std::optional<int> q = quality ? quality : codec->qualityDefault) {
        if (codec->quality == Quality::Crf) options.emplace_back("crf", std::to_string(*q));
        if (codec->quality == Quality::Quantiser) {
            // global_quality counts in lambda units: the default quantiser 2 of mpeg4 becomes 2 *
            // 118 = 236.
            constexpr int kLambdaPerQuantiser = 118;  // FF_QP2LAMBDA
            // The plus sign adds the flag to those already set instead of replacing them.
            options.emplace_back("flags", "+qscale");
            options.emplace_back("global_quality", std::to_string(*q * kLambdaPerQuantiser));
        }
    }
    return options;
}

// Only a depth of exactly 16 picks the deep formats. For vp9 at 16 bits that is yuva420p while
// alpha is kept, and yuv420p10le with noAlpha.
std::string VideoEncoding::PixelFormat(int depth) const {
    return std::string(KeepsAlpha() ? (depth == 16 ? codec->alpha16 : codec->alpha8)
                                    : (depth == 16 ? codec->opaque16 : codec->opaque8));
}

// The container is checked first, as its default codec and the later checks depend on it.
// "clip.mov" with "vp9" finds .mov, then the vp9 row, and fails because that row lists only .webm,
// .mkv and .mp4.
VideoEncoding ChooseVideoEncoding(const std::string& output, const std::optional<std::string>& name,
                                  std::optional<int> quality, bool noAlpha) {
    const ContainerDefault& container = ContainerOf(output);
    VideoEncoding encoding;
    encoding.noAlpha = noAlpha;
    encoding.codec = FindCodec(name ? *name : container.codec);
    // Only a name from the caller can be unknown, since the container defaults all have rows; that
    // is why *name may be read here.
    if (!encoding.codec) {
        throw UsageError("--codec " + *name + ": unknown; choose one of " + CodecListText());
    }
    const VideoCodec& codec = *encoding.codec;
    if (std::find(codec.containers.begin(), codec.containers.end(), container.extension) ==
        codec.containers.end()) {
        throw UsageError(output + ": " + std::string(container.extension) + " cannot hold " +
                         std::string(codec.description) + "; " + std::string(codec.name) +
                         " goes into " + Joined(codec.containers));
    }
    if (quality) {
        // Tested before the range: these rows have the scale 0 to 0, so a quality of 0 would
        // otherwise be accepted.
        if (codec.quality == Quality::None) {
            throw UsageError("--quality " + std::to_string(*quality) + ": " +
                             std::string(codec.description) + " takes no quality setting");
        }
        // For h264, 0 and 51 pass while -1 and 52 are refused.
        if (*quality < codec.qualityLow || *quality > codec.qualityHigh) {
            throw UsageError("--quality " + std::to_string(*quality) + ": " +
                             std::string(codec.description) + " takes " +
                             std::to_string(codec.qualityLow) + " (best) to " +
                             std::to_string(codec.qualityHigh));
        }
        // Without a request it stays unset, and EncoderOptions falls back to the row's default.
        encoding.quality = quality;
    }
    return encoding;
}

std::string CodecListText() {
    std::string text;
    for (const VideoCodec& codec : kCodecs) {
        text += (text.empty() ? "" : ", ") + std::string(codec.name);
    }
    return text;
}

// Judges each container by its default codec alone: .mkv is left out because its default is h264,
// although ffv1 in .mkv keeps alpha.
std::string AlphaKeepingContainers() {
    std::string text;
    for (const ContainerDefault& container : kContainers) {
        const VideoCodec* codec = FindCodec(container.codec);
        if (codec->alpha8.empty()) continue;
        text += (text.empty() ? "" : ", ") + std::string(container.extension) + " (" +
                std::string(codec->description) + ")";
    }
    return text;
}

}  // namespace afterglaze::cli
