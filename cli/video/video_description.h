// How a video's pixels are to be understood, carried from the input into the output: the colour
// description its stream tags give (or that players assume where it gives none) and the shape
// of its samples. Values are the code points of ITU-T H.273, which libavutil's AVCOL_* enums
// use, so the tool's own headers need nothing of FFmpeg.
#pragma once

namespace afterglaze::cli {

struct VideoColour {
    int matrix = 1;     // AVColorSpace: 1 BT.709, 6 SMPTE 170M (BT.601), 9 BT.2020 NCL, ...
    int range = 1;      // AVColorRange: 1 limited ("tv"), 2 full ("pc")
    int primaries = 1;  // AVColorPrimaries: 1 BT.709, 6 SMPTE 170M, 9 BT.2020, ...
    int transfer = 1;   // AVColorTransferCharacteristic: 1 BT.709, 6 SMPTE 170M, 13 sRGB, ...
    friend bool operator==(const VideoColour&, const VideoColour&) = default;
};

// The sample (pixel) aspect ratio as a container keeps it; 1:1 for square samples.
struct SampleAspect {
    int num = 1;
    int den = 1;
    friend bool operator==(const SampleAspect&, const SampleAspect&) = default;
};

}  // namespace afterglaze::cli
