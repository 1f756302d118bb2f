/*
 * Settles the matrix, range, primaries and transfer for a stream's frames. DecodingColour first
 * fills in assumptions from the pixel format, the frame height and the matrix, then lets usable
 * primaries and transfer tags replace them.
 */
#include "cli/video/video_colour.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace afterglaze::cli {
namespace {

bool Tagged(int value) {
    return value != 2 && value != 0 && value != 3;  // unspecified and reserved code points
}

// These formats carry full range in the format itself, so they count as full range even when the
// stream's range tag does not say so.
bool FullRangeFormat(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return false;
    }
}

// The primaries that go with a matrix, for a stream that tags only the matrix.
int PrimariesOfMatrix(int matrix, bool hd) {
    switch (matrix) {
        case AVCOL_SPC_BT709:
            return AVCOL_PRI_BT709;
        case AVCOL_SPC_BT470BG:
            return AVCOL_PRI_BT470BG;
        case AVCOL_SPC_SMPTE170M:
            return AVCOL_PRI_SMPTE170M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return AVCOL_PRI_BT2020;
        default:
            return hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    }
}

}  // namespace

// The limit is inclusive: 720 lines give BT.709, 576 give SMPTE 170M.
int AssumedMatrix(int height) {
    return height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

VideoColour DecodingColour(const AVCodecParameters& parameters) {
    const AVPixelFormat format = AVPixelFormat(parameters.format);
    const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(format);
    // An unknown format has no descriptor and is handled as YUV.
    const bool rgb = pixels && (pixels->flags & AV_PIX_FMT_FLAG_RGB);
    const bool hd = parameters.height >= 720;
    VideoColour colour;
    if (rgb) {
        colour = {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AVCOL_PRI_BT709, AVCOL_TRC_IEC61966_2_1};
    } else {
        colour.matrix = Tagged(parameters.color_space) ? parameters.color_space
                                                       : AssumedMatrix(parameters.height);
        colour.range = parameters.color_range == AVCOL_RANGE_JPEG || FullRangeFormat(format)
                           ? AVCOL_RANGE_JPEG
                           : AVCOL_RANGE_MPEG;
        // Follows the matrix just chosen, tagged or assumed, so the two agree unless the stream
        // tags its primaries too.
        colour.primaries = PrimariesOfMatrix(colour.matrix, hd);
        colour.transfer = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
        if (colour.matrix == AVCOL_SPC_BT2020_NCL || colour.matrix == AVCOL_SPC_BT2020_CL) {
            colour.transfer = AVCOL_TRC_BT709;  // the same curve as BT.2020's at 10 bits
        }
    }
    // Must come after both branches, or the assumed values would overwrite the stream's own tags.
    if (Tagged(parameters.color_primaries)) colour.primaries = parameters.color_primaries;
    if (Tagged(parameters.color_trc)) colour.transfer = parameters.color_trc;
    if (rgb && parameters.color_range == AVCOL_RANGE_JPEG) colour.range = AVCOL_RANGE_JPEG;
    return colour;
}

}  // namespace afterglaze::cli
