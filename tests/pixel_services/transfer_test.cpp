// transfer_rect at 8 bits (0..255) and 16 bits (0..32768) per channel, against results worked
// out by hand from the W3C Compositing and Blending Level 1 formulas: one runner, a table per
// depth. With an opaque destination the result is opacity x B(D, S) + (1 - opacity) x D; with a
// translucent one, the general source-over of the blended colour (see transfer_rect_pixel.h).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "pixel_services/image.h"
#include "pixel_services/transfer_rect.h"

namespace {

using afterglaze::pixels::Image;
using afterglaze::pixels::PixelDepth;
using afterglaze::pixels::TransferRect;

template <typename Pixel>
struct TransferCase {
    using Channel = decltype(Pixel::alpha);
    const char* name;
    PF_TransferMode mode;
    Pixel src;
    Pixel dst;
    Channel opacity;  // opacity at 8 bits, opacitySu at 16 bits
    Pixel expected;
};

// 8 bits. The colours are multiples of 51, so every operand is a fifth: the source S = (0.8,
// 0.4, 0.2) and the destination D = (0.2, 0.6, 1). Each mode is tried opaque over opaque at full
// and at partial opacity (153, 0.6), with both pixels translucent (source alpha 0.4 over
// destination alpha 0.6), with a translucent source at partial opacity (alpha 0.4 x 0.6 = 0.24),
// and at the channel maxima, source (1, 1, 0) over destination (1, 0, 1).
// clang-format off
constexpr TransferCase<PF_Pixel8> kCases8[] = {

    // Behind: the destination over the source, no blend. Both translucent: ao = 0.6 + 0.4 x 0.4
    // = 0.76 (193.8), Co = (0.6 x D + 0.16 x S) / 0.76.
    {"BehindOpaque", PF_Xfer_BEHIND, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 51, 153, 255}},
    {"BehindPartialOpacity", PF_Xfer_BEHIND, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 51, 153, 255}},
    {"BehindBothTranslucent", PF_Xfer_BEHIND, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 83, 142, 212}},
    {"BehindTranslucentSourcePartialOpacity", PF_Xfer_BEHIND, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 51, 153, 255}},
    {"BehindChannelMaxima", PF_Xfer_BEHIND, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 0, 255}},
    {"BehindTransparentDestination", PF_Xfer_BEHIND, {153, 204, 102, 51}, {0, 51, 153, 255}, 255, {153, 204, 102, 51}},

    // In front: normal, B = S. Opacity 0.6 over an opaque destination: 0.6 x S + 0.4 x D =
    // (0.56, 0.48, 0.52), that is (142.8, 122.4, 132.6).
    {"InFrontOpaque", PF_Xfer_IN_FRONT, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 204, 102, 51}},
    {"InFrontPartialOpacity", PF_Xfer_IN_FRONT, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 143, 122, 133}},
    {"InFrontBothTranslucent", PF_Xfer_IN_FRONT, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 132, 126, 148}},
    {"InFrontTranslucentSourcePartialOpacity", PF_Xfer_IN_FRONT, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 88, 141, 206}},
    {"InFrontChannelMaxima", PF_Xfer_IN_FRONT, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 255, 0}},
    {"InFrontTransparentDestination", PF_Xfer_IN_FRONT, {153, 204, 102, 51}, {0, 51, 153, 255}, 255, {153, 204, 102, 51}},

    // Screen: B = D + S - D x S = (0.84, 0.76, 1), that is (214.2, 193.8, 255).
    {"ScreenOpaque", PF_Xfer_SCREEN, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 214, 194, 255}},
    {"ScreenPartialOpacity", PF_Xfer_SCREEN, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 149, 177, 255}},
    {"ScreenBothTranslucent", PF_Xfer_SCREEN, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 135, 155, 212}},
    {"ScreenTranslucentSourcePartialOpacity", PF_Xfer_SCREEN, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 90, 163, 255}},
    {"ScreenChannelMaxima", PF_Xfer_SCREEN, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 255, 255}},

    // Add: B = min(1, D + S) = (1, 1, 1); at the maxima 1 + 1 stays 1.
    {"AddOpaque", PF_Xfer_ADD, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 255, 255, 255}},
    {"AddPartialOpacity", PF_Xfer_ADD, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 173, 214, 255}},
    {"AddBothTranslucent", PF_Xfer_ADD, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 148, 174, 212}},
    {"AddTranslucentSourcePartialOpacity", PF_Xfer_ADD, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 100, 177, 255}},
    {"AddChannelMaxima", PF_Xfer_ADD, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 255, 255}},

    // Soft light: red, S > 0.5 and D <= 0.25, so D(0.2) = ((3.2 - 12) x 0.2 + 4) x 0.2 = 0.448
    // and B = 0.2 + 0.6 x 0.248 = 0.3488; green, B = 0.6 - 0.2 x 0.6 x 0.4 = 0.552; blue, B = 1.
    // That is (88.94, 140.76, 255).
    {"SoftLightOpaque", PF_Xfer_SOFT_LIGHT, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 89, 141, 255}},
    {"SoftLightPartialOpacity", PF_Xfer_SOFT_LIGHT, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 74, 146, 255}},
    {"SoftLightBothTranslucent", PF_Xfer_SOFT_LIGHT, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 95, 138, 212}},
    {"SoftLightTranslucentSourcePartialOpacity", PF_Xfer_SOFT_LIGHT, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 60, 150, 255}},
    {"SoftLightChannelMaxima", PF_Xfer_SOFT_LIGHT, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 0, 255}},
    // Below 0.25 the curve D(Cb) parts from sqrt(Cb): red, D(10 / 255) = 0.13937, which S = 1
    // takes whole (35.54); sqrt would give 0.198 (50).
    {"SoftLightDarkDestination", PF_Xfer_SOFT_LIGHT, {255, 255, 204, 153}, {255, 10, 30, 60}, 255, {255, 36, 63, 73}},

    // Hard light: red, screen(0.2, 0.6) = 0.68; green, 0.6 x 0.8 = 0.48; blue, 1 x 0.4 = 0.4.
    // That is (173.4, 122.4, 102).
    {"HardLightOpaque", PF_Xfer_HARD_LIGHT, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 173, 122, 102}},
    {"HardLightPartialOpacity", PF_Xfer_HARD_LIGHT, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 124, 135, 163}},
    {"HardLightBothTranslucent", PF_Xfer_HARD_LIGHT, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 122, 133, 164}},
    {"HardLightTranslucentSourcePartialOpacity", PF_Xfer_HARD_LIGHT, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 80, 146, 218}},
    {"HardLightChannelMaxima", PF_Xfer_HARD_LIGHT, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 255, 0}},

    // Lighten: B = max(D, S) = (0.8, 0.6, 1).
    {"LightenOpaque", PF_Xfer_LIGHTEN, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 204, 153, 255}},
    {"LightenPartialOpacity", PF_Xfer_LIGHTEN, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 143, 153, 255}},
    {"LightenBothTranslucent", PF_Xfer_LIGHTEN, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 132, 142, 212}},
    {"LightenTranslucentSourcePartialOpacity", PF_Xfer_LIGHTEN, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 88, 153, 255}},
    {"LightenChannelMaxima", PF_Xfer_LIGHTEN, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 255, 255}},

    // Darken: B = min(D, S) = (0.2, 0.4, 0.2).
    {"DarkenOpaque", PF_Xfer_DARKEN, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 51, 102, 51}},
    {"DarkenPartialOpacity", PF_Xfer_DARKEN, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 51, 122, 133}},
    {"DarkenBothTranslucent", PF_Xfer_DARKEN, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 83, 126, 148}},
    {"DarkenTranslucentSourcePartialOpacity", PF_Xfer_DARKEN, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 51, 141, 206}},
    {"DarkenChannelMaxima", PF_Xfer_DARKEN, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 0, 0}},

    // Multiply: B = D x S = (0.16, 0.24, 0.2), that is (40.8, 61.2, 51).
    {"MultiplyOpaque", PF_Xfer_MULTIPLY, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 41, 61, 51}},
    {"MultiplyPartialOpacity", PF_Xfer_MULTIPLY, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 45, 98, 133}},
    {"MultiplyBothTranslucent", PF_Xfer_MULTIPLY, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 80, 113, 148}},
    {"MultiplyTranslucentSourcePartialOpacity", PF_Xfer_MULTIPLY, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 49, 131, 206}},
    {"MultiplyChannelMaxima", PF_Xfer_MULTIPLY, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 0, 0}},

    // Difference: B = |D - S| = (0.6, 0.2, 0.8).
    {"DifferenceOpaque", PF_Xfer_DIFFERENCE, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 153, 51, 204}},
    {"DifferencePartialOpacity", PF_Xfer_DIFFERENCE, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 112, 92, 224}},
    {"DifferenceBothTranslucent", PF_Xfer_DIFFERENCE, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 115, 110, 196}},
    {"DifferenceTranslucentSourcePartialOpacity", PF_Xfer_DIFFERENCE, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 75, 129, 243}},
    {"DifferenceChannelMaxima", PF_Xfer_DIFFERENCE, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 0, 255, 255}},

    // Color: SetLum(S, Lum(D)); Lum(D) = 0.524, Lum(S) = 0.498, so S + 0.026 = (0.826, 0.426,
    // 0.226), that is (210.63, 108.63, 57.63). At the maxima SetLum((1, 1, 0), 0.41) goes below 0
    // and ClipColor scales it to (0.4607, 0.4607, 0), that is 117.47.
    {"ColorOpaque", PF_Xfer_COLOR, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 211, 109, 58}},
    {"ColorPartialOpacity", PF_Xfer_COLOR, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 147, 126, 137}},
    {"ColorBothTranslucent", PF_Xfer_COLOR, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 134, 128, 150}},
    {"ColorTranslucentSourcePartialOpacity", PF_Xfer_COLOR, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 89, 142, 208}},
    {"ColorChannelMaxima", PF_Xfer_COLOR, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 117, 117, 0}},

    // Overlay: HardLight(S, D); red, 0.8 x 0.4 = 0.32; green, screen(0.4, 0.2) = 0.52; blue,
    // screen(0.2, 1) = 1. That is (81.6, 132.6, 255).
    {"OverlayOpaque", PF_Xfer_OVERLAY, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 82, 133, 255}},
    {"OverlayPartialOpacity", PF_Xfer_OVERLAY, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 69, 141, 255}},
    {"OverlayBothTranslucent", PF_Xfer_OVERLAY, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 93, 136, 212}},
    {"OverlayTranslucentSourcePartialOpacity", PF_Xfer_OVERLAY, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 58, 148, 255}},
    {"OverlayChannelMaxima", PF_Xfer_OVERLAY, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 0, 255}},

    // Luminosity: SetLum(D, Lum(S)) = D - 0.026 = (0.174, 0.574, 0.974), that is (44.37, 146.37,
    // 248.37). At the maxima SetLum((1, 0, 1), 0.89) exceeds 1 and ClipColor brings green to
    // 0.89 - 0.41 x 0.11 / 0.59 = 0.8136, that is 207.46.
    {"LuminosityOpaque", PF_Xfer_LUMINOSITY, {255, 204, 102, 51}, {255, 51, 153, 255}, 255, {255, 44, 146, 248}},
    {"LuminosityPartialOpacity", PF_Xfer_LUMINOSITY, {255, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 47, 149, 251}},
    {"LuminosityBothTranslucent", PF_Xfer_LUMINOSITY, {102, 204, 102, 51}, {153, 51, 153, 255}, 255, {194, 81, 140, 210}},
    {"LuminosityTranslucentSourcePartialOpacity", PF_Xfer_LUMINOSITY, {102, 204, 102, 51}, {255, 51, 153, 255}, 153, {255, 49, 151, 253}},
    {"LuminosityChannelMaxima", PF_Xfer_LUMINOSITY, {255, 255, 255, 0}, {255, 255, 0, 255}, 255, {255, 255, 207, 255}},
};
// clang-format on

