// Every form of transfer_rect gives the scalar form's bits, for every mode at both depths: over
// every pair of 8-bit channel values and every pair of 8-bit alphas, and over random worlds
// whose rows end in a partial vector.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pixel_services/image.h"
#include "pixel_services/transfer_rect.h"
#include "tests/pixel_services/transfer_modes.h"

namespace {

using namespace afterglaze::pixels;

constexpr auto& kModes = kImplementedTransferModes;

constexpr ServiceIsa kFasterForms[] = {ServiceIsa::kAvx2};

struct FormCase {
    PF_TransferMode mode;
    PixelDepth depth;
};

int MaxOf(PixelDepth depth) {
    return depth == PixelDepth::Bits16 ? PF_MAX_CHAN16 : PF_MAX_CHAN8;
}

void Set(Image& image, A_long x, A_long y, int alpha, int red, int green, int blue) {
    if (image.depth() == PixelDepth::Bits16) {
        image.At16(x, y) = {A_u_short(alpha), A_u_short(red), A_u_short(green), A_u_short(blue)};
    } else {
        image.At8(x, y) = {A_u_char(alpha), A_u_char(red), A_u_char(green), A_u_char(blue)};
    }
}

PF_CompositeMode ModeWith(PF_TransferMode xfer, int opacity) {
    // The 8-bit opacity and its 16-bit counterpart, so that one record serves both depths.
    return {xfer, 0x7FFF, A_u_char(opacity), 0,
            A_u_short((opacity * PF_MAX_CHAN16 + PF_MAX_CHAN8 / 2) / PF_MAX_CHAN8)};
}

class TransferFormsTest : public testing::TestWithParam<FormCase> {
  protected:
    // Transfers src onto a copy of dst with the scalar form and with every faster form the
    // CPU runs, and expects the same bytes.
    void ExpectFormsAgree(const Image& src, const Image& dst, const PF_CompositeMode& mode) {
        const Image expected = TransferredBy(ServiceIsa::kScalar, src, dst, mode);
        bool compared = false;
        for (ServiceIsa isa : kFasterForms) {
            if (!ServiceIsaSupported(isa)) continue;
            compared = true;
            const Image actual = TransferredBy(isa, src, dst, mode);
            ASSERT_EQ(actual.PixelBytes(), expected.PixelBytes())
                << ServiceIsaName(isa) << ", opacity " << int(mode.opacity);
            EXPECT_TRUE(actual.GuardsIntact());
        }
        if (!compared) GTEST_SKIP() << "this build or CPU runs only the scalar form";
    }

    Image TransferredBy(ServiceIsa isa, const Image& src, const Image& dst,
                        const PF_CompositeMode& mode) {
        Image out(dst.width(), dst.height(), dst.depth());
        CopyPixels(dst, out);
        EXPECT_EQ(TransferRectOn(PF_MF_Alpha_STRAIGHT, nullptr, src.world(), mode, nullptr, 0, 0,
                                 out.world(), isa),
                  PF_Err_NONE);
        return out;
    }

    static void CopyPixels(const Image& from, Image& to) {
        for (A_long y = 0; y < from.height(); ++y) {
            for (A_long x = 0; x < from.width(); ++x) {
                if (from.depth() == PixelDepth::Bits16) {
                    to.At16(x, y) = from.At16(x, y);
                } else {
                    to.At8(x, y) = from.At8(x, y);
                }
            }
        }
    }
};

// Pixel (x, y) pairs source channel x with destination channel y, 0..255 (at 16 bits the same
// values, scaled to 0..32768), each colour channel in its own order so that all three see every
// pair; alphas and opacity as given.
TEST_P(TransferFormsTest, AgreeOverEveryPairOfChannelValues) {
    const FormCase& c = GetParam();
    const int max = MaxOf(c.depth);
    const auto scaled = [max](int v) { return (v * max + 127) / 255; };
    struct Alphas {
        int src, dst, opacity;
    };
    for (const Alphas alphas :
         {Alphas{255, 255, 255}, Alphas{102, 153, 200}, Alphas{255, 40, 77}}) {
        Image src(256, 256, c.depth);
        Image dst(256, 256, c.depth);
        for (A_long y = 0; y < 256; ++y) {
            for (A_long x = 0; x < 256; ++x) {
                Set(src, x, y, scaled(alphas.src), scaled(x), scaled(255 - x),
                    scaled((x * 7) & 255));
                Set(dst, x, y, scaled(alphas.dst), scaled(y), scaled(255 - y),
                    scaled((y * 7) & 255));
            }
        }
        ExpectFormsAgree(src, dst, ModeWith(c.mode, alphas.opacity));
    }
}

// Pixel (x, y) pairs source alpha x with destination alpha y, over colours that vary.
TEST_P(TransferFormsTest, AgreeOverEveryPairOfAlphas) {
    const FormCase& c = GetParam();
    const int max = MaxOf(c.depth);
    const auto scaled = [max](int v) { return (v * max + 127) / 255; };
    Image src(256, 256, c.depth);
    Image dst(256, 256, c.depth);
    for (A_long y = 0; y < 256; ++y) {
        for (A_long x = 0; x < 256; ++x) {
            Set(src, x, y, scaled(x), scaled((x + 3 * y) & 255), scaled((5 * x) & 255), scaled(y));
            Set(dst, x, y, scaled(y), scaled(x), scaled((7 * y + x) & 255), scaled((x ^ y) & 255));
        }
    }
    for (int opacity : {255, 128, 1}) ExpectFormsAgree(src, dst, ModeWith(c.mode, opacity));
}

// Random channels over the whole range, with the alphas at their ends often, in worlds whose
// widths leave 1 to 3 pixels after the last whole vector.
TEST_P(TransferFormsTest, AgreeOverRandomWorlds) {
    const FormCase& c = GetParam();
    const int max = MaxOf(c.depth);
    std::mt19937 rng(static_cast<unsigned>(c.mode) * 31 + (c.depth == PixelDepth::Bits16));
    std::uniform_int_distribution<int> channel(0, max);
    std::uniform_int_distribution<int> pick(0, 3);
    const auto alpha = [&] {
        const int which = pick(rng);
        return which == 0 ? 0 : which == 1 ? max : channel(rng);
    };
    for (A_long width : {1, 7, 61, 130}) {
        Image src(width, 9, c.depth);
        Image dst(width, 9, c.depth);
        for (A_long y = 0; y < 9; ++y) {
            for (A_long x = 0; x < width; ++x) {
                Set(src, x, y, alpha(), channel(rng), channel(rng), channel(rng));
                Set(dst, x, y, alpha(), channel(rng), channel(rng), channel(rng));
            }
        }
        ExpectFormsAgree(src, dst,
                         ModeWith(c.mode, std::uniform_int_distribution<int>(0, 255)(rng)));
    }
}

std::vector<FormCase> EveryModeAtBothDepths() {
    std::vector<FormCase> cases;
    for (PixelDepth depth : {PixelDepth::Bits8, PixelDepth::Bits16}) {
        for (PF_TransferMode mode : kModes) cases.push_back({mode, depth});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, TransferFormsTest, testing::ValuesIn(EveryModeAtBothDepths()),
                         [](const auto& info) {
                             return "Mode" + std::to_string(info.param.mode) +
                                    (info.param.depth == PixelDepth::Bits16 ? "Deep" : "Eight");
                         });

}  // namespace
