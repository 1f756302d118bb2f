/*
 * Decides how a video is encoded and turns that decision into ffmpeg arguments. The output name's
 * extension finds a container, which supplies a default codec and the audio it can hold.
 * ChooseVideoEncoding checks the codec, container and quality against two constant tables and
 * returns a VideoEncoding pointing at a codec row. EncoderArgs later combines that row with the
 * render's depth and the alpha choice. Because the checks come first, EncoderArgs can use the
 * settings without testing them again.
 */
#include "cli/video_codecs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "cli/cli_error.h"

namespace afterglaze::cli {

// One row of what a codec accepts and how ffmpeg is asked for it. The two alpha formats are filled
// in together or left empty together, since KeepsAlpha looks only at the 8-bit one.
struct VideoCodec {
    std::string_view name;         // as --codec takes it
    std::string_view description;  // for messages
    std::vector<std::string_view> containers;
    std::vector<std::string> args;  // before the pixel format
    // Pixel formats: 8 and 16 bits with alpha, then 8 and 16 bits without; alpha formats empty
    // when the codec holds none.
    std::string_view alpha8, alpha16, opaque8, opaque16;
    // --quality: the option it sets and its scale (empty: the codec takes none).
    std::string_view qualityOption;
    // Both ends are allowed, and the low end is the best quality, as the error message says.
    int qualityLow = 0, qualityHigh = 0;
    // Used when no quality is asked for; without a value, no quality option is passed and the
    // encoder's own default applies.
    std::optional<int> qualityDefault;
    // Leads EncoderArgs to add the BT.709 arguments. The vp9 row leaves it false although its
    // formats are 4:2:0 too, and is matched there by name.
    bool yuv420 = false;
};

namespace {

// H.264 4:2:0, VP9 and the MPEG codecs are tagged and converted as HD video (BT.709), which is
// what players assume.
const std::vector<std::string> kBt709 = {"-colorspace", "bt709",      "-color_primaries",
                                         "bt709",       "-color_trc", "bt709"};

// The order is the one CodecListText shows. VideoEncoding keeps pointers into this array, which
// lasts as long as the program.
const VideoCodec kCodecs[] = {
    {"h264",
     "H.264",
     {".mp4", ".m4v", ".mkv", ".mov", ".avi"},
     {"-c:v", "libx264", "-profile:v", "high"},
     "",
     "",
     "yuv420p",
     "yuv420p",
     "-crf",
     0,
     51,
     18,
     true},
    {"prores4444",
     "ProRes 4444",
     {".mov", ".mkv"},
     {"-c:v", "prores_ks", "-profile:v", "4444", "-vendor", "apl0"},
     "yuva444p10le",
     "yuva444p10le",
     "yuv444p10le",
     "yuv444p10le",
     "-q:v",
     1,
     32,
     std::nullopt},
    {"prores422hq",
     "ProRes 422 HQ",
     {".mov", ".mkv"},
     {"-c:v", "prores_ks", "-profile:v", "3", "-vendor", "apl0"},
     "",
     "",
     "yuv422p10le",
     "yuv422p10le",
     "-q:v",
     1,
     32,
     std::nullopt},
    {"vp9",
     "VP9",
     {".webm", ".mkv", ".mp4"},
     {"-c:v", "libvpx-vp9", "-b:v", "0", "-row-mt", "1"},
     "yuva420p",
     "yuva420p",
     "yuv420p",
     "yuv420p10le",
     "-crf",
     0,
     63,
     24},
    {"ffv1",
     "FFV1 (lossless)",
     {".mkv", ".avi"},
     {"-c:v", "ffv1", "-level", "3"},
     "bgra",
     "rgba64le",
     "bgr0",
     "rgb48le",
     "",
     0,
     0,
     std::nullopt},
    {"png",
     "PNG (lossless)",
     {".mov", ".mkv", ".avi"},
     {"-c:v", "png"},
     "rgba",
     "rgba64be",
     "rgb24",
     "rgb48be",
     "",
     0,
     0,
     std::nullopt},
    // The defaults of the remaining containers.
    {"gif", "GIF", {".gif"}, {"-c:v", "gif"}, "", "", "", "", "", 0, 0, std::nullopt},
    {"mpeg4",
     "MPEG-4 Visual",
     {".avi", ".mp4", ".m4v", ".mkv", ".mov"},
     {"-c:v", "mpeg4"},
     "",
     "",
     "yuv420p",
     "yuv420p",
     "-q:v",
     1,
     31,
     2,
     true},
    {"mpeg2",
     "MPEG-2",
     {".mxf", ".mkv"},
     {"-c:v", "mpeg2video"},
     "",
     "",
     "yuv420p",
     "yuv420p",
     "-q:v",
     1,
     31,
     2,
     true},
};

// The default codec must be a name in kCodecs whose containers include this extension; otherwise
// ChooseVideoEncoding would fail for a user who named no codec.
struct ContainerDefault {
    std::string_view extension;
    std::string_view codec;
    std::vector<std::string_view> audio;  // codecs it holds unchanged; {"*"}: any
};

// Every video container the tool reads and writes (through ffmpeg), in the order messages
// list them.
const ContainerDefault kContainers[] = {
    {".mp4", "h264", {"aac", "mp3", "ac3", "eac3", "alac", "opus", "flac"}},
    {".m4v", "h264", {"aac", "mp3", "ac3", "eac3", "alac"}},
    {".mov",
     "prores4444",
     {"aac", "mp3", "ac3", "eac3", "alac", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be",
      "pcm_s32le", "pcm_f32le"}},
    {".mkv", "h264", {"*"}},
    {".webm", "vp9", {"opus", "vorbis"}},
    {".avi", "mpeg4", {"mp3", "ac3", "pcm_s16le", "pcm_s24le", "pcm_u8"}},
    {".gif", "gif", {}},
    {".mxf", "mpeg2", {"pcm_s16le", "pcm_s24le"}},
};

// "clip.MOV" gives ".mov", so the tables need only lower-case entries. A name without an extension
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

// For callers that need a container: an unknown extension throws here, where FindContainer returns
// null.
const ContainerDefault& ContainerOf(const std::string& output) {
    if (const ContainerDefault* container = FindContainer(output)) return *container;
    throw CliError(output + ": is no video container the tool writes");
}

// Names are compared exactly, so "H264" is not found.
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

// Judges by the extension alone; the file is not opened and need not exist.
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

// Needs `codec` to be set, as the other methods do; ChooseVideoEncoding sets it.
bool VideoEncoding::KeepsAlpha() const {
    return !noAlpha && !codec->alpha8.empty();
}

std::string VideoEncoding::CodecName() const {
    return std::string(codec->description);
}

// 4:2:0 stores one colour sample for each 2 by 2 block of pixels. Of the codecs flagged yuv420,
// only h264 is held to an even size here.
bool VideoEncoding::NeedsEvenSize() const {
    return codec->yuv420 && codec->name == "h264";
}

std::vector<std::string> VideoEncoding::EncoderArgs(int depth) const {
    std::vector<std::string> args = codec->args;
    // At depth 16 vp9 gives "yuva420p" with alpha but "yuv420p10le" without, so keeping alpha
    // costs it the extra bits.
    const std::string_view format = KeepsAlpha() ? (depth == 16 ? codec->alpha16 : codec->alpha8)
                                                 : (depth == 16 ? codec->opaque16 : codec->opaque8);
    // The -color options only label the stream; the scale filter does the conversion to the BT.709
    // matrix and limited range. Both are needed for the label to be true. The filter also sets the
    // pixel format, so no -pix_fmt is added in this branch.
    if (codec->yuv420 || codec->name == "vp9") {
        args.insert(args.end(), kBt709.begin(), kBt709.end());
        args.insert(args.end(), {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=" +
                                            std::string(format)});
    } else if (!format.empty()) {
        // The gif row names no pixel format, which leaves the choice to ffmpeg.
        args.insert(args.end(), {"-pix_fmt", std::string(format)});
    }
    // Tests whether a value is present, not whether it is nonzero, so a requested 0 is kept. With
    // nothing requested, h264 gets "-crf 18" and prores4444 gets no option.
    if (const std::optional<int> q = quality ? quality : codec->qualityDefault) {
        args.insert(args.end(), {std::string(codec->qualityOption), std::to_string(*q)});
    }
    return args;
}

// "out.mov" without a codec name becomes prores4444. The container is settled first, since it
// supplies the default codec, and the quality last, since its range depends on the codec.
VideoEncoding ChooseVideoEncoding(const std::string& output, const std::optional<std::string>& name,
                                  std::optional<int> quality, bool noAlpha) {
    const ContainerDefault& container = ContainerOf(output);
    VideoEncoding encoding;
    encoding.noAlpha = noAlpha;
    encoding.codec = FindCodec(name ? *name : container.codec);
    if (!encoding.codec) {
        // Reading *name is valid here: each container's default is in kCodecs, so a failed lookup
        // means the user gave a name.
        throw UsageError("--codec " + *name + ": unknown; choose one of " + CodecListText());
    }
    const VideoCodec& codec = *encoding.codec;
    // Catches pairs such as vp9 in ".mov", and lists the containers that would work.
    if (std::find(codec.containers.begin(), codec.containers.end(), container.extension) ==
        codec.containers.end()) {
        throw UsageError(output + ": " + std::string(container.extension) + " cannot hold " +
                         std::string(codec.description) + "; " + std::string(codec.name) +
                         " goes into " + Joined(codec.containers));
    }
    if (quality) {
        // Codecs with an empty option, such as ffv1, refuse any quality, so EncoderArgs never
        // emits a value without an option name.
        if (codec.qualityOption.empty()) {
            throw UsageError("--quality " + std::to_string(*quality) + ": " +
                             std::string(codec.description) + " takes no quality setting");
        }
        // For prores4444, 1 and 32 pass while 0 and 33 are refused.
        if (*quality < codec.qualityLow || *quality > codec.qualityHigh) {
            throw UsageError("--quality " + std::to_string(*quality) + ": " +
                             std::string(codec.description) + " takes " +
                             std::to_string(codec.qualityLow) + " (best) to " +
                             std::to_string(codec.qualityHigh));
        }
        encoding.quality = quality;
    }
    return encoding;
}

// True when the audio can be kept as it is: aac in ".mp4" is, aac in ".webm" is not. A gif has an
// empty list, so the answer is false for any codec. Throws when `output` is no known container.
bool ContainerHoldsAudio(const std::string& output, const std::string& audioCodec) {
    const ContainerDefault& container = ContainerOf(output);
    for (std::string_view held : container.audio) {
        if (held == "*" || held == audioCodec) return true;
    }
    return false;
}

std::string CodecListText() {
    std::string text;
    for (const VideoCodec& codec : kCodecs) {
        text += (text.empty() ? "" : ", ") + std::string(codec.name);
    }
    return text;
}

}  // namespace afterglaze::cli
