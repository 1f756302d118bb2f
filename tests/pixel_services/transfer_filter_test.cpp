// The 8-bit AVX2 transfer's single-precision filter. Its output is the scalar form's over pixels
// chosen at the rounding boundaries (where the double result, times 255, lies within a hair of
// k + 0.5), over flat worlds and at every opacity; it redoes in double every group of eight
// that holds such a pixel and few groups of typical pixels, so that a filter that never flags,
// or always does, fails. The double form alone, which the filter falls back on, gives the scalar
// form's bits too.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pixel_services/image.h"
#include "pixel_services/service_isa.h"
#include "pixel_services/transfer_rect_pixel.h"
#include "pixel_services/transfer_rect_rows.h"
#include "tests/pixel_services/transfer_modes.h"

namespace {

using namespace afterglaze::pixels;

constexpr auto& kModes = kImplementedTransferModes;

struct PixelPair {
    PF_Pixel8 src, dst;
};

// How far the scalar form's rounding point (unit x 255 + 0.5) of each channel lies from the
// nearest whole number, the nearest of the four; -1 where the destination is kept.
double BoundaryDistance(PF_TransferMode mode, const PixelPair& pair, double opacity) {
    return WithTransferMode(
        mode,
        [&](auto tag) {
            const PF_Pixel8& s = pair.src;
            const PF_Pixel8& d = pair.dst;
            const StraightPixel<double> out =
                Composite<tag.value>(s.alpha / 255.0 * opacity, d.alpha / 255.0,
                                     Rgb{s.red / 255.0, s.green / 255.0, s.blue / 255.0},
                                     Rgb{d.red / 255.0, d.green / 255.0, d.blue / 255.0});
            if (out.alpha <= 0) return -1.0;
            double nearest = 1;
            for (double unit : {out.alpha, out.colour.red, out.colour.green, out.colour.blue}) {
                const double t = unit * 255.0 + 0.5;
                nearest = std::min(nearest, std::abs(t - std::nearbyint(t)));
            }
            return nearest;
        },
        [] { return -1.0; });
}

PF_Pixel8 RandomPixel(std::mt19937& rng) {
    std::uniform_int_distribution<int> channel(0, 255);
    return {A_u_char(channel(rng)), A_u_char(channel(rng)), A_u_char(channel(rng)),
            A_u_char(channel(rng))};
}

// count pairs at a rounding boundary: some channel's rounding point within hair of a whole
// number. Found by trying every red pair (s, d) of random pixels.
std::vector<PixelPair> PairsAtABoundary(PF_TransferMode mode, int opacity, double hair,
                                        size_t count, std::mt19937& rng) {
    std::vector<PixelPair> found;
    while (found.size() < count) {
        PixelPair pair{RandomPixel(rng), RandomPixel(rng)};
        for (int s = 0; s < 256 && found.size() < count; ++s) {
            for (int d = 0; d < 256 && found.size() < count; ++d) {
                pair.src.red = A_u_char(s);
                pair.dst.red = A_u_char(d);
                const double distance = BoundaryDistance(mode, pair, opacity / 255.0);
                if (distance >= 0 && distance < hair) found.push_back(pair);
            }
        }
    }
    return found;
}

// A pair whose every rounding point lies at least 0.1 from a whole number.
PixelPair PairFarFromBoundaries(PF_TransferMode mode, int opacity, std::mt19937& rng) {
    for (;;) {
        const PixelPair pair{RandomPixel(rng), RandomPixel(rng)};
        if (BoundaryDistance(mode, pair, opacity / 255.0) > 0.1) return pair;
    }
}

struct Worlds {
    Image src, dst;
    Worlds(A_long width, A_long height)
        : src(width, height, PixelDepth::Bits8), dst(width, height, PixelDepth::Bits8) {}
    void Set(A_long x, A_long y, const PixelPair& pair) {
        src.At8(x, y) = pair.src;
        dst.At8(x, y) = pair.dst;
    }
};

Image CopyOf(const Image& image) {
    Image copy(image.width(), image.height(), image.depth());
    for (A_long y = 0; y < image.height(); ++y) {
        for (A_long x = 0; x < image.width(); ++x) copy.At8(x, y) = image.At8(x, y);
    }
    return copy;
}

Span Whole(const Image& image) {
    return {0, 0, 0, 0, image.width(), image.height()};
}

class TransferFilterTest : public testing::TestWithParam<PF_TransferMode> {
  protected:
    void SetUp() override {
        if (!ServiceIsaSupported(ServiceIsa::kAvx2) || !Avx2FilteredTransferRows8(GetParam())) {
            GTEST_SKIP() << "this build or CPU has no AVX2 form";
        }
    }

