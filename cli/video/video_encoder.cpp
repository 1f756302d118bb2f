/*
 * Settles the colour description of a video output and opens the encoder that writes it.
 * TaggedColour reduces the input's description to what the codec can convert and express. Its
 * result belongs in EncoderSettings::colour, which OpenEncoder copies into the codec context, so
 * that the tags match the pixels. A setup that fails ends in a CliError that starts with the
 * output's path.
 */
#include "cli/video/video_encoder.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

#include "cli/cli_error.h"
#include "cli/video/video_colour.h"
#include "cli/video/video_log.h"

namespace afterglaze::cli {
namespace {

// An encoder not named here counts as limited, so a new codec that can flag full range has to be
// added to the list to keep it.
bool SaysFullRange(const VideoEncoding& encoding) {
    // H.264 and VP9 flag the range in their streams; ProRes and the MPEG codecs are limited.
    const std::string encoder = encoding.EncoderName();
    return encoder == "libx264" || encoder == "libvpx-vp9";
}

// MPEG-4 Visual as FFmpeg writes it says nothing of its colour, nor does .avi around it.
bool SaysMatrix(const VideoEncoding& encoding) {
    return encoding.EncoderName() != "mpeg4";
}

// The matrices an output may keep. Others, such as RGB, unspecified or BT.2020 constant luminance,
// give way to AssumedMatrix in TaggedColour.
bool IsConvertibleMatrix(int matrix) {
    return matrix == AVCOL_SPC_BT709 || matrix == AVCOL_SPC_FCC || matrix == AVCOL_SPC_BT470BG ||
           matrix == AVCOL_SPC_SMPTE170M || matrix == AVCOL_SPC_SMPTE240M ||
           matrix == AVCOL_SPC_BT2020_NCL;
}

}  // namespace

VideoColour TaggedColour(const VideoEncoding& encoding, const VideoColour& input, int height) {
    if (encoding.IsGif()) {
        return {AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED,
                AVCOL_TRC_UNSPECIFIED};
    }
    VideoColour tagged = input;
    if (encoding.StoresRgb()) {
        tagged.matrix = AVCOL_SPC_RGB;
        tagged.range = AVCOL_RANGE_JPEG;
        return tagged;
    }
    // Where there is no matrix to keep, or no way to say it, the one players assume.
    if (!IsConvertibleMatrix(tagged.matrix) || !SaysMatrix(encoding)) {
        // This also replaces a convertible matrix when the codec is mpeg4: BT.2020 input cannot be
        // announced there, so its frames take the matrix chosen by height.
        tagged.matrix = AssumedMatrix(height);
    }
    // Full range needs both a full-range input and a codec that flags it. Full input stays full
    // for libx264 and becomes limited for mpeg4; input of unspecified range becomes limited too.
    const bool full = tagged.range == AVCOL_RANGE_JPEG && SaysFullRange(encoding);
    tagged.range = full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return tagged;
}

CodecContext OpenEncoder(const std::string& path, const VideoEncoding& encoding,
                         const EncoderSettings& settings) {
    // Declared to return a CodecContext although it only throws, so that `return fail(...)` fits
    // wherever a context is expected.
    auto fail = [&](const std::string& why) -> CodecContext {
        throw CliError(path + ": " + encoding.CodecName() + " cannot be set up: " + why);
    };
    const AVCodec* codec = avcodec_find_encoder_by_name(encoding.EncoderName().c_str());
    if (!codec) return fail("this FFmpeg has no " + encoding.EncoderName() + " encoder");
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    AVCodecContext& c = *context;
    c.width = settings.width;
    c.height = settings.height;
    c.pix_fmt = av_get_pix_fmt(encoding.PixelFormat(settings.depth).c_str());
    // The time base is the inverse of the rate, so one tick is one frame: at 30000/1001 fps a tick
    // lasts 1001/30000 s.
    c.time_base = {int(settings.rate.den), int(settings.rate.num)};
    c.framerate = {int(settings.rate.num), int(settings.rate.den)};
    c.sample_aspect_ratio = {settings.aspect.num, settings.aspect.den};
    c.colorspace = AVColorSpace(settings.colour.matrix);
    c.color_range = AVColorRange(settings.colour.range);
    c.color_primaries = AVColorPrimaries(settings.colour.primaries);
    c.color_trc = AVColorTransferCharacteristic(settings.colour.transfer);
    // Has to be set before avcodec_open2, which is when an encoder lays out its headers.
    if (settings.globalHeader) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    for (const auto& [key, value] : encoding.EncoderOptions(settings.threads)) {
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    }
    // avcodec_open2 takes out the options it recognises and leaves the rest in the dictionary. A
    // leftover key is copied before av_dict_free releases it, and is reported only if the opening
    // itself succeeded, so the codec's own error comes first.
    const int error = avcodec_open2(&c, codec, &options);
    const AVDictionaryEntry* unused = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    const std::string unusedKey = unused ? unused->key : "";
    av_dict_free(&options);
    if (error < 0) return fail(LibavReason(error));
    if (!unusedKey.empty()) return fail(encoding.EncoderName() + " has no option " + unusedKey);
    return context;
}

}  // namespace afterglaze::cli
