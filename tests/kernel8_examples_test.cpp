// The 8-bit Classic kernels on known pixels: worked examples, a fading trail, and the exact
// integer forms the single-precision steps reduce to at this depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/kernel_test_support.h"

namespace afterglaze::testing {
namespace {

// Checks the three kernels on 8-bit pixels in three ways: single runs against literal pixels, a
// trail faded over repeated runs, and sweeps over channel values against integer arithmetic. The
// first two fill their worlds with one input and one accumulation pixel, while the sweeps place a
// different pair at each position and call the kernel directly. A run reads the accumulation and
// writes its result back there, so a test either relies on that state, as the fade does, or sets
// it again before the next run. Each suite is repeated for every instruction set in kAllIsas.
constexpr Kernel kBlend = Kernel::kBlend;
constexpr Kernel kOver = Kernel::kCompositeOver;
constexpr Kernel kUnder = Kernel::kCompositeUnder;

struct Example8 {
    const char* name;
    Kernel kernel;
    int v;  // Accumulation, 16.16
    // The accumulation starts as acc, and expected is compared after a single run. Rows are
    // positional, so the field order is part of the table's format.
    PF_Pixel8 in, acc, expected;
};
// Found by GoogleTest through the namespace of Example8, so failures name the row.
void PrintTo(const Example8& example, std::ostream* os) {
    *os << example.name;
}

// 128 is slightly more than half of 255. Over an opaque accumulation the weights are thus 128 and
// 127, and red in AmountOneOver is (10 * 128 + 250 * 127) / 255 = 129.5, stored as 129.
constexpr PF_Pixel8 kHalfIn{128, 10, 20, 30};
constexpr PF_Pixel8 kOpaqueAcc{255, 250, 100, 5};
constexpr PF_Pixel8 kWhite{255, 255, 255, 255};
constexpr PF_Pixel8 kClear{0, 0, 0, 0};

// Blend interpolates each channel on its own, alpha included: in ClearedAccBlendScalesInput, 201 *
// 0.25 = 50.25 gives 50. Composites weight colours by coverage instead. In OpaqueInputUnderHalf
// the accumulation alpha fades to 200 * 0.5 = 100, leaving the input 155, so red is (250 * 100 +
// 10 * 155) / 255 = 104.1, stored as 104. The smallest-weight rows show that a single step of
// alpha still counts: in SmallestAccWeightUnder, red falls from 255 to 254 and green rises from 0
// to 1.
constexpr Example8 kExamples8[] = {
    {"AmountZeroBlendGivesInput", kBlend, 0, kHalfIn, kOpaqueAcc, kHalfIn},
    {"AmountZeroOverGivesInput", kOver, 0, kHalfIn, kOpaqueAcc, kHalfIn},
    {"AmountZeroUnderGivesInput", kUnder, 0, kHalfIn, kOpaqueAcc, kHalfIn},
    {"AmountZeroBlendTransparentInput", kBlend, 0, {0, 10, 20, 30}, kOpaqueAcc, {0, 10, 20, 30}},
    {"AmountZeroOverTransparentInput", kOver, 0, {0, 10, 20, 30}, kOpaqueAcc, {0, 10, 20, 30}},
    {"AmountZeroUnderKeepsAccColours", kUnder, 0, {0, 10, 20, 30}, kOpaqueAcc, {0, 250, 100, 5}},
    {"AmountOneBlendKeepsAcc", kBlend, 65536, kHalfIn, kOpaqueAcc, kOpaqueAcc},
    {"AmountOneOver", kOver, 65536, kHalfIn, kOpaqueAcc, {255, 129, 59, 17}},
    {"AmountOneUnderKeepsAcc", kUnder, 65536, kHalfIn, kOpaqueAcc, kOpaqueAcc},
    {"AmountHalfBlend", kBlend, 32768, kHalfIn, kOpaqueAcc, {191, 130, 60, 17}},
    {"AmountHalfOver", kOver, 32768, kHalfIn, kOpaqueAcc, {192, 89, 46, 21}},
    {"AmountHalfUnder", kUnder, 32768, kHalfIn, kOpaqueAcc, {192, 169, 73, 13}},
    {"TransparentInputOver",
     kOver,
     49152,
     {0, 1, 2, 3},
     {200, 100, 150, 250},
     {150, 100, 150, 250}},
    {"TransparentInputUnder",
     kUnder,
     49152,
     {0, 1, 2, 3},
     {200, 100, 150, 250},
     {150, 100, 150, 250}},
    {"OpaqueInputOverHalf", kOver, 32768, {255, 10, 20, 30}, {200, 250, 100, 5}, {255, 10, 20, 30}},
    {"OpaqueInputOverOne", kOver, 65536, {255, 10, 20, 30}, kOpaqueAcc, {255, 10, 20, 30}},
    {"OpaqueInputOverTiny", kOver, 1, {255, 10, 20, 30}, kOpaqueAcc, {255, 10, 20, 30}},
    {"OpaqueInputUnderHalf",
     kUnder,
     32768,
     {255, 10, 20, 30},
     {200, 250, 100, 5},
     {255, 104, 51, 20}},
    {"OpaqueFadedAccUnderOpaqueInput", kUnder, 65536, {255, 10, 20, 30}, kOpaqueAcc, kOpaqueAcc},
    {"OpaqueFadedAccUnderClearInput", kUnder, 65536, {0, 10, 20, 30}, kOpaqueAcc, kOpaqueAcc},
    {"OpaqueFadedAccUnderFaintInput", kUnder, 65536, {1, 10, 20, 30}, kOpaqueAcc, kOpaqueAcc},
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
    {"BothClearOverAmountZero", kOver, 0, {0, 40, 50, 60}, {0, 1, 2, 3}, {0, 40, 50, 60}},
    {"BothClearOverAmountHalf", kOver, 32768, {0, 40, 50, 60}, {0, 1, 2, 3}, {0, 40, 50, 60}},
    {"BothClearOverAmountOne", kOver, 65536, {0, 40, 50, 60}, {0, 1, 2, 3}, {0, 40, 50, 60}},
    {"BothClearUnderAmountZero", kUnder, 0, {0, 40, 50, 60}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    {"BothClearUnderAmountHalf", kUnder, 32768, {0, 40, 50, 60}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    {"BothClearUnderAmountOne", kUnder, 65536, {0, 40, 50, 60}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    {"SmallestInputWeightOver",
     kOver,
     65536,
     {1, 255, 0, 123},
     {255, 0, 255, 100},
     {255, 1, 254, 100}},
    {"SmallestInputWeightUnder",
     kUnder,
     65536,
     {1, 255, 0, 123},
     {255, 0, 255, 100},
     {255, 0, 255, 100}},
    {"SmallestAccWeightOver",
     kOver,
     65536,
     {255, 255, 0, 123},
     {1, 0, 255, 100},
     {255, 255, 0, 123}},
    {"SmallestAccWeightUnder",
     kUnder,
     65536,
     {255, 255, 0, 123},
     {1, 0, 255, 100},
     {255, 254, 1, 122}},
    {"LargestBlendAmountZero", kBlend, 0, kWhite, kWhite, kWhite},
    {"LargestBlendAmountHalf", kBlend, 32768, kWhite, kWhite, kWhite},
    {"LargestBlendAmountOne", kBlend, 65536, kWhite, kWhite, kWhite},
    {"LargestOverAmountZero", kOver, 0, kWhite, kWhite, kWhite},
    {"LargestOverAmountHalf", kOver, 32769, kWhite, kWhite, kWhite},
    {"LargestOverAmountOne", kOver, 65536, kWhite, kWhite, kWhite},
    {"LargestUnderAmountZero", kUnder, 0, kWhite, kWhite, kWhite},
    {"LargestUnderAmountHalf", kUnder, 32769, kWhite, kWhite, kWhite},
    {"LargestUnderAmountOne", kUnder, 65536, kWhite, kWhite, kWhite},
    {"ClearedAccOverGivesInput", kOver, 49152, kHalfIn, kClear, kHalfIn},
    {"ClearedAccUnderGivesInput", kUnder, 49152, kHalfIn, kClear, kHalfIn},
    {"ClearedAccUnderClearInput", kUnder, 49152, {0, 10, 20, 30}, kClear, kClear},
    {"ClearedAccBlendScalesInput", kBlend, 49152, {128, 200, 201, 1}, kClear, {32, 50, 50, 0}},
};

class Examples8 : public PerIsa<Example8> {};

// One run from fresh worlds per case, so rows do not depend on each other or on their order.
TEST_P(Examples8, AccumulationAndOutputHoldTheExpectedPixel) {
    const Example8& example = param();
    UniformWorlds<PF_Pixel8> worlds(example.in, example.acc);
    worlds.Run(example.kernel, example.v, isa());
    EXPECT_TRUE(worlds.AllEqual(example.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Classic8, Examples8,
    ::testing::Combine(::testing::ValuesIn(kExamples8), ::testing::ValuesIn(kAllIsas)),
    IsaTestName<Example8>([](const Example8& example) { return std::string(example.name); }));

// A transparent input over (200, 100, 150, 250) at 0.75: the alpha fades frame by frame.
class Fade8 : public PerIsa<Kernel> {};

TEST_P(Fade8, ReachesZeroOnTheSixteenthFrame) {
    // Each entry is three quarters of the one before, rounded down: 150 * 0.75 = 112.5 gives 112.
    // The fraction is lost on every frame, so the trail reaches 0 instead of lingering at 1.
    const std::vector<int> expectedAlphas = {150, 112, 84, 63, 47, 35, 26, 19,
                                             14,  10,  7,  5,  3,  2,  1,  0};
    const PF_Pixel8 in{0, 1, 2, 3};
    UniformWorlds<PF_Pixel8> worlds(in, {200, 100, 150, 250});
    // Stops before the final 0, because on that frame the expected colours depend on the kernel
    // and are checked separately below.
    for (size_t frame = 0; frame + 1 < expectedAlphas.size(); ++frame) {
        worlds.Run(param(), 49152, isa());
        const PF_Pixel8 trail{A_u_char(expectedAlphas[frame]), 100, 150, 250};
        ASSERT_TRUE(worlds.AllEqual(trail)) << "frame " << frame + 1;
    }
    worlds.Run(param(), 49152, isa());
    // With both alphas at 0, over returns the input pixel and under keeps the trail's colours.
    const PF_Pixel8 last = param() == Kernel::kCompositeOver ? in : PF_Pixel8{0, 100, 150, 250};
    EXPECT_TRUE(worlds.AllEqual(last));
}

INSTANTIATE_TEST_SUITE_P(
    Classic8, Fade8,
    ::testing::Combine(::testing::Values(Kernel::kCompositeOver, Kernel::kCompositeUnder),
                       ::testing::ValuesIn(kAllIsas)),
    IsaTestName<Kernel>([](Kernel kernel) { return std::string(KernelName(kernel)); }));

// At 8 bits every single-precision step is exact for V / 65536, so the kernels must equal
// integer arithmetic rounded down.
constexpr int kSpreadOfV[] = {0,     1,     2,     255,   256,   257,   4096,  16383, 16384, 32767,
                              32768, 32769, 49151, 49152, 49153, 65279, 65534, 65535, 65536};

class ExactForms8 : public PerIsa<int> {
  protected:
    // Every (input, accumulation) channel pair once per channel: pixel (x, y) carries the pair
    // (x, y) in alpha and green and (y, x) in red and blue.
    static constexpr A_long kSide = 256;
    // Coordinates serve as channel values, so a side of 256 gives all 65536 pairs. Swapping the
    // pair in red and blue also exposes a kernel that mixes up channels, which equal channels
    // would hide.
    ExactForms8()
        : input_({kSide, kSide}, 0), accum_({kSide, kSide}, 0), output_({kSide, kSide}, 0) {
        for (A_long y = 0; y < kSide; ++y) {
            for (A_long x = 0; x < kSide; ++x) {
                const A_u_char a = A_u_char(x), b = A_u_char(y);
                input_.set(x, y, {a, b, a, b});
                accum_.set(x, y, {b, a, b, a});
            }
        }
    }

    // Overwrites accum_, so a test that runs a second kernel must refill the pixels it checks.
    void Run(Kernel kernel) {
        KernelFor<PF_Pixel8>(kernel)(input_.world(), accum_.world(), output_.world(),
                                     AmountOf(param()), isa());
    }

    TestWorld<PF_Pixel8> input_, accum_, output_;
};

TEST_P(ExactForms8, BlendIsTheIntegerInterpolation) {
    const int64_t v = param();
    const auto lerp = [v](int64_t in, int64_t acc) {
        // Both terms are non-negative, so integer division rounds down. With in 201, acc 0 and v
        // 49152 the sum is 201 * 16384, and dividing by 65536 gives 50.
        return A_u_char((in * (65536 - v) + acc * v) / 65536);
    };
    Run(Kernel::kBlend);
    std::vector<PF_Pixel8> expected;
    for (A_long y = 0; y < kSide; ++y) {
        for (A_long x = 0; x < kSide; ++x) {
            // Rows go in the outer loop to match the pixel order compared below. Red and blue take
            // (y, x) because the constructor stored their pair the other way round.
            expected.push_back({lerp(x, y), lerp(y, x), lerp(x, y), lerp(y, x)});
        }
    }
    EXPECT_TRUE(SamePixels(accum_.pixels(), expected, kSide)) << "pixel (in, acc)";
    // The output must match as well as the accumulation, since the kernel is handed both worlds.
    EXPECT_TRUE(SamePixels(output_.pixels(), expected, kSide)) << "pixel (in, acc)";
}

// With a transparent input both composites leave the faded alpha itself.
TEST_P(ExactForms8, FadedAlphaIsAccAlphaTimesVRoundedDown) {
    for (Kernel kernel : {Kernel::kCompositeOver, Kernel::kCompositeUnder}) {
        // Only row 0 is set and checked; 256 pixels are enough to cover each accumulation alpha.
        // Refilling inside the kernel loop is needed because the first kernel has already faded
        // this row.
        for (A_long accA = 0; accA < kSide; ++accA) {
            input_.set(accA, 0, {0, 1, 2, 3});
            accum_.set(accA, 0, {A_u_char(accA), 4, 5, 6});
        }
        Run(kernel);
        for (A_long accA = 0; accA < kSide; ++accA) {
            // For alpha 255, V = 65535 gives 254.996 and so 254, while V = 65536 keeps 255. An
            // amount just below one therefore still costs a step.
            const int expected = static_cast<int>(accA * int64_t{param()} / 65536);
            ASSERT_EQ(accum_.at(accA, 0).alpha, expected)
                << KernelName(kernel) << ", accumulation alpha " << accA;
        }
    }
}

// The V suffix follows the number in each name, as in 49152V, and the distinct values keep the
// names unique.
INSTANTIATE_TEST_SUITE_P(Classic8, ExactForms8,
                         ::testing::Combine(::testing::ValuesIn(kSpreadOfV),
                                            ::testing::ValuesIn(kAllIsas)),
                         IsaTestName<int>([](int v) { return std::to_string(v) + "V"; }));

}  // namespace
}  // namespace afterglaze::testing
