// The colour description a video's frames are decoded with: the stream's tags, and where it
// has none, what players assume: BT.709 for frames of 720 lines or more, BT.601 (SMPTE 170M)
// below, limited range; RGB-coded video untagged is taken as an image sequence is (BT.709, sRGB).
#pragma once

#include "cli/video/video_description.h"

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace afterglaze::cli {

VideoColour DecodingColour(const AVCodecParameters& parameters);

// The matrix players assume for untagged frames of `height` lines: BT.709 from 720 lines,
// SMPTE 170M (BT.601) below.
int AssumedMatrix(int height);

}  // namespace afterglaze::cli
