// What every Classic kernel does around the pixels: the size check, empty worlds, and worlds
// addressed with their own strides.
#include <gtest/gtest.h>

#include <cfenv>
#include <random>
#include <string>

#include "tests/render/kernel_test_random.h"
#include "tests/render/kernel_test_support.h"
#include "tests/render/kernel_test_world.h"

namespace afterglaze::testing {
namespace {

// Runs the Classic kernels over small worlds of known bytes and checks what they leave behind,
// once per pixel depth and instruction set in Configs. A test builds input, accumulation and
// output worlds with a different marker each, sets the pixels where there are any, runs one
// kernel, then compares whole storage, pixels or margins. The mismatch and empty-size tests expect
// no write at all, the stride test expects equal pixels from differently laid out worlds, and the
// last test reads only the floating-point flags. The accumulation is updated in place, so copies
// and snapshots of it must be taken before the run.
constexpr uint8_t kInputMarker = 0x11, kAccumMarker = 0x22, kOutputMarker = 0x33;

template <typename C>
class KernelFrame : public OnEachConfig<C> {
  protected:
    using Pixel = typename C::Pixel;
    // Bytes of one channel: padding and offsets below are counted in channels, so that 16-bit
    // worlds stay aligned to their channels.
    static constexpr A_long kChannel = sizeof(Pixel) / 4;

    static void Run(ClassicMode kernel, TestWorld<Pixel>& input, TestWorld<Pixel>& accum,
                    TestWorld<Pixel>& output, float amount) {
        RunClassicKernel(kernel, input.world(), accum.world(), output.world(), amount, C::isa);
    }

    // The seed is fixed and GoogleTest builds a new fixture for each test, so a failing pixel
    // pattern comes back on the next run.
    std::mt19937 rng_{20261222};
};

TYPED_TEST_SUITE(KernelFrame, Configs, ConfigName);

// Which of the four compared sizes differs from the input's, and by how much.
struct Mismatch {
    const char* name;
    A_long outputWidth, outputHeight, accumWidth, accumHeight;
};
constexpr A_long kW = 9, kH = 3;
// The input stays at 9 x 3 throughout. In the last row the output is 11 x 5 and the accumulation 7
// x 1, so those two disagree with each other as well.
constexpr Mismatch kMismatches[] = {
    {"output wider", kW + 1, kH, kW, kH},  {"output narrower", kW - 1, kH, kW, kH},
    {"output taller", kW, kH + 1, kW, kH}, {"output shorter", kW, kH - 1, kW, kH},
    {"accum wider", kW, kH, kW + 1, kH},   {"accum narrower", kW, kH, kW - 1, kH},
    {"accum taller", kW, kH, kW, kH + 1},  {"accum shorter", kW, kH, kW, kH - 1},
    {"accum empty", kW, kH, 0, kH},        {"all differ", kW + 2, kH + 2, kW - 2, kH - 2},
};

TYPED_TEST(KernelFrame, SizeMismatchWritesNothing) {
    using Pixel = typename TestFixture::Pixel;
    for (const Mismatch& m : kMismatches) {
        for (ClassicMode kernel : kClassicModes) {
            SCOPED_TRACE(std::string(m.name) + ", " + KernelName(kernel));
            TestWorld<Pixel> input({kW, kH}, kInputMarker);
            TestWorld<Pixel> accum({m.accumWidth, m.accumHeight, 2 * this->kChannel}, kAccumMarker);
            TestWorld<Pixel> output({m.outputWidth, m.outputHeight}, kOutputMarker);
            FillRandom(input, this->rng_);
            FillRandom(accum, this->rng_);
            // bytes() returns a reference to the live storage; plain auto makes these real copies,
            // without which the comparisons below would compare the storage with itself.
            const auto accumBefore = accum.bytes(), outputBefore = output.bytes();
            this->Run(kernel, input, accum, output, AmountOf(49152));
            // Compares the whole storage, so a write into guards or row padding fails as surely as
            // one into pixels.
            EXPECT_EQ(accum.bytes(), accumBefore);
            EXPECT_EQ(output.bytes(), outputBefore);
        }
    }
}

// A world of the other depth has pixels of another size: whichever of the three carries the
// other depth's flag, nothing is written.
TYPED_TEST(KernelFrame, DepthMismatchWritesNothing) {
    using Pixel = typename TestFixture::Pixel;
    for (int other = 0; other < 3; ++other) {
        for (ClassicMode kernel : kClassicModes) {
            SCOPED_TRACE(std::string(KernelName(kernel)) + ", world " + std::to_string(other));
            TestWorld<Pixel> input({kW, kH}, kInputMarker), accum({kW, kH}, kAccumMarker);
            TestWorld<Pixel> output({kW, kH}, kOutputMarker);
            FillRandom(input, this->rng_);
            FillRandom(accum, this->rng_);
            const auto accumBefore = accum.bytes(), outputBefore = output.bytes();
            PF_EffectWorld* worlds[] = {&input.world(), &accum.world(), &output.world()};
            // The flip sets the flag on an 8-bit world and clears it on a 16-bit one. It lasts
            // only until the next world() call, which rebuilds the struct, so the kernel is called
            // directly here: the fixture's Run would call world() again and undo it.
            worlds[other]->world_flags ^= PF_WorldFlag_DEEP;
            RunClassicKernel(kernel, *worlds[0], *worlds[1], *worlds[2], AmountOf(49152),
                             TypeParam::isa);
            EXPECT_EQ(accum.bytes(), accumBefore);
            EXPECT_EQ(output.bytes(), outputBefore);
        }
    }
}

TYPED_TEST(KernelFrame, EmptyWorldsWriteNothing) {
    using Pixel = typename TestFixture::Pixel;
    // Negative sizes reach the kernel as they are, while TestWorld counts them as zero when it
    // sizes its storage.
    constexpr A_long kSizes[][2] = {{0, 3}, {3, 0}, {0, 0}, {-1, 3}, {3, -2}, {-4, -4}};
    for (const auto& size : kSizes) {
        for (ClassicMode kernel : kClassicModes) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + ", " +
                         KernelName(kernel));
            // The padding gives zero-width rows a non-zero rowbytes: a 0 x 3 world of 8-bit pixels
            // still has three rows of 4 bytes that a stray write could hit.
            const WorldLayout layout{size[0], size[1], 4 * this->kChannel};
            TestWorld<Pixel> input(layout, kInputMarker), accum(layout, kAccumMarker),
                output(layout, kOutputMarker);
            this->Run(kernel, input, accum, output, AmountOf(32768));
            // With no pixels the margins are the entire storage, so this covers each byte.
            EXPECT_TRUE(accum.marginsHold(kAccumMarker));
            EXPECT_TRUE(output.marginsHold(kOutputMarker));
        }
    }
}

