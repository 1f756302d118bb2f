// The 16-bit Classic kernels on known pixels: worked examples, the single-precision rounding
// that sets this depth apart, and a fading trail.
#include <gtest/gtest.h>

#include <vector>

#include "tests/kernel_test_support.h"

namespace afterglaze::testing {
namespace {

// Checks the blend, composite-over and composite-under kernels on 16-bit pixels, where a full
// channel is 32768 and the accumulation amount is counted in 65536ths. Each table row builds its
// own worlds, runs one kernel once and compares the result with a literal pixel. The fade test
// instead keeps its worlds and runs the same kernel again and again, so each frame works on the
// accumulation the frame before left behind. Both suites are crossed with kAllIsas, so one set of
// expected pixels has to hold on every instruction set listed there.
constexpr Kernel kBlend = Kernel::kBlend;
constexpr Kernel kOver = Kernel::kCompositeOver;
constexpr Kernel kUnder = Kernel::kCompositeUnder;

struct Example16 {
    const char* name;
    Kernel kernel;
    int v;  // Accumulation, 16.16
    // Channels are in the order alpha, red, green, blue. The accumulation holds acc before the
    // run, and expected is the pixel wanted afterwards. Table rows fill the struct by position, so
    // reordering fields here means reordering every row.
    PF_Pixel16 in, acc, expected;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Example16. It makes a failure show the row's name rather than a dump of the struct's bytes.
void PrintTo(const Example16& example, std::ostream* os) {
    *os << example.name;
}

constexpr PF_Pixel16 kHalfIn{16384, 1000, 2000, 3000};
constexpr PF_Pixel16 kOpaqueIn{32768, 1000, 2000, 3000};
// The colours lie far from those of the two inputs above, so swapped layers or wrong weights
// change the result visibly.
constexpr PF_Pixel16 kOpaqueAcc{32768, 30000, 100, 5};
constexpr PF_Pixel16 kFull{32768, 32768, 32768, 32768};
constexpr PF_Pixel16 kClear{0, 0, 0, 0};

// The expected composites fade the accumulation alpha first, then average the colours by coverage.
// In AmountHalfUnder the faded alpha is 32768 * 0.5 = 16384 and leaves the input a weight of 16384
// * 0.5 = 8192. Alpha is therefore 24576, and red is (30000 * 16384 + 1000 * 8192) / 24576 =
// 20333.3, stored as 20333. With both weights zero there is nothing to average, so the front
// layer's colours are expected: the input's for over, the accumulation's for under.
constexpr Example16 kExamples16[] = {
    {"AmountZeroBlendGivesInput", kBlend, 0, kHalfIn, kOpaqueAcc, kHalfIn},
    {"AmountZeroOverGivesInput", kOver, 0, kHalfIn, kOpaqueAcc, kHalfIn},
    {"AmountZeroUnderGivesInput", kUnder, 0, kHalfIn, kOpaqueAcc, kHalfIn},
    {"AmountZeroOverTransparentInput",
     kOver,
     0,
     {0, 1000, 2000, 3000},
     kOpaqueAcc,
     {0, 1000, 2000, 3000}},
    {"AmountZeroUnderKeepsAccColours",
     kUnder,
     0,
     {0, 1000, 2000, 3000},
     kOpaqueAcc,
     {0, 30000, 100, 5}},
    {"AmountOneBlendKeepsAcc", kBlend, 65536, kHalfIn, kOpaqueAcc, kOpaqueAcc},
    {"AmountOneOver", kOver, 65536, kHalfIn, kOpaqueAcc, {32768, 15500, 1050, 1502}},
    {"AmountOneUnderKeepsAcc", kUnder, 65536, kHalfIn, kOpaqueAcc, kOpaqueAcc},
    {"AmountHalfBlend", kBlend, 32768, kHalfIn, kOpaqueAcc, {24576, 15500, 1050, 1502}},
    {"AmountHalfOver", kOver, 32768, kHalfIn, kOpaqueAcc, {24576, 10666, 1366, 2001}},
    {"AmountHalfUnder", kUnder, 32768, kHalfIn, kOpaqueAcc, {24576, 20333, 733, 1003}},
    {"TransparentInputOver",
     kOver,
     49152,
     {0, 1, 2, 3},
     {30000, 100, 200, 300},
     {22500, 100, 200, 300}},
    {"TransparentInputUnder",
     kUnder,
     49152,
     {0, 1, 2, 3},
     {30000, 100, 200, 300},
     {22500, 100, 200, 300}},
    {"OpaqueInputOverHalf", kOver, 32768, kOpaqueIn, {20000, 30000, 100, 5}, kOpaqueIn},
    {"OpaqueInputOverOne", kOver, 65536, kOpaqueIn, kOpaqueAcc, kOpaqueIn},
    {"OpaqueInputOverTiny", kOver, 1, kOpaqueIn, kOpaqueAcc, kOpaqueIn},
    {"OpaqueInputUnderHalf",
     kUnder,
     32768,
     kOpaqueIn,
     {20000, 30000, 100, 5},
     {32768, 9850, 1420, 2085}},
    {"OpaqueFadedAccUnderOpaqueInput", kUnder, 65536, kOpaqueIn, kOpaqueAcc, kOpaqueAcc},
    {"OpaqueFadedAccUnderClearInput", kUnder, 65536, {0, 1000, 2000, 3000}, kOpaqueAcc, kOpaqueAcc},
    {"OpaqueFadedAccUnderFaintInput", kUnder, 65536, {1, 1000, 2000, 3000}, kOpaqueAcc, kOpaqueAcc},
    {"SmallestInputWeightOver",
     kOver,
     65536,
     {1, 32768, 0, 12345},
     {32768, 0, 32768, 100},
     {32768, 1, 32767, 100}},
    {"SmallestInputWeightUnder",
     kUnder,
     65536,
     {1, 32768, 0, 12345},
     {32768, 0, 32768, 100},
     {32768, 0, 32768, 100}},
    {"SmallestAccWeightOver",
     kOver,
     65536,
     {32768, 32768, 0, 12345},
     {1, 0, 32768, 100},
     {32768, 32768, 0, 12345}},
    {"SmallestAccWeightUnder",
     kUnder,
     65536,
     {32768, 32768, 0, 12345},
     {1, 0, 32768, 100},
     {32768, 32767, 1, 12344}},
    {"FadeToZeroOverClearInput", kOver, 49152, {0, 40, 50, 60}, {1, 7, 8, 9}, {0, 40, 50, 60}},
    {"FadeToZeroOverVisibleInput",
     kOver,
     49152,
     {100, 40, 50, 60},
     {1, 7, 8, 9},
     {100, 40, 50, 60}},
    {"FadeToZeroUnderClearInput", kUnder, 49152, {0, 40, 50, 60}, {1, 7, 8, 9}, {0, 7, 8, 9}},
    {"FadeToZeroUnderVisibleInput",
     kUnder,
     49152,
     {100, 40, 50, 60},
     {1, 7, 8, 9},
     {100, 40, 50, 60}},
    {"BothClearOver", kOver, 32768, {0, 40, 50, 60}, {0, 1, 2, 3}, {0, 40, 50, 60}},
    {"BothClearUnder", kUnder, 32768, {0, 40, 50, 60}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    // Single precision: 32767 * 32769/65536 = 16383.75 rounds to 16384.0 before truncation.
    {"RoundingFadedAlphaOver",
     kOver,
     32769,
     {0, 5, 6, 7},
     {32767, 100, 200, 300},
     {16384, 100, 200, 300}},
    {"RoundingFadedAlphaUnder",
     kUnder,
     32769,
     {0, 5, 6, 7},
     {32767, 100, 200, 300},
     {16384, 100, 200, 300}},
    {"RoundingBlend",
     kBlend,
     32769,
     kClear,
     {32767, 32767, 32767, 32767},
     {16384, 16384, 16384, 16384}},
    {"LargestBlendAmountZero", kBlend, 0, kFull, kFull, kFull},
    {"LargestBlendAmountHalf", kBlend, 32769, kFull, kFull, kFull},
    {"LargestBlendAmountOne", kBlend, 65536, kFull, kFull, kFull},
    {"LargestOverAmountZero", kOver, 0, kFull, kFull, kFull},
    {"LargestOverAmountHalf", kOver, 32769, kFull, kFull, kFull},
    {"LargestOverAmountOne", kOver, 65536, kFull, kFull, kFull},
    {"LargestUnderAmountZero", kUnder, 0, kFull, kFull, kFull},
    {"LargestUnderAmountHalf", kUnder, 32769, kFull, kFull, kFull},
    {"LargestUnderAmountOne", kUnder, 65536, kFull, kFull, kFull},
    {"ClearedAccOverGivesInput", kOver, 49152, kHalfIn, kClear, kHalfIn},
    {"ClearedAccUnderGivesInput", kUnder, 49152, kHalfIn, kClear, kHalfIn},
    {"ClearedAccUnderClearInput", kUnder, 49152, {0, 1000, 2000, 3000}, kClear, kClear},
    {"ClearedAccBlendScalesInput",
     kBlend,
     49152,
     {1000, 1000, 1000, 1000},
     kClear,
     {250, 250, 250, 250}},
};

class Examples16 : public PerIsa<Example16> {};

TEST_P(Examples16, AccumulationAndOutputHoldTheExpectedPixel) {
    const Example16& example = param();
    // The worlds are built anew for each case because a run replaces the accumulation, which would
    // otherwise carry over into the next row.
    UniformWorlds<PF_Pixel16> worlds(example.in, example.acc);
    worlds.Run(example.kernel, example.v, isa());
    EXPECT_TRUE(worlds.AllEqual(example.expected));
}

// Combine pairs each row with each instruction set. The row name becomes part of the test name, so
// names must be unique and hold only characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Classic16, Examples16,
    ::testing::Combine(::testing::ValuesIn(kExamples16), ::testing::ValuesIn(kAllIsas)),
    IsaTestName<Example16>([](const Example16& example) { return std::string(example.name); }));

// A transparent input over (30000, 100, 200, 300) at 0.75. Below 2^15 the product with 0.75 is
// exact in single precision, so each frame's alpha is the previous one times 3/4 rounded down.
class Fade16 : public PerIsa<Kernel> {};

TEST_P(Fade16, ReachesZeroOnTheThirtyFourthFrame) {
    const PF_Pixel16 in{0, 1, 2, 3};
    UniformWorlds<PF_Pixel16> worlds(in, {30000, 100, 200, 300});
    std::vector<int> alphas;
    int previous = 30000;
    // Thirty-three frames take the alpha from 30000 down to 1, ending 4, 3, 2, 1; the frame after
    // the loop is the one that reaches 0.
    for (int frame = 1; frame <= 33; ++frame) {
        worlds.Run(param(), 49152, isa());
        const int alpha = worlds.accum().alpha;
        // Multiplying before dividing matters, since 3 / 4 alone is 0 in integers. The assertion
        // stops the test at the first wrong frame, as later frames would only inherit the error.
        ASSERT_EQ(alpha, previous * 3 / 4) << "frame " << frame;
        ASSERT_GT(alpha, 0) << "frame " << frame;
        // The colours must not drift: an input with alpha 0 has no weight, so only the alpha may
        // change.
        ASSERT_TRUE(worlds.AllEqual({A_u_short(alpha), 100, 200, 300})) << "frame " << frame;
        alphas.push_back(alpha);
        previous = alpha;
    }
    // Pins the first steps as literals, apart from the recurrence: 16875 * 3 / 4 = 12656.25 gives
    // 12656.
    EXPECT_EQ((std::vector<int>{alphas.begin(), alphas.begin() + 3}),
              (std::vector<int>{22500, 16875, 12656}));
    worlds.Run(param(), 49152, isa());
    // The alpha goes from 1 to 0.75 and truncates to 0, leaving both layers clear. Over then shows
    // the input's colours, while under keeps those of the trail.
    const PF_Pixel16 last = param() == Kernel::kCompositeOver ? in : PF_Pixel16{0, 100, 200, 300};
    EXPECT_TRUE(worlds.AllEqual(last));
}

INSTANTIATE_TEST_SUITE_P(
    Classic16, Fade16,
    ::testing::Combine(::testing::Values(Kernel::kCompositeOver, Kernel::kCompositeUnder),
                       ::testing::ValuesIn(kAllIsas)),
    IsaTestName<Kernel>([](Kernel kernel) { return std::string(KernelName(kernel)); }));

}  // namespace
}  // namespace afterglaze::testing
