// The host's copy, fill and blend at both depths over padded rows, their faster forms against
// the scalar one, and what copy, fill, blend and transfer_rect refuse.
#include "pixel_services/world_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "pixel_services/image.h"
#include "pixel_services/transfer_rect.h"
#include "tests/pixel_services/test_pixels.h"

namespace {

using namespace afterglaze::pixels;

// Channels run alpha, red, green, blue. The casts drop high bits without complaint, so the caller
// must keep values within the depth: 300 written to an 8-bit image would land as 44.
void SetPixel(Image& image, A_long x, A_long y, const Channels& c) {
    if (image.depth() == PixelDepth::Bits16) {
        image.At16(x, y) = {A_u_short(c[0]), A_u_short(c[1]), A_u_short(c[2]), A_u_short(c[3])};
    } else {
        image.At8(x, y) = {A_u_char(c[0]), A_u_char(c[1]), A_u_char(c[2]), A_u_char(c[3])};
    }
}

void FillWith(Image& image, const Channels& c) {
    for (A_long y = 0; y < image.height(); ++y) {
        for (A_long x = 0; x < image.width(); ++x) SetPixel(image, x, y, c);
    }
}

// A different value in every channel of every pixel, within 0..255 so that it suits both
// depths.
Channels Distinct(A_long x, A_long y, int seed) {
    // The remainder is at most 199 and the largest offset is 47, so no channel exceeds 246. For
    // seed 2, pixel (1, 1) gives 122 + 29 + 7 = 158, hence {158, 171, 187, 205}.
    const int base = (seed * 61 + y * 29 + x * 7) % 200;
    return {base, base + 13, base + 29, base + 47};
}

void Pattern(Image& image, int seed) {
    for (A_long y = 0; y < image.height(); ++y) {
        for (A_long x = 0; x < image.width(); ++x) SetPixel(image, x, y, Distinct(x, y, seed));
    }
}

// True when a row holds nothing but its pixels. Tests assert it on both images first, because a
// test of differing row lengths proves nothing if the two happen to match.
bool Unpadded(const Image& image) {
    return image.world().rowbytes == image.width() * PixelBytes(image.depth());
}

class WorldOpsTest : public testing::TestWithParam<PixelDepth> {
  protected:
    PixelDepth depth() const { return GetParam(); }
    // Full scale at 16 bits is 32768, not 65535, so expected values must come from here rather
    // than from the range of the integer type.
    int max() const { return depth() == PixelDepth::Bits16 ? PF_MAX_CHAN16 : PF_MAX_CHAN8; }
};

// The two worlds have the same size but different row lengths. A copy that stepped both by one
// rowbytes, or moved the image as a single block, would misplace every row after the first.
TEST_P(WorldOpsTest, CopyAddressesEachWorldByItsOwnRowbytes) {
    Image src(5, 3, depth(), RowLayout::Padded);
    Image dst(5, 3, depth(), RowLayout::Tight);
    ASSERT_FALSE(Unpadded(src));
    ASSERT_TRUE(Unpadded(dst));
    Pattern(src, 1);

    ASSERT_EQ(CopyWorld(src.world(), dst.world(), nullptr, nullptr), PF_Err_NONE);

    // The byte comparison spans two row layouts, so it can hold only over the pixels themselves,
    // without the padding.
    EXPECT_EQ(dst.PixelBytes(), src.PixelBytes());
    EXPECT_TRUE(src.GuardsIntact());
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST_P(WorldOpsTest, CopyOfRectanglesMovesTheSmallerBlockWithoutScaling) {
    Image src(4, 4, depth());
    Image dst(4, 4, depth());
    Pattern(src, 2);
    // The channels of a patterned pixel lie at least 13 apart, so no source pixel can be mistaken
    // for this background.
    FillWith(dst, {1, 2, 3, 4});
    const PF_Rect from{1, 1, 3, 4};  // 2 x 3
    const PF_Rect to{0, 2, 3, 3};    // 3 x 1: one row of two pixels is copied

    ASSERT_EQ(CopyWorld(src.world(), dst.world(), &from, &to), PF_Err_NONE);

    for (A_long y = 0; y < 4; ++y) {
        for (A_long x = 0; x < 4; ++x) {
            // Both blocks are anchored at their own top left corner, and the size is the smaller
            // of each dimension: 2 x 1. So (0, 2) receives source (1, 1) and (1, 2) receives
            // source (2, 1), while (2, 2) keeps the background although it lies inside the target
            // rectangle.
            const bool copied = y == 2 && x < 2;
            EXPECT_EQ(PixelOf(dst, x, y), (copied ? Distinct(x + 1, 1, 2) : Channels{1, 2, 3, 4}))
                << x << ", " << y;
        }
    }
}

// The target is the source moved one pixel right. Copying pixel by pixel from the left would read
// what it had just written and spread pixel 0 over the whole row.
TEST_P(WorldOpsTest, CopyWithinOneWorldReadsThePixelsBeforeOverwritingThem) {
    Image image(5, 1, depth());
    Pattern(image, 3);
    const PF_Rect from{0, 0, 4, 1};
    const PF_Rect to{1, 0, 5, 1};

    ASSERT_EQ(CopyWorld(image.world(), image.world(), &from, &to), PF_Err_NONE);

    // Pixel 0 lies outside the target rectangle, so it must survive although it is one of the
    // pixels read.
    EXPECT_EQ(PixelOf(image, 0, 0), Distinct(0, 0, 3));
    for (A_long x = 1; x < 5; ++x) EXPECT_EQ(PixelOf(image, x, 0), Distinct(x - 1, 0, 3));
}

TEST_P(WorldOpsTest, FillWithoutColourOrRectangleMakesEveryPixelTransparentBlack) {
    Image image(4, 3, depth());
    // Start from nonzero channels, so that a pixel the fill missed cannot pass for a cleared one.
    Pattern(image, 4);

    // The first null stands for transparent black and the second for the whole world.
    ASSERT_EQ(FillWorld(nullptr, nullptr, image.world()), PF_Err_NONE);

    for (A_long y = 0; y < 3; ++y) {
        for (A_long x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(image, x, y), (Channels{0, 0, 0, 0}));
    }
    EXPECT_TRUE(image.GuardsIntact());
}

TEST_P(WorldOpsTest, FillOfARectangleWithAColourTouchesOnlyThatRectangle) {
    Image image(4, 3, depth());
    FillWith(image, {9, 9, 9, 9});
    // The colour is given in 8-bit channels whatever the depth of the world, so the fill has to
    // convert it for a 16-bit one.
    const PF_Pixel colour{255, 128, 1, 0};
    // Right and bottom are exclusive: this covers x = 1 and 2 on row 1 alone.
    const PF_Rect rect{1, 1, 3, 2};

    ASSERT_EQ(FillWorld(&colour, &rect, image.world()), PF_Err_NONE);

    // In a 16-bit world the 8-bit colour is scaled by 32768 / 255, rounded to nearest:
    // 128 gives 16448.25 and 1 gives 128.5..., so 16448 and 129.
    const Channels filled =
        depth() == PixelDepth::Bits16 ? Channels{32768, 16448, 129, 0} : Channels{255, 128, 1, 0};
    for (A_long y = 0; y < 3; ++y) {
        for (A_long x = 0; x < 4; ++x) {
            const bool inside = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(PixelOf(image, x, y), (inside ? filled : Channels{9, 9, 9, 9}))
                << x << ", " << y;
        }
    }
}

struct BlendCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    PixelDepth depth;
    // Weight of the second source in 16.16 fixed point, where 65536 is one. 16384 therefore takes
    // a quarter of src2 and three quarters of src1.
    PF_Fixed ratio;
    Channels src1, src2;
    Channels expected;
};

// Ratios in between round to nearest, ties upward; ratios outside 0..65536 act as the nearest
// end.
const BlendCase kBlendCases[] = {
    {"RatioZeroGivesTheFirstSource8",
     PixelDepth::Bits8,
     0,
     {255, 0, 10, 200},
     {0, 255, 20, 100},
     {255, 0, 10, 200}},
    {"RatioOneGivesTheSecondSource8",
     PixelDepth::Bits8,
     65536,
     {255, 0, 10, 200},
     {0, 255, 20, 100},
     {0, 255, 20, 100}},
    // 255 x 0.75 = 191.25, 255 x 0.25 = 63.75, 10 x 0.75 + 20 x 0.25 = 12.5, 175.
    {"QuarterRatio8",
     PixelDepth::Bits8,
     16384,
     {255, 0, 10, 200},
     {0, 255, 20, 100},
     {191, 64, 13, 175}},
    // 127.5 and 1.5 round up.
    {"HalfRatio8", PixelDepth::Bits8, 32768, {0, 1, 255, 7}, {255, 2, 255, 7}, {128, 2, 255, 7}},
    {"NegativeRatioActsAsZero8",
     PixelDepth::Bits8,
     -5,
     {1, 2, 3, 4},
     {200, 200, 200, 200},
     {1, 2, 3, 4}},
    {"RatioAboveOneActsAsOne8",
     PixelDepth::Bits8,
     70000,
     {1, 2, 3, 4},
     {200, 200, 200, 200},
     {200, 200, 200, 200}},

    {"RatioZeroGivesTheFirstSource16",
     PixelDepth::Bits16,
     0,
     {32768, 0, 10, 20000},
     {0, 32768, 20, 100},
     {32768, 0, 10, 20000}},
    {"RatioOneGivesTheSecondSource16",
     PixelDepth::Bits16,
     65536,
     {32768, 0, 10, 20000},
     {0, 32768, 20, 100},
     {0, 32768, 20, 100}},
    // 32768 x 0.75 = 24576, 32768 x 0.25 = 8192, 12.5, 20000 x 0.75 + 100 x 0.25 = 15025.
    {"QuarterRatio16",
     PixelDepth::Bits16,
     16384,
     {32768, 0, 10, 20000},
     {0, 32768, 20, 100},
     {24576, 8192, 13, 15025}},
    // 32767.5 and 16383.5 round up; 32768 with 32768 is the largest product, 2^31.
    {"HalfRatio16",
     PixelDepth::Bits16,
     32768,
     {32767, 0, 32768, 1},
     {32768, 32767, 32768, 2},
     {32768, 16384, 32768, 2}},
    {"NegativeRatioActsAsZero16",
     PixelDepth::Bits16,
     -5,
     {1, 2, 3, 4},
     {32768, 32768, 32768, 32768},
     {1, 2, 3, 4}},
    {"RatioAboveOneActsAsOne16",
     PixelDepth::Bits16,
     70000,
     {1, 2, 3, 4},
     {32768, 32768, 32768, 32768},
     {32768, 32768, 32768, 32768}},
};

// Runs one table row through three arrangements of the destination: a world of its own, the second
// source and the first. All three must give the same expected pixel, so a new row in the table
// covers them all.
class BlendTest : public testing::TestWithParam<BlendCase> {
  protected:
    // A world of one colour lets a single expected pixel stand for the whole result. Its depth
    // comes from the current case, so sources and destination agree.
    Image Filled(const Channels& c, RowLayout layout = RowLayout::Padded) const {
        Image image(3, 2, GetParam().depth, layout);
        FillWith(image, c);
        return image;
    }
    void ExpectEverywhere(const Image& image) const {
        for (A_long y = 0; y < image.height(); ++y) {
            for (A_long x = 0; x < image.width(); ++x) {
                EXPECT_EQ(PixelOf(image, x, y), GetParam().expected) << x << ", " << y;
            }
        }
        // The guards are checked along with the pixels, since a blend could get each pixel right
        // and still write beyond them.
        EXPECT_TRUE(image.GuardsIntact());
    }
};

TEST_P(BlendTest, MixesEveryChannelAlphaIncludedIntoASeparateDestination) {
    const BlendCase& c = GetParam();
    Image src1 = Filled(c.src1);
    // The second source is tight while the other two worlds are padded, so the blend must step
    // each world by its own rowbytes.
    Image src2 = Filled(c.src2, RowLayout::Tight);
    Image dst = Filled({0, 0, 0, 0});

    ASSERT_EQ(BlendWorlds(src1.world(), src2.world(), c.ratio, dst.world()), PF_Err_NONE);

    ExpectEverywhere(dst);
}

// The effect blends the frame into its accumulation image in place: the destination is the
// second source.
TEST_P(BlendTest, GivesTheSameResultWhenTheDestinationIsTheSecondSource) {
    const BlendCase& c = GetParam();
    Image src1 = Filled(c.src1);
    Image src2 = Filled(c.src2);

    // Source and destination share memory here, so the old channel values must be read before the
    // result replaces them.
    ASSERT_EQ(BlendWorlds(src1.world(), src2.world(), c.ratio, src2.world()), PF_Err_NONE);

    ExpectEverywhere(src2);
}

// The mirror of the case above. The two sources carry different weights, so being able to
// overwrite one of them does not show that the other can be overwritten.
TEST_P(BlendTest, GivesTheSameResultWhenTheDestinationIsTheFirstSource) {
    const BlendCase& c = GetParam();
    Image src1 = Filled(c.src1);
    Image src2 = Filled(c.src2);

    ASSERT_EQ(BlendWorlds(src1.world(), src2.world(), c.ratio, src1.world()), PF_Err_NONE);

    ExpectEverywhere(src1);
}

INSTANTIATE_TEST_SUITE_P(BothDepths, BlendTest, testing::ValuesIn(kBlendCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(WorldOpsTest, BlendReadsASourceThatOverlapsTheDestinationShiftedFromACopy) {
    Image image(4, 1, depth());
    Pattern(image, 5);
    // The blend overwrites the pixels that the expectations refer to, so they are saved first.
    const Image original = [&] {
        Image copy(4, 1, depth());
        CopyWorld(image.world(), copy.world(), nullptr, nullptr);
        return copy;
    }();
    // The second source is the same memory seen one pixel further on.
    PF_EffectWorld shifted = image.world();
    // The pointer type is that of an 8-bit pixel, so the step is taken in bytes: 4 at 8 bits and 8
    // at 16. Adding one to the typed pointer would move only half a pixel in a deep world.
    shifted.data =
        reinterpret_cast<PF_PixelPtr>(reinterpret_cast<char*>(shifted.data) + PixelBytes(depth()));
    // Starting one pixel in, only three are left in the row. A width of 4 would reach past its
    // end.
    shifted.width = 3;

    // At ratio 65536 the result is the second source alone, so the row should simply move one
    // pixel left, as if the source had been read in full before anything was written.
    ASSERT_EQ(BlendWorlds(image.world(), shifted, 65536, image.world()), PF_Err_NONE);

    for (A_long x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(image, x, 0), PixelOf(original, x + 1, 0));
    // The source is three pixels wide and the destination four. Only the common width is blended,
    // so the last pixel keeps its value.
    EXPECT_EQ(PixelOf(image, 3, 0), PixelOf(original, 3, 0));
}

TEST_P(WorldOpsTest, TransferLeavesTheDestinationWhereTheResultIsFullyTransparent) {
    Image src(2, 1, depth());
    Image dst(2, 1, depth());
    // Both worlds have zero alpha but different colours beneath it. The result has zero alpha in
    // every mode tried, and the destination's 7, 8, 9 shows that nothing was written, neither
    // zeros nor the source's 100.
    FillWith(src, {0, 100, 100, 100});
    FillWith(dst, {0, 7, 8, 9});
    for (PF_TransferMode xfer : {PF_Xfer_IN_FRONT, PF_Xfer_BEHIND, PF_Xfer_SCREEN}) {
        // The mode carries one opacity for 8-bit worlds, 255 at full, and another for 16-bit
        // worlds, 32768 at full. Setting both lets one mode serve both depths.
        const PF_CompositeMode mode{xfer, 0, 255, 0, 32768};
        ASSERT_EQ(TransferRect(PF_MF_Alpha_STRAIGHT, nullptr, src.world(), mode, nullptr, 0, 0,
                               dst.world()),
                  PF_Err_NONE);
        EXPECT_EQ(PixelOf(dst, 0, 0), (Channels{0, 7, 8, 9})) << xfer;
    }
}

TEST_P(WorldOpsTest, TransferAtZeroOpacityLeavesAnOpaqueDestinationAsItWas) {
    Image src(2, 1, depth());
    Image dst(2, 1, depth());
    FillWith(src, {max(), 100, 100, 100});
    FillWith(dst, {max(), 7, 8, 9});
    // Both opacities are zero, so the opaque source contributes nothing at either depth. The
    // destination must come back exactly, without a step lost to rounding.
    const PF_CompositeMode mode{PF_Xfer_SCREEN, 0, 0, 0, 0};

    ASSERT_EQ(
        TransferRect(PF_MF_Alpha_STRAIGHT, nullptr, src.world(), mode, nullptr, 0, 0, dst.world()),
        PF_Err_NONE);

    EXPECT_EQ(PixelOf(dst, 1, 0), (Channels{max(), 7, 8, 9}));
}

INSTANTIATE_TEST_SUITE_P(BothDepths, WorldOpsTest,
                         testing::Values(PixelDepth::Bits8, PixelDepth::Bits16),
                         [](const auto& info) {
                             return info.param == PixelDepth::Bits16 ? "Deep" : "Eight";
                         });

TEST(TransferOpacity, Opacity16AboveTheChannelMaximumActsAsTheMaximum) {
    Image src(1, 1, PixelDepth::Bits16);
    Image dst(1, 1, PixelDepth::Bits16);
    src.At16(0, 0) = {32768, 30000, 20000, 10000};
    dst.At16(0, 0) = {32768, 0, 0, 0};
    // Taken literally, 65535 would weight the source almost twice over, as 65535 / 32768 is nearly
    // 2. Held to 32768, an opaque source in front simply replaces the destination. The 8-bit
    // opacity is 0, so the test would also fail if a deep world used that one.
    const PF_CompositeMode mode{PF_Xfer_IN_FRONT, 0, 0, 0, 65535};

    ASSERT_EQ(
        TransferRect(PF_MF_Alpha_STRAIGHT, nullptr, src.world(), mode, nullptr, 0, 0, dst.world()),
        PF_Err_NONE);

    const PF_Pixel16 out = dst.At16(0, 0);
    EXPECT_EQ((Channels{out.alpha, out.red, out.green, out.blue}),
              (Channels{32768, 30000, 20000, 10000}));
}

// Every form of blend and fill gives the scalar form's bits.
class ServiceFormsTest : public testing::TestWithParam<PixelDepth> {
  protected:
    PixelDepth depth() const { return GetParam(); }
    int max() const { return depth() == PixelDepth::Bits16 ? PF_MAX_CHAN16 : PF_MAX_CHAN8; }

    // The faster forms this build and CPU run; the test is skipped where there are none.
    static std::vector<ServiceIsa> FasterForms() {
        std::vector<ServiceIsa> forms;
        // Support is asked for at run time, because executing AVX2 instructions on a CPU without
        // them would end the whole test program.
        if (ServiceIsaSupported(ServiceIsa::kAvx2)) forms.push_back(ServiceIsa::kAvx2);
        return forms;
    }

    // Two sources whose pixel (x, y) pairs channel value x with y, 0..255 (scaled to 0..32768 at
    // 16 bits, with the maximum itself in the last row and column), in a world 257 wide so
    // that each row ends in a partial vector.
    void EveryPair(Image& a, Image& b) const {
        // At 8 bits this leaves 0..255 as they are. At 16 bits it truncates, so 1 becomes 128, 128
        // becomes 16448 and 255 becomes 32768. Index 256 has to be caught first, since scaling it
        // would give 32896, above the maximum.
        const auto value = [this](A_long v) { return v >= 256 ? max() : v * max() / 255; };
        for (A_long y = 0; y < a.height(); ++y) {
            for (A_long x = 0; x < a.width(); ++x) {
                // Alpha in a follows x and alpha in b follows y, so pixel (10, 200) pairs 10 with
                // 200 and the image as a whole covers each pair. The masks bring sums and products
                // back into 0..255: x = 40 gives 280, which becomes 24.
                SetPixel(a, x, y, {value(x), value(255 - x), value(x), value((x * 7) & 255)});
                SetPixel(b, x, y, {value(y), value(255 - y), value((x + y) & 255), value(y)});
            }
        }
    }
};

TEST_P(ServiceFormsTest, BlendFormsAgreeOverEveryPairOfChannelValuesAndEveryKindOfRatio) {
    const auto forms = FasterForms();
    if (forms.empty()) GTEST_SKIP() << "this build or CPU runs only the scalar form";
    // A row of 257 pixels takes 1028 bytes at 8 bits: 32 vectors of 32 bytes and one pixel over.
    // At 16 bits it is 64 vectors and one pixel.
    Image a(257, 257, depth());
    Image b(257, 257, depth(), RowLayout::Tight);
    EveryPair(a, b);
    // The ends, each side of one half (where the faster forms change sides), and in between.
    for (PF_Fixed ratio : {-1, 0, 1, 255, 16384, 32767, 32768, 32769, 49152, 65535, 65536}) {
        // The scalar result is made afresh for each ratio and is the reference for every faster
        // form.
        Image expected(257, 257, depth());
        ASSERT_EQ(BlendWorldsOn(a.world(), b.world(), ratio, expected.world(), ServiceIsa::kScalar),
                  PF_Err_NONE);
        for (ServiceIsa isa : forms) {
            Image apart(257, 257, depth());
            ASSERT_EQ(BlendWorldsOn(a.world(), b.world(), ratio, apart.world(), isa), PF_Err_NONE);
            // Compared byte for byte with no tolerance: a form that rounds a single channel
            // differently fails.
            EXPECT_EQ(apart.PixelBytes(), expected.PixelBytes()) << ratio;
            EXPECT_TRUE(apart.GuardsIntact());
            // In place, as the effect blends into its accumulation.
            Image inPlace(257, 257, depth());
            // The blend destroys its destination, and b is needed again for later forms and
            // ratios, so a copy is blended into instead.
            ASSERT_EQ(CopyWorld(b.world(), inPlace.world(), nullptr, nullptr), PF_Err_NONE);
            ASSERT_EQ(BlendWorldsOn(a.world(), inPlace.world(), ratio, inPlace.world(), isa),
                      PF_Err_NONE);
            EXPECT_EQ(inPlace.PixelBytes(), expected.PixelBytes()) << ratio;
        }
    }
}

TEST_P(ServiceFormsTest, BlendFormsAgreeOverRandomWorlds) {
    const auto forms = FasterForms();
    if (forms.empty()) GTEST_SKIP() << "this build or CPU runs only the scalar form";
    // A fixed seed for each depth makes a failure repeat on the next run with the same standard
    // library. The distributions may draw differently under another one.
    std::mt19937 rng(depth() == PixelDepth::Bits16 ? 16 : 8);
    std::uniform_int_distribution<int> channel(0, max());
    std::uniform_int_distribution<PF_Fixed> ratio(0, 65536);
    // A 32-byte vector holds eight 8-bit pixels or four 16-bit ones. Widths 1 and 3 never fill
    // one, 5 does so only at 16 bits, and 33 and 100 leave one and four pixels over at 8 bits.
    for (A_long width : {1, 3, 5, 33, 100}) {
        Image a(width, 4, depth());
        Image b(width, 4, depth());
        for (A_long y = 0; y < 4; ++y) {
            for (A_long x = 0; x < width; ++x) {
                // A braced list is evaluated left to right, so the channels are drawn in a fixed
                // order. Function arguments would not promise that.
                SetPixel(a, x, y, {channel(rng), channel(rng), channel(rng), channel(rng)});
                SetPixel(b, x, y, {channel(rng), channel(rng), channel(rng), channel(rng)});
            }
        }
        // One ratio serves each width. It is drawn from the same generator as the pixels, so
        // adding or moving a draw changes all the data that follows.
        const PF_Fixed r = ratio(rng);
        Image expected(width, 4, depth());
        ASSERT_EQ(BlendWorldsOn(a.world(), b.world(), r, expected.world(), ServiceIsa::kScalar),
                  PF_Err_NONE);
        for (ServiceIsa isa : forms) {
            Image actual(width, 4, depth());
            ASSERT_EQ(BlendWorldsOn(a.world(), b.world(), r, actual.world(), isa), PF_Err_NONE);
            EXPECT_EQ(actual.PixelBytes(), expected.PixelBytes()) << width << ", " << r;
        }
    }
}

TEST_P(ServiceFormsTest, FillFormsAgreeOverRectanglesOfEveryWidth) {
    const auto forms = FasterForms();
    if (forms.empty()) GTEST_SKIP() << "this build or CPU runs only the scalar form";
    const PF_Pixel colour{200, 1, 128, 255};
    for (A_long left = 0; left < 3; ++left) {
        // Starting right at left includes the empty rectangle, which must succeed and change
        // nothing. From there the widths run up to 20, and the three left edges vary where in the
        // row the fill begins.
        for (A_long right = left; right <= 20; ++right) {
            // Rows 1 and 2 of four are filled, leaving a row above and one below to show a fill
            // that strays.
            const PF_Rect rect{left, 1, right, 3};
            Image expected(20, 4, depth());
            ASSERT_EQ(FillWorldOn(&colour, &rect, expected.world(), ServiceIsa::kScalar),
                      PF_Err_NONE);
            for (ServiceIsa isa : forms) {
                Image actual(20, 4, depth());
                ASSERT_EQ(FillWorldOn(&colour, &rect, actual.world(), isa), PF_Err_NONE);
                // Whole images are compared, so this relies on two new images of the same size
                // starting out alike.
                EXPECT_EQ(actual.PixelBytes(), expected.PixelBytes()) << left << ".." << right;
                EXPECT_TRUE(actual.GuardsIntact());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothDepths, ServiceFormsTest,
                         testing::Values(PixelDepth::Bits8, PixelDepth::Bits16),
                         [](const auto& info) {
                             return info.param == PixelDepth::Bits16 ? "Deep" : "Eight";
                         });

// What the host cannot use safely, or does not implement, it refuses and leaves alone.
struct Refusal {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture. Whatever they need
    // comes from the two 8-bit images passed in, and each returns the code of the call it makes.
    PF_Err (*call)(Image& src, Image& dst);
};

PF_Err TransferWith(Image& src, Image& dst, PF_ModeFlags flags, const PF_CompositeMode& mode,
                    const PF_MaskWorld* mask = nullptr) {
    return TransferRect(flags, nullptr, src.world(), mode, mask, 0, 0, dst.world());
}

// With straight alpha, no mask and equal depths, this mode is accepted, as the transparent-result
// test shows. Each transfer case below departs from that in one respect, so the refusal can be put
// down to it.
constexpr PF_CompositeMode kScreen{PF_Xfer_SCREEN, 0, 255, 0, 32768};

const Refusal kRefusals[] = {
    {"CopyWithoutPixels",
     [](Image& src, Image& dst) {
         // Only the description of the world is copied and altered. The image keeps its own and
         // can still be checked afterwards.
         PF_EffectWorld empty = src.world();
         empty.data = nullptr;
         return CopyWorld(empty, dst.world(), nullptr, nullptr);
     }},
    {"CopyRowsShorterThanTheirPixels",
     [](Image& src, Image& dst) {
         PF_EffectWorld lying = src.world();
         // One byte short of what a row needs: 11 where three 8-bit pixels take 12.
         lying.rowbytes = lying.width * 4 - 1;
         return CopyWorld(lying, dst.world(), nullptr, nullptr);
     }},
    {"CopyNegativeWidth",
     [](Image& src, Image& dst) {
         PF_EffectWorld lying = src.world();
         lying.width = -1;
         return CopyWorld(lying, dst.world(), nullptr, nullptr);
     }},
    {"CopyBetweenDepths",
     [](Image& src, Image& dst) {
         PF_EffectWorld deep = src.world();
         // Only the flag changes and the memory still holds 8-bit pixels. A call that went ahead
         // would take 8 bytes for each 4-byte pixel.
         deep.world_flags |= PF_WorldFlag_DEEP;
         return CopyWorld(deep, dst.world(), nullptr, nullptr);
     }},
    {"FillWithoutPixels",
     [](Image&, Image& dst) {
         PF_EffectWorld empty = dst.world();
         empty.data = nullptr;
         return FillWorld(nullptr, nullptr, empty);
     }},
    {"BlendBetweenDepths",
     [](Image& src, Image& dst) {
         PF_EffectWorld deep = src.world();
         deep.world_flags |= PF_WorldFlag_DEEP;
         // The first source and the destination agree here, so comparing just those two would miss
         // the mismatch.
         return BlendWorlds(src.world(), deep, 100, dst.world());
     }},
    {"TransferPremultiplied",
     [](Image& src, Image& dst) { return TransferWith(src, dst, PF_MF_Alpha_PREMUL, kScreen); }},
    {"TransferWithAMask",
     [](Image& src, Image& dst) {
         // The mask is blank: its presence alone is enough for the refusal.
         PF_MaskWorld mask{};
         return TransferWith(src, dst, PF_MF_Alpha_STRAIGHT, kScreen, &mask);
     }},
    {"TransferRgbOnly",
     [](Image& src, Image& dst) {
         PF_CompositeMode rgbOnly = kScreen;
         rgbOnly.rgb_only = 1;
         return TransferWith(src, dst, PF_MF_Alpha_STRAIGHT, rgbOnly);
     }},
    {"TransferModeNotImplemented",
     [](Image& src, Image& dst) {
         PF_CompositeMode copy = kScreen;
         copy.xfer = PF_Xfer_COPY;
         return TransferWith(src, dst, PF_MF_Alpha_STRAIGHT, copy);
     }},
    {"TransferBetweenDepths",
     [](Image& src, Image& dst) {
         // A real 16-bit image this time, whose flag, rows and pixels agree with one another, so
         // the difference from the destination is all there is to object to.
         Image deep(src.width(), src.height(), PixelDepth::Bits16);
         return TransferRect(PF_MF_Alpha_STRAIGHT, nullptr, deep.world(), kScreen, nullptr, 0, 0,
                             dst.world());
     }},
};

class RefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, ReportsABadCallbackParameterAndWritesNothing) {
    Image src(3, 2, PixelDepth::Bits8);
    Image dst(3, 2, PixelDepth::Bits8);
    Pattern(src, 6);
    // The seeds differ, so the images do too: the first alpha is 166 in src and 27 in dst. A copy,
    // blend or clearing fill that ran before the refusal would therefore show.
    Pattern(dst, 7);
    const auto before = dst.PixelBytes();

    EXPECT_EQ(GetParam().call(src, dst), PF_Err_BAD_CALLBACK_PARAM);

    // The error code alone is not enough, since a call could write part of its result and then
    // fail.
    EXPECT_EQ(dst.PixelBytes(), before);
    EXPECT_TRUE(dst.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(UnusableRequests, RefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