// Each world's own padding, direction and start offset, in channels.
struct Strides {
    const char* name;
    WorldLayout input, accum, output;  // width and height are set by the test
};
// The fields are width, height, padding, bottom-up and offset. Odd paddings and offsets, such as
// 13 or 1 channels, put rows at addresses that are not multiples of the pixel size.
constexpr Strides kStrides[] = {
    {"OwnPaddingEach", {0, 0, 1}, {0, 0, 6}, {0, 0, 13}},
    {"PaddedOutputOnly", {}, {}, {0, 0, 8}},
    {"BottomUpInput", {0, 0, 0, true}, {}, {}},
    {"BottomUpAccumAndOutput", {}, {0, 0, 2, true}, {0, 0, 5, true}},
    {"BottomUpAll", {0, 0, 3, true}, {0, 0, 1, true}, {0, 0, 0, true}},
    {"OffsetStarts", {0, 0, 0, false, 1}, {0, 0, 4, false, 3}, {0, 0, 7, true, 2}},
};
// Widths just below, at and just above 8 and 16, and on both sides of 32, leave row ends of many
// different lengths.
constexpr A_long kWidths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33};

template <typename Pixel>
WorldLayout InChannels(WorldLayout layout, A_long width, A_long height) {
    constexpr A_long kChannel = sizeof(Pixel) / 4;
    layout.width = width;
    layout.height = height;
    // A padding of 13 channels becomes 13 bytes for 8-bit pixels and 26 for 16-bit ones.
    layout.padBytes *= kChannel;
    layout.offset *= kChannel;
    return layout;
}