// 16 bits. The colours are multiples of 4096, so every operand is an eighth or finer binary
// fraction: the source S = (0.75, 0.375, 0.25) and the destination D = (0.25, 0.625, 1). Each
// mode is tried opaque over opaque at full and at partial opacitySu (16384, 0.5), with both
// pixels translucent (source alpha 0.5 over destination alpha 0.75), with a translucent source
// at partial opacity (alpha 0.5 x 0.5 = 0.25), and at the channel maxima, source (1, 1, 0) over
// destination (1, 0, 1).
// clang-format off
constexpr TransferCase<PF_Pixel16> kCases16[] = {

    // Behind: the destination over the source, no blend. Both translucent: ao = 0.75 + 0.5 x 0.25
    // = 0.875 (28672), Co = (0.75 x D + 0.125 x S) / 0.875.
    {"BehindOpaque", PF_Xfer_BEHIND, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 8192, 20480, 32768}},
    {"BehindPartialOpacity", PF_Xfer_BEHIND, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 8192, 20480, 32768}},
    {"BehindBothTranslucent", PF_Xfer_BEHIND, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 10533, 19310, 29257}},
    {"BehindTranslucentSourcePartialOpacity", PF_Xfer_BEHIND, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 8192, 20480, 32768}},
    {"BehindChannelMaxima", PF_Xfer_BEHIND, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 0, 32768}},
    {"BehindTransparentDestination", PF_Xfer_BEHIND, {24576, 24576, 12288, 8192}, {0, 8192, 20480, 32768}, 32768, {24576, 24576, 12288, 8192}},

    // In front: normal, B = S. Opacity 0.5 over an opaque destination: (S + D) / 2 = (0.5, 0.5,
    // 0.625).
    {"InFrontOpaque", PF_Xfer_IN_FRONT, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 24576, 12288, 8192}},
    {"InFrontPartialOpacity", PF_Xfer_IN_FRONT, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 16384, 16384, 20480}},
    {"InFrontBothTranslucent", PF_Xfer_IN_FRONT, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 17554, 15799, 18725}},
    {"InFrontTranslucentSourcePartialOpacity", PF_Xfer_IN_FRONT, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 12288, 18432, 26624}},
    {"InFrontChannelMaxima", PF_Xfer_IN_FRONT, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 32768, 0}},
    {"InFrontTransparentDestination", PF_Xfer_IN_FRONT, {24576, 24576, 12288, 8192}, {0, 8192, 20480, 32768}, 32768, {24576, 24576, 12288, 8192}},

    // Screen: B = D + S - D x S = (0.8125, 0.765625, 1).
    {"ScreenOpaque", PF_Xfer_SCREEN, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 26624, 25088, 32768}},
    {"ScreenPartialOpacity", PF_Xfer_SCREEN, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 17408, 22784, 32768}},
    {"ScreenBothTranslucent", PF_Xfer_SCREEN, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 18432, 21285, 29257}},
    {"ScreenTranslucentSourcePartialOpacity", PF_Xfer_SCREEN, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 12800, 21632, 32768}},
    {"ScreenChannelMaxima", PF_Xfer_SCREEN, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 32768, 32768}},

    // Add: B = min(1, D + S) = (1, 1, 1); at the maxima 1 + 1 stays 1.
    {"AddOpaque", PF_Xfer_ADD, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 32768, 32768, 32768}},
    {"AddPartialOpacity", PF_Xfer_ADD, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 20480, 26624, 32768}},
    {"AddBothTranslucent", PF_Xfer_ADD, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 21065, 24576, 29257}},
    {"AddTranslucentSourcePartialOpacity", PF_Xfer_ADD, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 14336, 23552, 32768}},
    {"AddChannelMaxima", PF_Xfer_ADD, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 32768, 32768}},

    // Soft light: red, S > 0.5 and D <= 0.25, so D(0.25) = ((4 - 12) x 0.25 + 4) x 0.25 = 0.5 and
    // B = 0.25 + 0.5 x 0.25 = 0.375; green, B = 0.625 - 0.25 x 0.625 x 0.375 = 0.56640625; blue,
    // B = 1.
    {"SoftLightOpaque", PF_Xfer_SOFT_LIGHT, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 12288, 18560, 32768}},
    {"SoftLightPartialOpacity", PF_Xfer_SOFT_LIGHT, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 10240, 19520, 32768}},
    {"SoftLightBothTranslucent", PF_Xfer_SOFT_LIGHT, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 12288, 18487, 29257}},
    {"SoftLightTranslucentSourcePartialOpacity", PF_Xfer_SOFT_LIGHT, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 9216, 20000, 32768}},
    {"SoftLightChannelMaxima", PF_Xfer_SOFT_LIGHT, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 0, 32768}},
    // Below 0.25 the curve D(Cb) parts from sqrt(Cb): red, D(1/32) = (-11.5 / 32 + 4) / 32 =
    // 0.11376953125, which S = 1 takes whole (3728); green, D(1/8) = 0.34375, so B = 0.125 + 0.5 x
    // 0.21875 = 0.234375 (7680).
    {"SoftLightDarkDestination", PF_Xfer_SOFT_LIGHT, {32768, 32768, 24576, 20480}, {32768, 1024, 4096, 8000}, 32768, {32768, 3728, 7680, 10048}},

    // Hard light: red, screen(0.25, 0.5) = 0.625; green, 0.625 x 0.75 = 0.46875; blue, 1 x 0.5.
    {"HardLightOpaque", PF_Xfer_HARD_LIGHT, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 20480, 15360, 16384}},
    {"HardLightPartialOpacity", PF_Xfer_HARD_LIGHT, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 14336, 17920, 24576}},
    {"HardLightBothTranslucent", PF_Xfer_HARD_LIGHT, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 15799, 17115, 22235}},
    {"HardLightTranslucentSourcePartialOpacity", PF_Xfer_HARD_LIGHT, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 11264, 19200, 28672}},
    {"HardLightChannelMaxima", PF_Xfer_HARD_LIGHT, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 32768, 0}},

    // Lighten: B = max(D, S) = (0.75, 0.625, 1).
    {"LightenOpaque", PF_Xfer_LIGHTEN, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 24576, 20480, 32768}},
    {"LightenPartialOpacity", PF_Xfer_LIGHTEN, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 16384, 20480, 32768}},
    {"LightenBothTranslucent", PF_Xfer_LIGHTEN, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 17554, 19310, 29257}},
    {"LightenTranslucentSourcePartialOpacity", PF_Xfer_LIGHTEN, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 12288, 20480, 32768}},
    {"LightenChannelMaxima", PF_Xfer_LIGHTEN, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 32768, 32768}},

    // Darken: B = min(D, S) = (0.25, 0.375, 0.25).
    {"DarkenOpaque", PF_Xfer_DARKEN, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 8192, 12288, 8192}},
    {"DarkenPartialOpacity", PF_Xfer_DARKEN, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 8192, 16384, 20480}},
    {"DarkenBothTranslucent", PF_Xfer_DARKEN, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 10533, 15799, 18725}},
    {"DarkenTranslucentSourcePartialOpacity", PF_Xfer_DARKEN, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 8192, 18432, 26624}},
    {"DarkenChannelMaxima", PF_Xfer_DARKEN, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 0, 0}},

    // Multiply: B = D x S = (0.1875, 0.234375, 0.25).
    {"MultiplyOpaque", PF_Xfer_MULTIPLY, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 6144, 7680, 8192}},
    {"MultiplyPartialOpacity", PF_Xfer_MULTIPLY, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 7168, 14080, 20480}},
    {"MultiplyBothTranslucent", PF_Xfer_MULTIPLY, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 9655, 13824, 18725}},
    {"MultiplyTranslucentSourcePartialOpacity", PF_Xfer_MULTIPLY, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 7680, 17280, 26624}},
    {"MultiplyChannelMaxima", PF_Xfer_MULTIPLY, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 0, 0}},

    // Difference: B = |D - S| = (0.5, 0.25, 0.75).
    {"DifferenceOpaque", PF_Xfer_DIFFERENCE, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 16384, 8192, 24576}},
    {"DifferencePartialOpacity", PF_Xfer_DIFFERENCE, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 12288, 14336, 28672}},
    {"DifferenceBothTranslucent", PF_Xfer_DIFFERENCE, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 14043, 14043, 25746}},
    {"DifferenceTranslucentSourcePartialOpacity", PF_Xfer_DIFFERENCE, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 10240, 17408, 30720}},
    {"DifferenceChannelMaxima", PF_Xfer_DIFFERENCE, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 0, 32768, 32768}},

    // Color: SetLum(S, Lum(D)); Lum(D) = 0.55375, Lum(S) = 0.47375, so S + 0.08 = (0.83, 0.455,
    // 0.33), that is (27197.44, 14909.44, 10813.44). At the maxima ClipColor scales
    // SetLum((1, 1, 0), 0.41) to (0.4607, 0.4607, 0), that is 15095.4.
    {"ColorOpaque", PF_Xfer_COLOR, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 27197, 14909, 10813}},
    {"ColorPartialOpacity", PF_Xfer_COLOR, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 17695, 17695, 21791}},
    {"ColorBothTranslucent", PF_Xfer_COLOR, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 18678, 16922, 19848}},
    {"ColorTranslucentSourcePartialOpacity", PF_Xfer_COLOR, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 12943, 19087, 27279}},
    {"ColorChannelMaxima", PF_Xfer_COLOR, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 15095, 15095, 0}},

    // Overlay: HardLight(S, D); red, 0.75 x 0.5 = 0.375; green, screen(0.375, 0.25) = 0.53125;
    // blue, screen(0.25, 1) = 1.
    {"OverlayOpaque", PF_Xfer_OVERLAY, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 12288, 17408, 32768}},
    {"OverlayPartialOpacity", PF_Xfer_OVERLAY, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 10240, 18944, 32768}},
    {"OverlayBothTranslucent", PF_Xfer_OVERLAY, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 12288, 17993, 29257}},
    {"OverlayTranslucentSourcePartialOpacity", PF_Xfer_OVERLAY, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 9216, 19712, 32768}},
    {"OverlayChannelMaxima", PF_Xfer_OVERLAY, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 0, 32768}},

    // Luminosity: SetLum(D, Lum(S)) = D - 0.08 = (0.17, 0.545, 0.92), that is (5570.56, 17858.56,
    // 30146.56). At the maxima ClipColor brings green of SetLum((1, 0, 1), 0.89) to 0.8136,
    // that is 26658.6.
    {"LuminosityOpaque", PF_Xfer_LUMINOSITY, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 32768, {32768, 5571, 17859, 30147}},
    {"LuminosityPartialOpacity", PF_Xfer_LUMINOSITY, {32768, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 6881, 19169, 31457}},
    {"LuminosityBothTranslucent", PF_Xfer_LUMINOSITY, {16384, 24576, 12288, 8192}, {24576, 8192, 20480, 32768}, 32768, {28672, 9409, 18186, 28134}},
    {"LuminosityTranslucentSourcePartialOpacity", PF_Xfer_LUMINOSITY, {16384, 24576, 12288, 8192}, {32768, 8192, 20480, 32768}, 16384, {32768, 7537, 19825, 32113}},
    {"LuminosityChannelMaxima", PF_Xfer_LUMINOSITY, {32768, 32768, 32768, 0}, {32768, 32768, 0, 32768}, 32768, {32768, 32768, 26659, 32768}},
};
// clang-format on

