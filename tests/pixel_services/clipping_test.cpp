// Every host call whose worlds differ in size works on what all of them hold: nothing outside
// any world is read or written, as the guard bytes around every world and in its row padding
// show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>

#include "pixel_services/image.h"
#include "pixel_services/transfer_rect.h"
#include "pixel_services/world_ops.h"
#include "tests/pixel_services/test_pixels.h"

namespace {

using namespace afterglaze::pixels;

// The channels a pixel of a new Image holds until something writes to it. The tests never fill a
// destination before the call, so these values afterwards mean that the call left the pixel alone.
Channels Fresh(PixelDepth depth) {
    if (depth == PixelDepth::Bits16) {
        return {kFreshPixel16.alpha, kFreshPixel16.red, kFreshPixel16.green, kFreshPixel16.blue};
    }
    return {kFreshPixel8.alpha, kFreshPixel8.red, kFreshPixel8.green, kFreshPixel8.blue};
}

// Opaque, and different in every pixel, so that a transfer in front copies it exactly.
Channels Opaque(PixelDepth depth, A_long x, A_long y, int seed) {
    const int max = depth == PixelDepth::Bits16 ? PF_MAX_CHAN16 : PF_MAX_CHAN8;
    // base is at most 149, so base + 100 is at most 249 and fits an 8-bit channel. The pattern
    // repeats where 5 * dx + 23 * dy is a multiple of 150, first at dx = 7, dy = 5 (35 + 115). The
    // largest source here, 7 by 6, only reaches dx = 6; an 8 by 6 one would give its opposite
    // corners the same pixel.
    const int base = (seed * 37 + y * 23 + x * 5) % 150;
    return {max, base, base + 50, base + 100};
}

Image OpaquePattern(A_long width, A_long height, PixelDepth depth, int seed) {
    Image image(width, height, depth);
    for (A_long y = 0; y < height; ++y) {
        for (A_long x = 0; x < width; ++x) {
            const Channels c = Opaque(depth, x, y, seed);
            if (depth == PixelDepth::Bits16) {
                image.At16(x, y) = {A_u_short(c[0]), A_u_short(c[1]), A_u_short(c[2]),
                                    A_u_short(c[3])};
            } else {
                image.At8(x, y) = {A_u_char(c[0]), A_u_char(c[1]), A_u_char(c[2]), A_u_char(c[3])};
            }
        }
    }
    return image;
}

struct Sizes {
    const char* name;
    A_long srcWidth, srcHeight, dstWidth, dstHeight;
};

// The first two cases cross, so that width and height are clipped by different worlds: 6 by 2 into
// 3 by 4 leaves 3 by 2, and 2 by 5 into 4 by 3 leaves 2 by 3. An empty world must give an empty
// overlap and PF_Err_NONE, not an error.
const Sizes kSizes[] = {
    {"SourceWiderDestinationTaller", 6, 2, 3, 4},
    {"SourceTallerDestinationWider", 2, 5, 4, 3},
    {"SourceLarger", 7, 6, 2, 3},
    {"SourceSmaller", 1, 1, 5, 4},
    {"EmptySource", 0, 3, 4, 2},
    {"EmptyDestination", 3, 3, 3, 0},
};

class MismatchedSizesTest : public testing::TestWithParam<std::tuple<PixelDepth, Sizes>> {
  protected:
    PixelDepth depth() const { return std::get<0>(GetParam()); }
    const Sizes& sizes() const { return std::get<1>(GetParam()); }
    Image Source(int seed = 1) const {
        return OpaquePattern(sizes().srcWidth, sizes().srcHeight, depth(), seed);
    }
    Image Destination() const { return Image(sizes().dstWidth, sizes().dstHeight, depth()); }