TYPED_TEST(KernelFrame, StridedWorldsGiveTheSamePixelsAsTightOnes) {
    using Pixel = typename TestFixture::Pixel;
    constexpr A_long kHeight = 3;
    for (const Strides& strides : kStrides) {
        for (A_long width : kWidths) {
            for (ClassicMode kernel : kClassicModes) {
                SCOPED_TRACE(std::string(strides.name) + ", width " + std::to_string(width) + ", " +
                             KernelName(kernel));
                TestWorld<Pixel> input({width, kHeight}, kInputMarker);
                TestWorld<Pixel> accum({width, kHeight}, kAccumMarker);
                TestWorld<Pixel> output({width, kHeight}, kOutputMarker);
                FillRandom(input, this->rng_);
                FillRandom(accum, this->rng_);

                TestWorld<Pixel> input2(InChannels<Pixel>(strides.input, width, kHeight),
                                        kInputMarker);
                TestWorld<Pixel> accum2(InChannels<Pixel>(strides.accum, width, kHeight),
                                        kAccumMarker);
                TestWorld<Pixel> output2(InChannels<Pixel>(strides.output, width, kHeight),
                                         kOutputMarker);
                // at() and set() go through each world's own layout, so both sets hold the same
                // picture at different addresses. This has to come before the first run, which
                // changes accum.
                for (A_long y = 0; y < kHeight; ++y) {
                    for (A_long x = 0; x < width; ++x) {
                        input2.set(x, y, input.at(x, y));
                        accum2.set(x, y, accum.at(x, y));
                    }
                }

                const float amount = AmountOf(40000);
                this->Run(kernel, input, accum, output, amount);
                this->Run(kernel, input2, accum2, output2, amount);
                EXPECT_TRUE(SamePixels(accum2.pixels(), accum.pixels(), width));
                EXPECT_TRUE(SamePixels(output2.pixels(), output.pixels(), width));
                // The output must also equal the updated accumulation, not merely agree between
                // layouts.
                EXPECT_TRUE(SamePixels(output.pixels(), accum.pixels(), width));
                EXPECT_TRUE(input2.marginsHold(kInputMarker));
                EXPECT_TRUE(accum2.marginsHold(kAccumMarker));
                EXPECT_TRUE(output2.marginsHold(kOutputMarker));
            }
        }
    }
}

// A host may run with floating-point exceptions unmasked: no valid pixel, nor the unused lanes
// of a row's last vector, may divide by zero or convert a value out of range.
TYPED_TEST(KernelFrame, RaisesNoFloatingPointException) {
    using Pixel = typename TestFixture::Pixel;
    using Channel = decltype(Pixel{}.alpha);
    constexpr int kMax = Depth<Pixel>::kMax;
    constexpr int kValues[] = {0, 1, kMax - 1, kMax};
    constexpr A_long kWidth = 4 * 4 * 4 + 3;  // every value combination, then a partial vector
    TestWorld<Pixel> input({kWidth, 1}, kInputMarker), accum({kWidth, 1}, kAccumMarker);
    for (A_long x = 0; x < kWidth; ++x) {
        // The base-4 digits of x pick the values: x = 27 gives digits 3, 2 and 1, so inA is kMax,
        // accA is kMax - 1 and c is 1. From x = 64 on the pattern starts over.
        const Channel inA = Channel(kValues[x % 4]), accA = Channel(kValues[x / 4 % 4]);
        const Channel c = Channel(kValues[x / 16 % 4]);
        // Two colour channels set c against kMax - c in opposite directions, and the last is equal
        // in both worlds, so differences of either sign and of zero occur.
        input.set(x, 0, {inA, c, Channel(kMax - c), c});
        accum.set(x, 0, {accA, Channel(kMax - c), c, c});
    }
    for (ClassicMode kernel : kClassicModes) {
        for (int v : {0, 1, 32768, 65535, 65536}) {
            // Each run gets a fresh copy, since the previous one would have replaced the chosen
            // accumulation values.
            TestWorld<Pixel> acc = accum, output({kWidth, 1}, kOutputMarker);
            // The flags are sticky, so they are cleared right before the run to keep earlier
            // arithmetic out of the result.
            std::feclearexcept(FE_ALL_EXCEPT);
            this->Run(kernel, input, acc, output, AmountOf(v));
            // FE_INEXACT is left out because ordinary rounding raises it.
            EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0)
                << KernelName(kernel) << ", V " << v;
        }
    }
}

}  // namespace
}  // namespace afterglaze::testing