template <typename Pixel>
std::array<int, 4> Channels(const Pixel& p) {
    return {p.alpha, p.red, p.green, p.blue};
}

template <typename Pixel>
class TransferTest : public testing::TestWithParam<TransferCase<Pixel>> {
  protected:
    static constexpr bool kDeep = sizeof(Pixel) == sizeof(PF_Pixel16);

    static const Pixel& At(const Image& image, A_long x, A_long y) {
        if constexpr (kDeep) {
            return image.At16(x, y);
        } else {
            return image.At8(x, y);
        }
    }

    // Fills a 3 x 2 source and destination, transfers the whole source and expects the hand
    // computed pixel everywhere.
    void Run() const {
        const TransferCase<Pixel>& c = this->GetParam();
        const PixelDepth depth = kDeep ? PixelDepth::Bits16 : PixelDepth::Bits8;
        Image src(3, 2, depth);
        Image dst(3, 2, depth);
        src.Fill(c.src);
        dst.Fill(c.dst);
        PF_CompositeMode mode{c.mode, 0x7FFF, 0, 0, 0};
        if constexpr (kDeep) {
            mode = {c.mode, 0x7FFF, 0, 0, c.opacity};
        } else {
            mode = {c.mode, 0x7FFF, c.opacity, 0, 0};
        }

        ASSERT_EQ(TransferRect(PF_MF_Alpha_STRAIGHT, nullptr, src.world(), mode, nullptr, 0, 0,
                               dst.world()),
                  PF_Err_NONE);

        for (A_long y = 0; y < dst.height(); ++y) {
            for (A_long x = 0; x < dst.width(); ++x) {
                EXPECT_EQ(Channels(At(dst, x, y)), Channels(c.expected)) << "at " << x << ", " << y;
            }
        }
        EXPECT_TRUE(dst.GuardsIntact());
    }
};

using Transfer8Test = TransferTest<PF_Pixel8>;
using Transfer16Test = TransferTest<PF_Pixel16>;

TEST_P(Transfer8Test, GivesTheHandComputedPixelEverywhere) {
    Run();
}
TEST_P(Transfer16Test, GivesTheHandComputedPixelEverywhere) {
    Run();
}

const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(EveryMode, Transfer8Test, testing::ValuesIn(kCases8), kCaseName);
INSTANTIATE_TEST_SUITE_P(EveryMode, Transfer16Test, testing::ValuesIn(kCases16), kCaseName);

}  // namespace