    // Inside the overlap the destination holds what expected() gives; outside it is fresh.
    template <typename Expected>
    void ExpectOverlapOnly(const Image& dst, A_long width, A_long height, Expected expected) {
        // Walks the whole destination, not just the overlap, so that a stray write inside the
        // world is found too; the guard bytes only show writes outside it.
        for (A_long y = 0; y < dst.height(); ++y) {
            for (A_long x = 0; x < dst.width(); ++x) {
                const bool inside = x < width && y < height;
                // Only the chosen operand is evaluated, so expected() is never asked for a pixel
                // beyond the overlap, which a smaller source does not have.
                EXPECT_EQ(PixelOf(dst, x, y), inside ? expected(x, y) : Fresh(depth()))
                    << x << ", " << y;
            }
        }
    }
};

TEST_P(MismatchedSizesTest, CopyMovesOnlyWhatBothWorldsHold) {
    const Image src = Source();
    Image dst = Destination();

    ASSERT_EQ(CopyWorld(src.world(), dst.world(), nullptr, nullptr), PF_Err_NONE);

    ExpectOverlapOnly(dst, std::min(src.width(), dst.width()), std::min(src.height(), dst.height()),
                      [&](A_long x, A_long y) { return PixelOf(src, x, y); });
    EXPECT_TRUE(src.GuardsIntact());
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST_P(MismatchedSizesTest, BlendWorksOnWhatAllThreeWorldsHold) {
    const Image src1 = Source(1);
    // As wide as the destination and as tall as the first source: for 6 by 2 into 3 by 4 it is 3
    // by 2.
    const Image src2(sizes().dstWidth, sizes().srcHeight, depth());  // a third size
    Image dst = Destination();

    // Ratio 0 gives the first source all the weight, so the overlap must hold its pixels exactly.
    // The second source is left fresh, and none of it may show.
    ASSERT_EQ(BlendWorlds(src1.world(), src2.world(), 0, dst.world()), PF_Err_NONE);

    const A_long width = std::min({src1.width(), src2.width(), dst.width()});
    const A_long height = std::min({src1.height(), src2.height(), dst.height()});
    ExpectOverlapOnly(dst, width, height, [&](A_long x, A_long y) { return PixelOf(src1, x, y); });
    EXPECT_TRUE(src1.GuardsIntact());
    EXPECT_TRUE(src2.GuardsIntact());
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST_P(MismatchedSizesTest, TransferOfTheWholeSourceLandsOnWhatTheDestinationHolds) {
    const Image src = Source();
    Image dst = Destination();
    const PF_Rect whole{0, 0, src.width(), src.height()};
    // Full opacity on both scales, 255 for 8-bit worlds and 32768 for 16-bit ones, as the test
    // runs at both depths. Anything less would mix in the destination and break the exact
    // comparison.
    const PF_CompositeMode inFront{PF_Xfer_IN_FRONT, 0, 255, 0, 32768};

    ASSERT_EQ(TransferRect(PF_MF_Alpha_STRAIGHT, &whole, src.world(), inFront, nullptr, 0, 0,
                           dst.world()),
              PF_Err_NONE);

    ExpectOverlapOnly(dst, std::min(src.width(), dst.width()), std::min(src.height(), dst.height()),
                      [&](A_long x, A_long y) { return PixelOf(src, x, y); });
    EXPECT_TRUE(src.GuardsIntact());
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST_P(MismatchedSizesTest, FillOfARectangleLargerThanTheWorldStopsAtItsEdges) {
    Image dst = Destination();
    // The width, INT_MAX - INT_MIN, does not fit in 32 bits, so the rectangle has to be clipped,
    // or measured in a wider type, before its size is used. An empty destination still gets a
    // rectangle of positive height.
    const PF_Rect huge{INT_MIN, -3, INT_MAX, dst.height() + 7};

    ASSERT_EQ(FillWorld(nullptr, &huge, dst.world()), PF_Err_NONE);

    // A null colour fills with zero in every channel, alpha included. The overlap given is the
    // whole destination, so no pixel may stay fresh.
    ExpectOverlapOnly(dst, dst.width(), dst.height(), [](A_long, A_long) {
        return Channels{0, 0, 0, 0};
    });
    EXPECT_TRUE(dst.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(BothDepths, MismatchedSizesTest,
                         testing::Combine(testing::Values(PixelDepth::Bits8, PixelDepth::Bits16),
                                          testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                             // Gives names such as DeepEmptySource. GoogleTest needs them unique
                             // and without spaces or punctuation, which binds the names in kSizes
                             // as well.
                             return std::string(std::get<0>(info.param) == PixelDepth::Bits16
                                                    ? "Deep"
                                                    : "Eight") +
                                    std::get<1>(info.param).name;
                         });

// Where a source rectangle placed at a destination offset lands.
struct Placement {
    const char* name;
    PF_Rect srcRect;
    A_long destX, destY;
};

// Used with a 4 by 3 source and a 5 by 4 destination. With NegativeOffset, destination (0, 0)
// shows source (2, 1); with RectangleStartsLeftOfAndAboveTheSource, source (0, 0) lands on (2, 1),
// as the part of the rectangle outside the source still takes up room. The last four cases place
// nothing: ExtremeRectangle would put source column 0 at 2147483648, far past the destination.
const Placement kPlacements[] = {
    {"InsideBoth", {1, 1, 3, 3}, 2, 1},
    {"NegativeOffset", {0, 0, 4, 3}, -2, -1},
    {"RectangleStartsLeftOfAndAboveTheSource", {-2, -1, 2, 2}, 0, 0},
    {"RectangleEndsBeyondTheSource", {2, 1, 9, 8}, 0, 0},
    {"OffsetBeyondTheDestination", {0, 0, 4, 3}, 5, 0},
    {"InvertedRectangle", {3, 2, 1, 0}, 0, 0},
    {"ExtremeRectangle", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0},
    {"ExtremeOffset", {0, 0, 4, 3}, INT_MAX, INT_MIN},
};

class PlacementTest : public testing::TestWithParam<Placement> {
  protected:
    // Destination pixel (x, y) shows source pixel (x - destX + left, y - destY + top) when that
    // lies inside both the rectangle and the source; otherwise it is untouched.
    static void ExpectPlaced(const Image& src, const Image& dst, const Placement& p) {
        for (A_long y = 0; y < dst.height(); ++y) {
            for (A_long x = 0; x < dst.width(); ++x) {
                // Worked out in 64 bits because the extreme cases overflow 32: with destY =
                // INT_MIN, y - destY is already 2147483648 at y = 0.
                const int64_t sx = int64_t{x} - p.destX + p.srcRect.left;
                const int64_t sy = int64_t{y} - p.destY + p.srcRect.top;
                const bool shown = sx >= std::max<int64_t>(0, p.srcRect.left) &&
                                   sx < std::min<int64_t>(src.width(), p.srcRect.right) &&
                                   sy >= std::max<int64_t>(0, p.srcRect.top) &&
                                   sy < std::min<int64_t>(src.height(), p.srcRect.bottom);
                // The narrowing to A_long loses nothing, since shown has already bounded sx and sy
                // by the source's size.
                EXPECT_EQ(PixelOf(dst, x, y),
                          shown ? PixelOf(src, A_long(sx), A_long(sy)) : Fresh(dst.depth()))
                    << x << ", " << y;
            }
        }
        EXPECT_TRUE(src.GuardsIntact());
        EXPECT_TRUE(dst.GuardsIntact());
    }
};

TEST_P(PlacementTest, TransferTakesTheRectangleAndPutsItsCornerAtTheOffset) {
    const Placement& p = GetParam();
    const Image src = OpaquePattern(4, 3, PixelDepth::Bits8, 2);
    Image dst(5, 4, PixelDepth::Bits8);
    // The 16-bit opacity can stay 0 here because both worlds are 8-bit and use the 255.
    const PF_CompositeMode inFront{PF_Xfer_IN_FRONT, 0, 255, 0, 0};

    ASSERT_EQ(TransferRect(PF_MF_Alpha_STRAIGHT, &p.srcRect, src.world(), inFront, nullptr, p.destX,
                           p.destY, dst.world()),
              PF_Err_NONE);

    ExpectPlaced(src, dst, p);
}

// A destination rectangle open to the right and bottom places the whole source rectangle.
TEST_P(PlacementTest, CopyBetweenTheSameRectanglesPlacesThePixelsAlike) {
    const Placement& p = GetParam();
    const Image src = OpaquePattern(4, 3, PixelDepth::Bits16, 3);
    Image dst(5, 4, PixelDepth::Bits16);
    // A negative corner must shift the source, not just be clamped to 0. With ExtremeOffset left
    // equals right, so the rectangle is empty.
    const PF_Rect to{p.destX, p.destY, INT_MAX, INT_MAX};

    ASSERT_EQ(CopyWorld(src.world(), dst.world(), &p.srcRect, &to), PF_Err_NONE);

    ExpectPlaced(src, dst, p);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, PlacementTest, testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