    // Transfers by the filtered rows and by the scalar form, expects the same bytes and returns
    // the filter's tally.
    FilterTally ExpectScalarBits(const Worlds& worlds, double opacity) {
        Image expected = CopyOf(worlds.dst);
        ScalarTransferRows(GetParam(), false)(worlds.src.world(), expected.world(), Whole(expected),
                                              opacity);
        Image actual = CopyOf(worlds.dst);
        const FilterTally tally = Avx2FilteredTransferRows8(GetParam())(
            worlds.src.world(), actual.world(), Whole(actual), opacity);
        EXPECT_EQ(actual.PixelBytes(), expected.PixelBytes()) << "opacity " << opacity * 255;
        EXPECT_TRUE(actual.GuardsIntact());
        return tally;
    }

    std::mt19937 rng_{static_cast<unsigned>(GetParam())};
};

// Pixels whose rounding the single-precision form cannot decide: every group is redone, and the
// result is the scalar form's (a filter that accepted these would round some of them the other
// way). Widths leave a partial group and a partial vector at the end of a row.
TEST_P(TransferFilterTest, RedoesEveryGroupAtARoundingBoundary) {
    for (int opacity : {255, 191, 7}) {
        const std::vector<PixelPair> pairs = PairsAtABoundary(GetParam(), opacity, 1e-5, 64, rng_);
        Worlds worlds(8 * 8 + 5, 8);
        for (A_long y = 0; y < 8; ++y) {
            for (A_long x = 0; x < worlds.src.width(); ++x) {
                // One boundary pixel per group of eight, in every position; the others typical.
                const bool atBoundary = x % 8 == (x / 8 + y) % 8;
                worlds.Set(x, y,
                           atBoundary ? pairs[(x + 8 * y) % pairs.size()]
                                      : PixelPair{RandomPixel(rng_), RandomPixel(rng_)});
            }
        }
        const FilterTally tally = ExpectScalarBits(worlds, opacity / 255.0);
        EXPECT_EQ(tally.groups, 8 * 8);
        EXPECT_EQ(tally.redone, tally.groups) << "opacity " << opacity;
    }
}

// Random pixels, transparent ones often among them: the filter decides almost every group
// itself, and its result is the scalar form's.
TEST_P(TransferFilterTest, DecidesTypicalPixelsItself) {
    Worlds worlds(256, 64);
    std::uniform_int_distribution<int> pick(0, 7);
    for (A_long y = 0; y < worlds.src.height(); ++y) {
        for (A_long x = 0; x < worlds.src.width(); ++x) {
            PixelPair pair{RandomPixel(rng_), RandomPixel(rng_)};
            if (pick(rng_) == 0) pair.src.alpha = 0;
            if (pick(rng_) == 0) pair.dst.alpha = 0;
            worlds.Set(x, y, pair);
        }
    }
    const FilterTally tally = ExpectScalarBits(worlds, 191 / 255.0);
    EXPECT_EQ(tally.groups, 256 / 8 * 64);
    EXPECT_LT(tally.redone * 10, tally.groups) << tally.redone << " of " << tally.groups;
}

// A flat world at a rounding boundary is redone whole, and still exact; a flat world far from
// every boundary is not redone at all.
TEST_P(TransferFilterTest, FlatWorlds) {
    const int opacity = 128;
    const struct {
        PixelPair pair;
        bool redone;
    } cases[] = {{PairsAtABoundary(GetParam(), opacity, 1e-5, 1, rng_)[0], true},
                 {PairFarFromBoundaries(GetParam(), opacity, rng_), false}};
    for (const auto& c : cases) {
        Worlds worlds(64, 4);
        for (A_long y = 0; y < 4; ++y) {
            for (A_long x = 0; x < 64; ++x) worlds.Set(x, y, c.pair);
        }
        const FilterTally tally = ExpectScalarBits(worlds, opacity / 255.0);
        EXPECT_EQ(tally.redone, c.redone ? tally.groups : 0) << "of " << tally.groups;
    }
}

// After a run of groups it had to redo, the filter backs off for at most eight groups and then
// decides far pixels itself again.
TEST_P(TransferFilterTest, ResumesAfterARunOfBoundaryGroups) {
    const int opacity = 200;
    const PixelPair boundary = PairsAtABoundary(GetParam(), opacity, 1e-5, 1, rng_)[0];
    const PixelPair far = PairFarFromBoundaries(GetParam(), opacity, rng_);
    Worlds worlds(8 * 64, 1);
    for (A_long x = 0; x < 8 * 64; ++x) worlds.Set(x, 0, x < 8 * 16 ? boundary : far);
    const FilterTally tally = ExpectScalarBits(worlds, opacity / 255.0);
    EXPECT_GE(tally.redone, 16);
    EXPECT_LE(tally.redone, 16 + 8);
}

// A flat world at a boundary longer than the back-off's ramp: the filter keeps trying every
// ninth group, row after row, and every group is still redone exactly.
TEST_P(TransferFilterTest, BacksOffThroughALongRunOfBoundaryGroups) {
    const int opacity = 200;
    const PixelPair boundary = PairsAtABoundary(GetParam(), opacity, 1e-5, 1, rng_)[0];
    Worlds worlds(8 * 300, 2);
    for (A_long y = 0; y < 2; ++y) {
        for (A_long x = 0; x < 8 * 300; ++x) worlds.Set(x, y, boundary);
    }
    const FilterTally tally = ExpectScalarBits(worlds, opacity / 255.0);
    EXPECT_EQ(tally.groups, 600);
    EXPECT_EQ(tally.redone, tally.groups);
}

// Every 8-bit opacity over random pixels, the destination's alpha at its ends often.
TEST_P(TransferFilterTest, EveryOpacity) {
    Worlds worlds(64, 4);
    std::uniform_int_distribution<int> pick(0, 3);
    for (A_long y = 0; y < 4; ++y) {
        for (A_long x = 0; x < 64; ++x) {
            PixelPair pair{RandomPixel(rng_), RandomPixel(rng_)};
            const int which = pick(rng_);
            if (which < 2) pair.dst.alpha = which == 0 ? 0 : 255;
            worlds.Set(x, y, pair);
        }
    }
    for (int opacity = 0; opacity <= 255; ++opacity) {
        ExpectScalarBits(worlds, opacity / 255.0);
        if (HasFailure()) return;
    }
}

// An opacity that is not a whole number over 255 (the 8-bit transfer never passes one) is
// beyond the filter's proof: the double form does all of it.
TEST_P(TransferFilterTest, LeavesOtherOpacitiesToTheDoubleForm) {
    Worlds worlds(40, 3);
    for (A_long y = 0; y < 3; ++y) {
        for (A_long x = 0; x < 40; ++x) worlds.Set(x, y, {RandomPixel(rng_), RandomPixel(rng_)});
    }
    EXPECT_EQ(ExpectScalarBits(worlds, 0.3).groups, 0);
}

INSTANTIATE_TEST_SUITE_P(FilteredModes, TransferFilterTest, testing::ValuesIn(kModes),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

// color and luminosity at ClipColor's edges, each decided in single precision and exact: the
// shifted colour's least channel exactly 0 or its largest exactly 255 (where the double form may
// clip or not), a clip whose denominator (l - n below, x - l above) is a fraction of a channel
// step, down to the least it can be, and every grey hue under a black or a white luminosity
// (where that denominator is 0 in exact arithmetic).
TEST(TransferFilter, ClipColorAtItsEdges) {
    if (!ServiceIsaSupported(ServiceIsa::kAvx2)) GTEST_SKIP() << "no AVX2 form";
    struct Case {
        std::string what;
        PF_Pixel8 hue, lum;  // the colour whose hue is kept and the one whose luminosity is
    };
    std::vector<Case> cases = {
        {"least channel 0", {255, 10, 10, 11}, {255, 0, 0, 1}},
        {"largest channel 255", {255, 245, 245, 244}, {255, 255, 255, 254}},
        {"l - n of 0.7 / 255", {255, 0, 1, 1}, {255, 0, 0, 1}},
        {"l - n of 0.11 / 255, the least", {255, 0, 0, 1}, {255, 0, 0, 0}},
        {"x - l of 0.11 / 255, the least", {255, 255, 255, 254}, {255, 255, 255, 255}},
    };
    for (int grey = 0; grey < 256; ++grey) {
        const A_u_char g = A_u_char(grey);
        cases.push_back(
            {"grey " + std::to_string(grey) + " on black", {255, g, g, g}, {255, 0, 0, 0}});
        cases.push_back(
            {"grey " + std::to_string(grey) + " on white", {255, g, g, g}, {255, 255, 255, 255}});
    }
    for (const Case& c : cases) {
        for (PF_TransferMode mode : {PF_Xfer_COLOR, PF_Xfer_LUMINOSITY}) {
            // color keeps the source's hue, luminosity the destination's.
            const PixelPair pair =
                mode == PF_Xfer_COLOR ? PixelPair{c.hue, c.lum} : PixelPair{c.lum, c.hue};
            Worlds worlds(8, 1);
            for (A_long x = 0; x < 8; ++x) worlds.Set(x, 0, pair);
            Image expected = CopyOf(worlds.dst);
            ScalarTransferRows(mode, false)(worlds.src.world(), expected.world(), Whole(expected),
                                            1.0);
            Image actual = CopyOf(worlds.dst);
            const FilterTally tally = Avx2FilteredTransferRows8(mode)(
                worlds.src.world(), actual.world(), Whole(actual), 1.0);
            EXPECT_EQ(actual.PixelBytes(), expected.PixelBytes()) << c.what << ", mode " << mode;
            EXPECT_EQ(tally.groups, 1);
            EXPECT_EQ(tally.redone, 0) << c.what << ", mode " << mode;
        }
    }
}

// The double form alone, over every pair of alphas with varied colours, in every mode.
TEST(TransferFilter, DoubleFormAloneGivesTheScalarBits) {
    if (!ServiceIsaSupported(ServiceIsa::kAvx2)) GTEST_SKIP() << "no AVX2 form";
    Worlds worlds(256, 256);
    for (A_long y = 0; y < 256; ++y) {
        for (A_long x = 0; x < 256; ++x) {
            worlds.Set(
                x, y,
                {{A_u_char(x), A_u_char((x + 3 * y) & 255), A_u_char((5 * x) & 255), A_u_char(y)},
                 {A_u_char(y), A_u_char(x), A_u_char((7 * y + x) & 255), A_u_char((x ^ y) & 255)}});
        }
    }
    for (PF_TransferMode mode : kModes) {
        Image expected = CopyOf(worlds.dst);
        ScalarTransferRows(mode, false)(worlds.src.world(), expected.world(), Whole(expected),
                                        191 / 255.0);
        Image actual = CopyOf(worlds.dst);
        Avx2DoubleTransferRows8(mode)(worlds.src.world(), actual.world(), Whole(actual),
                                      191 / 255.0);
        EXPECT_EQ(actual.PixelBytes(), expected.PixelBytes()) << "mode " << mode;
    }
}

}  // namespace
