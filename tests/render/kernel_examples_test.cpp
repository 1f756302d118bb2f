// The Classic kernels on known pixels, one table per depth and one runner for both, on every
// instruction set: worked examples, a fading trail, the single-precision rounding that sets 16
// bits apart, and the exact integer forms the single-precision steps reduce to at 8 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "tests/render/kernel_test_support.h"

namespace afterglaze::testing {
namespace {

constexpr ClassicMode kBlend = ClassicMode::kBlend;
constexpr ClassicMode kOver = ClassicMode::kCompositeOver;
constexpr ClassicMode kUnder = ClassicMode::kCompositeUnder;

// One worked pixel: in is laid over or under acc at amount v / 65536, and expected must end up in
// both the accumulation and the output. Pixel values are listed as alpha, red, green, blue.
template <typename Pixel>
struct Example {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores and must
    // be unique within its table.
    const char* name;
    ClassicMode kernel;
    int v;  // Accumulation, 16.16
    Pixel in, acc, expected;
};

// ---- 8 bits ----

constexpr PF_Pixel8 kHalfIn8{128, 10, 20, 30};
// The colours differ from each other and from those of kHalfIn8, so swapped channels or swapped
// operands change the result.
constexpr PF_Pixel8 kOpaqueAcc8{255, 250, 100, 5};
// Equal inputs at the top of the range must come out unchanged. Weights that add up to slightly
// more or less than one would show here as a wrapped or lowered channel.
constexpr PF_Pixel8 kWhite8{255, 255, 255, 255};
constexpr PF_Pixel8 kClear8{0, 0, 0, 0};

// Worked through for AmountHalfOver: the trail's alpha fades from 255 to 127.5, rounded down to
// 127. The input weighs 128 and the trail 127 * 127 / 255 = 63.25, together 191.25, which the
// table expects as alpha 192. Red is (128 * 10 + 63.25 * 250) / 191.25 = 89.4, stored as 89. Where
// both alphas are 0 there is no weight to divide by: Over then keeps the input's colours and Under
// the accumulation's.
constexpr Example<PF_Pixel8> kExamples8[] = {
    {"AmountZeroBlendGivesInput", kBlend, 0, kHalfIn8, kOpaqueAcc8, kHalfIn8},
    {"AmountZeroOverGivesInput", kOver, 0, kHalfIn8, kOpaqueAcc8, kHalfIn8},
    {"AmountZeroUnderGivesInput", kUnder, 0, kHalfIn8, kOpaqueAcc8, kHalfIn8},
    {"AmountZeroBlendTransparentInput", kBlend, 0, {0, 10, 20, 30}, kOpaqueAcc8, {0, 10, 20, 30}},
    {"AmountZeroOverTransparentInput", kOver, 0, {0, 10, 20, 30}, kOpaqueAcc8, {0, 10, 20, 30}},
    {"AmountZeroUnderKeepsAccColours", kUnder, 0, {0, 10, 20, 30}, kOpaqueAcc8, {0, 250, 100, 5}},
    {"AmountOneBlendKeepsAcc", kBlend, 65536, kHalfIn8, kOpaqueAcc8, kOpaqueAcc8},
    {"AmountOneOver", kOver, 65536, kHalfIn8, kOpaqueAcc8, {255, 129, 59, 17}},
    {"AmountOneUnderKeepsAcc", kUnder, 65536, kHalfIn8, kOpaqueAcc8, kOpaqueAcc8},
    {"AmountHalfBlend", kBlend, 32768, kHalfIn8, kOpaqueAcc8, {191, 130, 60, 17}},
    {"AmountHalfOver", kOver, 32768, kHalfIn8, kOpaqueAcc8, {192, 89, 46, 21}},
    {"AmountHalfUnder", kUnder, 32768, kHalfIn8, kOpaqueAcc8, {192, 169, 73, 13}},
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
    {"OpaqueInputOverOne", kOver, 65536, {255, 10, 20, 30}, kOpaqueAcc8, {255, 10, 20, 30}},
    {"OpaqueInputOverTiny", kOver, 1, {255, 10, 20, 30}, kOpaqueAcc8, {255, 10, 20, 30}},
    {"OpaqueInputUnderHalf",
     kUnder,
     32768,
     {255, 10, 20, 30},
     {200, 250, 100, 5},
     {255, 104, 51, 20}},
    {"OpaqueFadedAccUnderOpaqueInput", kUnder, 65536, {255, 10, 20, 30}, kOpaqueAcc8, kOpaqueAcc8},
    {"OpaqueFadedAccUnderClearInput", kUnder, 65536, {0, 10, 20, 30}, kOpaqueAcc8, kOpaqueAcc8},
    {"OpaqueFadedAccUnderFaintInput", kUnder, 65536, {1, 10, 20, 30}, kOpaqueAcc8, kOpaqueAcc8},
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
    {"LargestBlendAmountZero", kBlend, 0, kWhite8, kWhite8, kWhite8},
    {"LargestBlendAmountHalf", kBlend, 32768, kWhite8, kWhite8, kWhite8},
    {"LargestBlendAmountOne", kBlend, 65536, kWhite8, kWhite8, kWhite8},
    {"LargestOverAmountZero", kOver, 0, kWhite8, kWhite8, kWhite8},
    {"LargestOverAmountHalf", kOver, 32769, kWhite8, kWhite8, kWhite8},
    {"LargestOverAmountOne", kOver, 65536, kWhite8, kWhite8, kWhite8},
    {"LargestUnderAmountZero", kUnder, 0, kWhite8, kWhite8, kWhite8},
    {"LargestUnderAmountHalf", kUnder, 32769, kWhite8, kWhite8, kWhite8},
    {"LargestUnderAmountOne", kUnder, 65536, kWhite8, kWhite8, kWhite8},
    {"ClearedAccOverGivesInput", kOver, 49152, kHalfIn8, kClear8, kHalfIn8},
    {"ClearedAccUnderGivesInput", kUnder, 49152, kHalfIn8, kClear8, kHalfIn8},
    {"ClearedAccUnderClearInput", kUnder, 49152, {0, 10, 20, 30}, kClear8, kClear8},
    {"ClearedAccBlendScalesInput", kBlend, 49152, {128, 200, 201, 1}, kClear8, {32, 50, 50, 0}},
};

// ---- 16 bits ----

constexpr PF_Pixel16 kHalfIn16{16384, 1000, 2000, 3000};
// Full scale at 16 bits is 32768, not 65535, so half of it is exactly 16384, whereas 128 at 8 bits
// is slightly more than half of 255.
constexpr PF_Pixel16 kOpaqueIn16{32768, 1000, 2000, 3000};
constexpr PF_Pixel16 kOpaqueAcc16{32768, 30000, 100, 5};
// A 16-bit channel can store values above 32768, so an overshoot would not wrap but appear as
// 32769; the comparison with the exact pixel catches it.
constexpr PF_Pixel16 kFull16{32768, 32768, 32768, 32768};
constexpr PF_Pixel16 kClear16{0, 0, 0, 0};

// Worked through for OpaqueInputUnderHalf: the trail's alpha 20000 fades to 10000 and leaves the
// input 22768 of 32768, so red is (10000 * 30000 + 22768 * 1000) / 32768 = 9850.1, stored as 9850.
// In the Rounding rows the exact product lies only 1/65536 below 16384, closer than a float can
// express, so the kernels give 16384 where integer arithmetic would give 16383.
constexpr Example<PF_Pixel16> kExamples16[] = {
    {"AmountZeroBlendGivesInput", kBlend, 0, kHalfIn16, kOpaqueAcc16, kHalfIn16},
    {"AmountZeroOverGivesInput", kOver, 0, kHalfIn16, kOpaqueAcc16, kHalfIn16},
    {"AmountZeroUnderGivesInput", kUnder, 0, kHalfIn16, kOpaqueAcc16, kHalfIn16},
    {"AmountZeroOverTransparentInput",
     kOver,
     0,
     {0, 1000, 2000, 3000},
     kOpaqueAcc16,
     {0, 1000, 2000, 3000}},
    {"AmountZeroUnderKeepsAccColours",
     kUnder,
     0,
     {0, 1000, 2000, 3000},
     kOpaqueAcc16,
     {0, 30000, 100, 5}},
    {"AmountOneBlendKeepsAcc", kBlend, 65536, kHalfIn16, kOpaqueAcc16, kOpaqueAcc16},
    {"AmountOneOver", kOver, 65536, kHalfIn16, kOpaqueAcc16, {32768, 15500, 1050, 1502}},
    {"AmountOneUnderKeepsAcc", kUnder, 65536, kHalfIn16, kOpaqueAcc16, kOpaqueAcc16},
    {"AmountHalfBlend", kBlend, 32768, kHalfIn16, kOpaqueAcc16, {24576, 15500, 1050, 1502}},
    {"AmountHalfOver", kOver, 32768, kHalfIn16, kOpaqueAcc16, {24576, 10666, 1366, 2001}},
    {"AmountHalfUnder", kUnder, 32768, kHalfIn16, kOpaqueAcc16, {24576, 20333, 733, 1003}},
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
    {"OpaqueInputOverHalf", kOver, 32768, kOpaqueIn16, {20000, 30000, 100, 5}, kOpaqueIn16},
    {"OpaqueInputOverOne", kOver, 65536, kOpaqueIn16, kOpaqueAcc16, kOpaqueIn16},
    {"OpaqueInputOverTiny", kOver, 1, kOpaqueIn16, kOpaqueAcc16, kOpaqueIn16},
    {"OpaqueInputUnderHalf",
     kUnder,
     32768,
     kOpaqueIn16,
     {20000, 30000, 100, 5},
     {32768, 9850, 1420, 2085}},
    {"OpaqueFadedAccUnderOpaqueInput", kUnder, 65536, kOpaqueIn16, kOpaqueAcc16, kOpaqueAcc16},
    {"OpaqueFadedAccUnderClearInput",
     kUnder,
     65536,
     {0, 1000, 2000, 3000},
     kOpaqueAcc16,
     kOpaqueAcc16},
    {"OpaqueFadedAccUnderFaintInput",
     kUnder,
     65536,
     {1, 1000, 2000, 3000},
     kOpaqueAcc16,
     kOpaqueAcc16},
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
     kClear16,
     {32767, 32767, 32767, 32767},
     {16384, 16384, 16384, 16384}},
    {"LargestBlendAmountZero", kBlend, 0, kFull16, kFull16, kFull16},
    {"LargestBlendAmountHalf", kBlend, 32769, kFull16, kFull16, kFull16},
    {"LargestBlendAmountOne", kBlend, 65536, kFull16, kFull16, kFull16},
    {"LargestOverAmountZero", kOver, 0, kFull16, kFull16, kFull16},
    {"LargestOverAmountHalf", kOver, 32769, kFull16, kFull16, kFull16},
    {"LargestOverAmountOne", kOver, 65536, kFull16, kFull16, kFull16},
    {"LargestUnderAmountZero", kUnder, 0, kFull16, kFull16, kFull16},
    {"LargestUnderAmountHalf", kUnder, 32769, kFull16, kFull16, kFull16},
    {"LargestUnderAmountOne", kUnder, 65536, kFull16, kFull16, kFull16},
    {"ClearedAccOverGivesInput", kOver, 49152, kHalfIn16, kClear16, kHalfIn16},
    {"ClearedAccUnderGivesInput", kUnder, 49152, kHalfIn16, kClear16, kHalfIn16},
    {"ClearedAccUnderClearInput", kUnder, 49152, {0, 1000, 2000, 3000}, kClear16, kClear16},
    {"ClearedAccBlendScalesInput",
     kBlend,
     49152,
     {1000, 1000, 1000, 1000},
     kClear16,
     {250, 250, 250, 250}},
};

// A transparent input over the accumulation pixel acc at 0.75, frame after frame. The products
// with 0.75 are exact in single precision at both depths, so each frame's alpha is the one
// before times 3/4 rounded down, until it reaches 0 on frame zeroFrame.
template <typename Pixel>
struct Fade {
    // The input's alpha must be 0, otherwise it would add to the trail and the three-quarters rule
    // would not hold.
    Pixel in, acc;
    // Counted from 1: the alpha is still above 0 after frame zeroFrame - 1.
    int zeroFrame;
    std::vector<int> firstAlphas;  // the alphas of the first frames, as a check of the rule
};

// Both tables as one list of cases for the runner below, each case keeping its depth's type.
using AnyExample = std::variant<Example<PF_Pixel8>, Example<PF_Pixel16>>;

std::vector<AnyExample> AllExamples() {
    // The range constructor converts each Example into the variant, so the runner and the list of
    // names need no second version for 16 bits.
    std::vector<AnyExample> all(std::begin(kExamples8), std::end(kExamples8));
    all.insert(all.end(), std::begin(kExamples16), std::end(kExamples16));
    return all;
}

std::string ExampleName(const AnyExample& example) {
    return std::visit(
        [](const auto& e) {
            using Pixel = std::decay_t<decltype(e.in)>;
            // The depth goes in front because both tables use many of the same names, and gtest
            // rejects duplicates within one suite.
            return std::string(Depth<Pixel>::kName) + "_" + e.name;
        },
        example);
}

// The parameter is a pair of example and instruction set; param() and isa() give the two halves.
class Examples : public PerIsa<AnyExample> {};

TEST_P(Examples, AccumulationAndOutputHoldTheExpectedPixel) {
    // The visitor is compiled once for each depth, which gives the worlds and the expected pixel
    // the right type without a switch at run time.
    std::visit(
        [this](const auto& example) {
            using Pixel = std::decay_t<decltype(example.in)>;
            UniformWorlds<Pixel> worlds(example.in, example.acc);
            worlds.Run(example.kernel, example.v, isa());
            // Checks every pixel, not just one, so a kernel that treats some positions in a row
            // differently is found out.
            EXPECT_TRUE(worlds.AllEqual(example.expected));
        },
        param());
}

// Combine crosses every example with every instruction set, so a new row in either table is tested
// on all of them without further changes.
INSTANTIATE_TEST_SUITE_P(Classic, Examples,
                         ::testing::Combine(::testing::ValuesIn(AllExamples()),
                                            ::testing::ValuesIn(kAllIsas)),
                         IsaTestName<AnyExample>(ExampleName));

// Declared without a general body; each depth supplies its own specialisation below.
template <typename Pixel>
Fade<Pixel> FadeCase();
template <>
Fade<PF_Pixel8> FadeCase() {
    // Each alpha is three quarters of the one before, rounded down: 200 gives 150, then 112.5
    // becomes 112, then 84. Frame 15 leaves 1, and 0.75 rounds down to 0 in frame 16.
    return {{0, 1, 2, 3},
            {200, 100, 150, 250},
            16,
            {150, 112, 84, 63, 47, 35, 26, 19, 14, 10, 7, 5, 3, 2, 1}};
}
template <>
Fade<PF_Pixel16> FadeCase() {
    // Three alphas are enough here, 16875 * 3 / 4 = 12656.25 being the first that needs rounding.
    // The test's own recurrence checks the rest, down to 1 in frame 33.
    return {{0, 1, 2, 3}, {30000, 100, 200, 300}, 34, {22500, 16875, 12656}};
}

// A typed suite instead of a parameterised one: each configuration is a type that carries the
// pixel format and the instruction set.
template <typename C>
class KernelFade : public OnEachConfig<C> {};
TYPED_TEST_SUITE(KernelFade, Configs, ConfigName);

TYPED_TEST(KernelFade, TransparentInputFadesTheTrailToZero) {
    using Pixel = typename TypeParam::Pixel;
    using Channel = decltype(Pixel{}.alpha);
    const Fade<Pixel> fade = FadeCase<Pixel>();
    for (ClassicMode kernel : {kOver, kUnder}) {
        SCOPED_TRACE(KernelName(kernel));
        // Created afresh for each kernel, but kept across the frames: each Run reads the
        // accumulation the previous one wrote, and that is what makes the trail fade.
        UniformWorlds<Pixel> worlds(fade.in, fade.acc);
        std::vector<int> alphas;
        int previous = fade.acc.alpha;
        // Stops one frame short of zeroFrame, because the colours follow another rule once the
        // alpha is 0.
        for (int frame = 1; frame < fade.zeroFrame; ++frame) {
            worlds.Run(kernel, 49152, TypeParam::isa);
            const int alpha = worlds.accum().alpha;
            // Integer division rounds down just as the kernel does, and even 30000 * 3 fits easily
            // into an int.
            ASSERT_EQ(alpha, previous * 3 / 4) << "frame " << frame;
            // Together with the check after the loop this pins the end of the trail to exactly
            // zeroFrame, neither earlier nor later.
            ASSERT_GT(alpha, 0) << "frame " << frame;
            // A transparent input has no weight, so only the alpha may change while the colours
            // stay those of the first accumulation pixel. The cast to Channel is needed because
            // braces do not allow narrowing an int.
            const Pixel trail{Channel(alpha), fade.acc.red, fade.acc.green, fade.acc.blue};
            ASSERT_TRUE(worlds.AllEqual(trail)) << "frame " << frame;
            alphas.push_back(alpha);
            previous = alpha;
        }
        // Cuts the list to the length of the written-out start: 33 alphas become 3 at 16 bits,
        // while the 15 at 8 bits all stay.
        alphas.resize(fade.firstAlphas.size());
        EXPECT_EQ(alphas, fade.firstAlphas);
        // Once fa is 0, Over leaves the input and Under alpha 0 with the old colours.
        worlds.Run(kernel, 49152, TypeParam::isa);
        // The two kernels part here: with both alphas 0, Over takes over the input's colours and
        // Under keeps the trail's.
        const Pixel last =
            kernel == kOver ? fade.in : Pixel{0, fade.acc.red, fade.acc.green, fade.acc.blue};
        EXPECT_TRUE(worlds.AllEqual(last)) << "frame " << fade.zeroFrame;
    }
}

// At 8 bits every single-precision step is exact for V / 65536, so the kernels must equal
// integer arithmetic rounded down.
constexpr int kSpreadOfV[] = {0,     1,     2,     255,   256,   257,   4096,  16383, 16384, 32767,
                              32768, 32769, 49151, 49152, 49153, 65279, 65534, 65535, 65536};

// The parameter is V, the accumulation in 16.16, paired with an instruction set. One run of 256 x
// 256 pixels covers all 65536 pairs of 8-bit values for that V.
class ExactForms8 : public PerIsa<int> {
  protected:
    // Every (input, accumulation) channel pair once per channel: pixel (x, y) carries the pair
    // (x, y) in alpha and green and (y, x) in red and blue.
    static constexpr A_long kSide = 256;
    // Refills both worlds for each test, which matters because the kernels overwrite the
    // accumulation.
    ExactForms8()
        : input_({kSide, kSide}, 0), accum_({kSide, kSide}, 0), output_({kSide, kSide}, 0) {
        for (A_long y = 0; y < kSide; ++y) {
            for (A_long x = 0; x < kSide; ++x) {
                const A_u_char a = A_u_char(x), b = A_u_char(y);
                // At (3, 200) the input is {3, 200, 3, 200} and the accumulation {200, 3, 200, 3}.
                // Neighbouring channels thus carry different pairs, so a mix-up between them
                // cannot cancel out.
                input_.set(x, y, {a, b, a, b});
                accum_.set(x, y, {b, a, b, a});
            }
        }
    }

