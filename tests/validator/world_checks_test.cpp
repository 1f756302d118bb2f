// Reading worlds after a render: written, left alone, or out of range.
#include "validator/world_checks.h"

#include <gtest/gtest.h>

namespace afterglaze::validator {
namespace {

using pixels::Image;
using pixels::PixelDepth;

// The two images are created with separate row layouts, so equality has to be judged pixel by
// pixel and not by comparing memory blocks.
TEST(WorldChecks, AnOutputEqualToTheAccumulationPasses) {
    for (PixelDepth depth : {PixelDepth::Bits8, PixelDepth::Bits16}) {
        Image output(3, 2, depth), accum(3, 2, depth, pixels::RowLayout::Tight);
        // With markers in the output alone the images must differ; otherwise the equality expected
        // further down would prove little.
        FillWithMarker(output);
        EXPECT_TRUE(SameShape(output.world(), accum.world()));
        EXPECT_TRUE(FirstDifference(output.world(), accum.world()).has_value());
        if (depth == PixelDepth::Bits8) {
            output.Fill(PF_Pixel8{1, 2, 3, 4});
            accum.Fill(PF_Pixel8{1, 2, 3, 4});
        } else {
            // The last channel sits at 32768, the highest value that still counts as in range.
            output.Fill(PF_Pixel16{1, 2, 3, 32768});
            accum.Fill(PF_Pixel16{1, 2, 3, 32768});
        }
        EXPECT_EQ(FirstDifference(output.world(), accum.world()), std::nullopt);
        EXPECT_EQ(FirstOutOfRange(output.world()), std::nullopt);
    }
}

TEST(WorldChecks, NamesTheFirstPixelLeftUnwritten) {
    Image output(3, 2, PixelDepth::Bits8), accum(3, 2, PixelDepth::Bits8);
    accum.Fill(PF_Pixel8{9, 9, 9, 9});
    output.Fill(PF_Pixel8{9, 9, 9, 9});
    // The same pixel is tried twice: a marker is reported as never written, any other mismatch
    // with both values.
    output.At8(1, 1) = kOutputMarker8;
    EXPECT_EQ(FirstDifference(output.world(), accum.world()),
              "output pixel (1, 1) was never written");
    output.At8(1, 1) = PF_Pixel8{9, 9, 9, 8};
    EXPECT_EQ(FirstDifference(output.world(), accum.world()),
              "output pixel (1, 1) is (9, 9, 9, 8) but the accumulation image holds (9, 9, 9, 9)");
}

TEST(WorldChecks, NamesTheFirstPixelWrittenWhereNoneShouldBe) {
    Image output(2, 2, PixelDepth::Bits16);
    FillWithMarker(output);
    EXPECT_EQ(FirstOverwritten(output.world()), std::nullopt);
    // One changed channel is enough for the pixel to count as written. The other three still show
    // the marker's 61453, which lies above the 32768 allowed for a rendered channel.
    output.At16(0, 1).blue = 0;
    EXPECT_EQ(FirstOverwritten(output.world()),
              "output pixel (0, 1) was written with (61453, 61453, 61453, 0)");
}

TEST(WorldChecks, SixteenBitChannelsEndAt32768) {
    Image world(2, 1, PixelDepth::Bits16);
    world.Fill(PF_Pixel16{32768, 0, 0, 0});
    EXPECT_EQ(FirstOutOfRange(world.world()), std::nullopt);
    // One step past the limit. Channels are listed alpha, red, green, blue, so green comes third
    // in the message.
    world.At16(1, 0).green = 32769;
    EXPECT_EQ(FirstOutOfRange(world.world()), "pixel (1, 0) is (32768, 0, 32769, 0), above 32768");
}

TEST(WorldChecks, PixelBytesLeaveOutTheRowPadding) {
    Image world(3, 2, PixelDepth::Bits8);
    world.Fill(PF_Pixel8{1, 2, 3, 4});
    const std::vector<unsigned char> bytes = PixelBytes(world.world());
    // 3 x 2 pixels of 4 bytes each make 24, whatever the length of a row in memory.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes, world.PixelBytes());
}

}  // namespace
}  // namespace afterglaze::validator
