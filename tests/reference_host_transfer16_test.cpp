// transfer_rect at 16 bits per channel (0..32768), against results worked out by hand from the W3C
// Compositing and Blending Level 1 formulas.
//
// The colours are multiples of 4096, so every operand is an eighth or finer binary fraction:
// the source S = (0.75, 0.375, 0.25) and the destination D = (0.25, 0.625, 1). Each mode is
// tried opaque over opaque at full and at partial opacitySu (16384, 0.5), with both pixels
// translucent (source alpha 0.5 over destination alpha 0.75), with a translucent source at
// partial opacity (alpha 0.5 x 0.5 = 0.25), and at the channel maxima, source (1, 1, 0) over
// destination (1, 0, 1). With an opaque destination
// the result is opacity x B(D, S) + (1 - opacity) x D; with a translucent one, the general
// source-over of the blended colour (see transfer_rect.cpp).
#include <gtest/gtest.h>

#include <array>

#include "reference_host/image.h"
#include "reference_host/transfer_rect.h"

namespace {

using afterglaze::refhost::Image;
using afterglaze::refhost::PixelDepth;
using afterglaze::refhost::TransferRect;

struct TransferCase {
    const char* name;
    PF_TransferMode mode;
    PF_Pixel16 src;
    PF_Pixel16 dst;
    A_u_short opacity16;
    PF_Pixel16 expected;
};

std::array<int, 4> Channels(const PF_Pixel16& p) {
    return {p.alpha, p.red, p.green, p.blue};
}

// clang-format off
constexpr TransferCase kCases[] = {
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

class Transfer16Test : public testing::TestWithParam<TransferCase> {};

TEST_P(Transfer16Test, GivesTheHandComputedPixelEverywhere) {
    const TransferCase& c = GetParam();
    Image src(3, 2, PixelDepth::Bits16);
    Image dst(3, 2, PixelDepth::Bits16);
    src.Fill(c.src);
    dst.Fill(c.dst);
    const PF_CompositeMode mode{c.mode, 0x7FFF, 0, 0, c.opacity16};

    ASSERT_EQ(
        TransferRect(PF_MF_Alpha_STRAIGHT, nullptr, src.world(), mode, nullptr, 0, 0, dst.world()),
        PF_Err_NONE);

    for (A_long y = 0; y < dst.height(); ++y) {
        for (A_long x = 0; x < dst.width(); ++x) {
            EXPECT_EQ(Channels(dst.At16(x, y)), Channels(c.expected)) << "at " << x << ", " << y;
        }
    }
    EXPECT_TRUE(dst.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(EveryMode, Transfer16Test, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