    // Changes accum_ in place, so a test that runs a second kernel must set the accumulation again
    // first.
    void Run(ClassicMode kernel) {
        RunClassicKernel(kernel, input_.world(), accum_.world(), output_.world(), AmountOf(param()),
                         isa());
    }

    TestWorld<PF_Pixel8> input_, accum_, output_;
};

// The forms are exact because a channel has 8 bits and V below 65536 has 16. Every product, and
// the sum of the two, is a multiple of 1/65536 that fits the 24 significant bits of a float.
TEST_P(ExactForms8, BlendIsTheIntegerInterpolation) {
    const int64_t v = param();
    // Adds before it divides, so the result is rounded down once. For in 128, acc 255 and V 32768
    // the sum is 191.5 and the result 191; rounding each product by itself could lose one more.
    const auto lerp = [v](int64_t in, int64_t acc) {
        return A_u_char((in * (65536 - v) + acc * v) / 65536);
    };
    Run(ClassicMode::kBlend);
    std::vector<PF_Pixel8> expected;
    for (A_long y = 0; y < kSide; ++y) {
        for (A_long x = 0; x < kSide; ++x) {
            // Follows the layout set up in the constructor: alpha and green blend x towards y, red
            // and blue y towards x. Pixels are appended row by row, the order in which they are
            // compared.
            expected.push_back({lerp(x, y), lerp(y, x), lerp(x, y), lerp(y, x)});
        }
    }
    // The blend must leave the same picture in both worlds, since the output shows the frame and
    // the accumulation feeds the next one.
    EXPECT_TRUE(SamePixels(accum_.pixels(), expected, kSide)) << "pixel (in, acc)";
    EXPECT_TRUE(SamePixels(output_.pixels(), expected, kSide)) << "pixel (in, acc)";
}

// With a transparent input both composites leave the faded alpha itself.
TEST_P(ExactForms8, FadedAlphaIsAccAlphaTimesVRoundedDown) {
    // Row 0 is set again inside this loop, because the first kernel has already replaced its
    // accumulation.
    for (ClassicMode kernel : {ClassicMode::kCompositeOver, ClassicMode::kCompositeUnder}) {
        for (A_long accA = 0; accA < kSide; ++accA) {
            // Only row 0 is used: its 256 columns hold every possible accumulation alpha. The
            // other rows are composited too, but not looked at.
            input_.set(accA, 0, {0, 1, 2, 3});
            accum_.set(accA, 0, {A_u_char(accA), 4, 5, 6});
        }
        Run(kernel);
        for (A_long accA = 0; accA < kSide; ++accA) {
            // Alpha 255 at V 65535 gives 254.996 and must become 254, while V 65536 keeps 255. At
            // V 1 every alpha fades to 0 in a single frame.
            const int expected = static_cast<int>(accA * int64_t{param()} / 65536);
            ASSERT_EQ(accum_.at(accA, 0).alpha, expected)
                << KernelName(kernel) << ", accumulation alpha " << accA;
        }
    }
}

// Every V is crossed with every instruction set. The V in the name follows the number, as in
// 32768V, so a failing test shows its amount directly.
INSTANTIATE_TEST_SUITE_P(Classic8, ExactForms8,
                         ::testing::Combine(::testing::ValuesIn(kSpreadOfV),
                                            ::testing::ValuesIn(kAllIsas)),
                         IsaTestName<int>([](int v) { return std::to_string(v) + "V"; }));

}  // namespace
}  // namespace afterglaze::testing
