// The vectorised Classic kernels against the scalar reference: identical bits in the
// accumulation and the output for every kernel, layout, amount and channel value tried, and no
// byte written outside the pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/render/kernel_test_random.h"
#include "tests/render/kernel_test_support.h"
#include "tests/render/kernel_test_world.h"

namespace afterglaze::testing {
namespace {

constexpr KernelIsa kVector = KernelIsa::kAvx2;
constexpr uint8_t kInputMarker = 0x6B, kAccumMarker = 0x2D;
// Different markers in the two outputs: a pixel one form skipped cannot match the other's.
constexpr uint8_t kScalarOutputMarker = 0x5C, kVectorOutputMarker = 0xA3;

// The amounts V tried everywhere: the ends, the halves and their neighbours, 0.75, and the
// values whose single-precision products round at 16 bits.
constexpr int kSpreadOfV[] = {0,     1,     2,     3,     255,   256,   257,   4095,  4096,
                              16383, 16384, 16385, 21845, 32767, 32768, 32769, 40000, 49151,
                              49152, 49153, 52429, 65279, 65534, 65535, 65536};

uint32_t TestSeed() {
    // AFTERGLAZE_TEST_SEED replays a failure reported with another seed.
    const char* text = std::getenv("AFTERGLAZE_TEST_SEED");
    return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 20261222u;
}

template <typename P>
class VectorKernels : public ::testing::Test {
  protected:
    using Pixel = P;
    static constexpr A_long kChannel = sizeof(Pixel) / 4;

    void SetUp() override {
        if (!KernelIsaSupported(kVector)) {
            GTEST_SKIP() << "no " << KernelIsaName(kVector)
                         << " kernels in this build or on this CPU: nothing to compare";
        }
        RecordProperty("seed", std::to_string(seed_));
    }

    // Runs kernel in both forms on copies of accum, into outputs of the given layout, and
    // reports the first difference.
    ::testing::AssertionResult BothFormsAgree(ClassicMode kernel, int v, TestWorld<Pixel>& input,
                                              const TestWorld<Pixel>& accum,
                                              const WorldLayout& outputLayout) {
        return BothFormsAgree(kernel, AmountOf(v), input, accum, outputLayout);
    }
    ::testing::AssertionResult BothFormsAgree(ClassicMode kernel, float amount,
                                              TestWorld<Pixel>& input,
                                              const TestWorld<Pixel>& accum,
                                              const WorldLayout& outputLayout) {
        TestWorld<Pixel> scalarAccum = accum, vectorAccum = accum;
        TestWorld<Pixel> scalarOutput(outputLayout, kScalarOutputMarker);
        TestWorld<Pixel> vectorOutput(outputLayout, kVectorOutputMarker);
        const auto inputBefore = input.bytes();
        RunClassicKernel(kernel, input.world(), scalarAccum.world(), scalarOutput.world(), amount,
                         KernelIsa::kScalar);
        RunClassicKernel(kernel, input.world(), vectorAccum.world(), vectorOutput.world(), amount,
                         kVector);

        const A_long width = accum.width();
        const auto scalarPixels = scalarAccum.pixels();
        if (auto same = SamePixels(vectorAccum.pixels(), scalarPixels, width); !same) {
            return same << " in the vector form's accumulation";
        }
        if (auto same = SamePixels(vectorOutput.pixels(), scalarOutput.pixels(), width); !same) {
            return same << " in the vector form's output";
        }
        if (auto same = SamePixels(scalarOutput.pixels(), scalarPixels, width); !same) {
            return same << " in the output, against the accumulation";
        }
        if (!vectorAccum.marginsHold(kAccumMarker) ||
            !vectorOutput.marginsHold(kVectorOutputMarker)) {
            return ::testing::AssertionFailure() << "vector form wrote outside the pixels";
        }
        if (input.bytes() != inputBefore) {
            return ::testing::AssertionFailure() << "input written";
        }
        return ::testing::AssertionSuccess();
    }

    // Random padding after each row, start offset and direction, in channels.
    WorldLayout RandomLayout(A_long width, A_long height) {
        std::uniform_int_distribution<int> pad(0, 6), offset(0, 3), coin(0, 1);
        return {width, height, pad(rng_) * kChannel, coin(rng_) == 1,
                static_cast<size_t>(offset(rng_) * kChannel)};
    }

    const uint32_t seed_ = TestSeed();
    std::mt19937 rng_{seed_};
};

using Depths = ::testing::Types<PF_Pixel8, PF_Pixel16>;
struct DepthName {
    template <typename Pixel>
    static std::string GetName(int) {
        return Depth<Pixel>::kName;
    }
};
TYPED_TEST_SUITE(VectorKernels, Depths, DepthName);

TYPED_TEST(VectorKernels, MatchScalarOnRandomWorlds) {
    using Pixel = typename TestFixture::Pixel;
    std::uniform_int_distribution<int> height(1, 3), anyV(0, 65536);
    std::vector<int> amounts(std::begin(kSpreadOfV), std::end(kSpreadOfV));
    for (int i = 0; i < 8; ++i) amounts.push_back(anyV(this->rng_));

    for (ClassicMode kernel : kClassicModes) {
        for (A_long width = 1; width <= 65; ++width) {
            for (int v : amounts) {
                const A_long h = height(this->rng_);
                TestWorld<Pixel> input(this->RandomLayout(width, h), kInputMarker);
                TestWorld<Pixel> accum(this->RandomLayout(width, h), kAccumMarker);
                FillRandom(input, this->rng_);
                FillRandom(accum, this->rng_);
                ASSERT_TRUE(
                    this->BothFormsAgree(kernel, v, input, accum, this->RandomLayout(width, h)))
                    << KernelName(kernel) << ", width " << width << ", V " << v << ", seed "
                    << this->seed_;
            }
        }
    }
}

// Every combination of the extreme channel values in both pixels: pixel i pairs alphas
// (a1, a2) and colours (c1, c2), with c1 in the input's red and blue and c2 in its green.
TYPED_TEST(VectorKernels, MatchScalarOnChannelExtremes) {
    using Pixel = typename TestFixture::Pixel;
    using Channel = decltype(Pixel{}.alpha);
    constexpr int kMax = Depth<Pixel>::kMax;
    const std::vector<int> extremes = {0,        1,        2,   3, kMax / 2, kMax / 2 + 1,
                                       kMax - 2, kMax - 1, kMax};
    const A_long n = static_cast<A_long>(extremes.size());
    const A_long width = n * n, height = n * n;
    TestWorld<Pixel> input({width, height}, kInputMarker), accum({width, height}, kAccumMarker);
    for (A_long y = 0; y < height; ++y) {
        for (A_long x = 0; x < width; ++x) {
            const Channel a1 = Channel(extremes[x / n]), a2 = Channel(extremes[x % n]);
            const Channel c1 = Channel(extremes[y / n]), c2 = Channel(extremes[y % n]);
            input.set(x, y, {a1, c1, c2, c1});
            accum.set(x, y, {a2, c2, c1, c1});
        }
    }
    for (ClassicMode kernel : kClassicModes) {
        for (int v : kSpreadOfV) {
            ASSERT_TRUE(this->BothFormsAgree(kernel, v, input, accum, {width, height}))
                << KernelName(kernel) << ", V " << v;
        }
    }
}

// Amounts in 0..1 that are no V / 65536, which a vector form may treat apart from those.
TYPED_TEST(VectorKernels, MatchScalarForAmountsBetweenTheSteps) {
    using Pixel = typename TestFixture::Pixel;
    const float amounts[] = {0x1p-20f, 0.1f, 0.3f, 1.0f / 3, 0.75f + 0x1p-20f, 0.99999994f};
    for (ClassicMode kernel : kClassicModes) {
        for (A_long width = 1; width <= 33; width += 4) {
            for (float amount : amounts) {
                TestWorld<Pixel> input(this->RandomLayout(width, 2), kInputMarker);
                TestWorld<Pixel> accum(this->RandomLayout(width, 2), kAccumMarker);
                FillRandom(input, this->rng_);
                FillRandom(accum, this->rng_);
                ASSERT_TRUE(this->BothFormsAgree(kernel, amount, input, accum,
                                                 this->RandomLayout(width, 2)))
                    << KernelName(kernel) << ", width " << width << ", amount " << amount
                    << ", seed " << this->seed_;
            }
        }
    }
}

// The render passes amounts in 0..1 only; any other, should one arrive, must still give the
// scalar definition's pixels, whose faded alpha is clamped.
TYPED_TEST(VectorKernels, MatchScalarForAmountsOutsideZeroToOne) {
    using Pixel = typename TestFixture::Pixel;
    const float amounts[] = {-0.5f, -0.0f, 1.0000001f, 1.5f, 3.0f};
    TestWorld<Pixel> input({37, 3}, kInputMarker), accum({37, 3}, kAccumMarker);
    FillRandom(input, this->rng_);
    FillRandom(accum, this->rng_);
    for (ClassicMode kernel : kClassicModes) {
        for (float amount : amounts) {
            ASSERT_TRUE(this->BothFormsAgree(kernel, amount, input, accum, {37, 3}))
                << KernelName(kernel) << ", amount " << amount;
        }
    }
}

// 8 bits: every (input, accumulation) channel pair, and for the composites every pair of
// alphas, at every amount of the spread.
class VectorKernels8 : public VectorKernels<PF_Pixel8> {
  protected:
    static constexpr A_long kSide = 256;
};

TEST_F(VectorKernels8, BlendMatchesScalarOverAllChannelPairs) {
    TestWorld<PF_Pixel8> input({kSide, kSide}, kInputMarker), accum({kSide, kSide}, kAccumMarker);
    for (A_long y = 0; y < kSide; ++y) {
        for (A_long x = 0; x < kSide; ++x) {
            const A_u_char a = A_u_char(x), b = A_u_char(y);
            input.set(x, y, {a, b, a, b});
            accum.set(x, y, {b, a, b, a});
        }
    }
    for (int v : kSpreadOfV) {
        ASSERT_TRUE(BothFormsAgree(ClassicMode::kBlend, v, input, accum, {kSide, kSide}))
            << "V " << v;
    }
}

TEST_F(VectorKernels8, CompositesMatchScalarOverAllAlphaPairs) {
    TestWorld<PF_Pixel8> input({kSide, kSide}, kInputMarker), accum({kSide, kSide}, kAccumMarker);
    for (A_long y = 0; y < kSide; ++y) {
        for (A_long x = 0; x < kSide; ++x) {
            const PF_Pixel8 in = RandomPixel<PF_Pixel8>(rng_), acc = RandomPixel<PF_Pixel8>(rng_);
            input.set(x, y, {A_u_char(x), in.red, in.green, in.blue});
            accum.set(x, y, {A_u_char(y), acc.red, acc.green, acc.blue});
        }
    }
    for (ClassicMode kernel : {ClassicMode::kCompositeOver, ClassicMode::kCompositeUnder}) {
        for (int v : kSpreadOfV) {
            ASSERT_TRUE(BothFormsAgree(kernel, v, input, accum, {kSide, kSide}))
                << KernelName(kernel) << ", V " << v << ", seed " << seed_;
        }
    }
}

// 16 bits: every input alpha, each against accumulation alphas spread over the whole range,
// with equal colours in both pixels (whose quotients are whole, the hardest case for a
// single-precision estimate) beside random ones.
class VectorKernels16 : public VectorKernels<PF_Pixel16> {};

TEST_F(VectorKernels16, CompositesMatchScalarForEveryInputAlpha) {
    constexpr A_long kWidth = PF_MAX_CHAN16 + 1, kHeight = 4;
    TestWorld<PF_Pixel16> input({kWidth, kHeight}, kInputMarker);
    TestWorld<PF_Pixel16> accum({kWidth, kHeight}, kAccumMarker);
    std::uniform_int_distribution<int> anyAlpha(0, PF_MAX_CHAN16);
    for (A_long y = 0; y < kHeight; ++y) {
        for (A_long x = 0; x < kWidth; ++x) {
            const PF_Pixel16 in = RandomPixel<PF_Pixel16>(rng_);
            const PF_Pixel16 acc = RandomPixel<PF_Pixel16>(rng_);
            const A_u_short accA = A_u_short(y == 0 ? PF_MAX_CHAN16 - x : anyAlpha(rng_));
            input.set(x, y, {A_u_short(x), in.red, in.green, in.blue});
            accum.set(x, y,
                      {accA, y < 2 ? in.red : acc.red, y < 2 ? in.green : acc.green,
                       y < 2 ? in.blue : acc.blue});
        }
    }
    for (ClassicMode kernel : {ClassicMode::kCompositeOver, ClassicMode::kCompositeUnder}) {
        for (int v : {1, 16384, 32769, 49152, 65535, 65536}) {
            ASSERT_TRUE(BothFormsAgree(kernel, v, input, accum, {kWidth, kHeight}))
                << KernelName(kernel) << ", V " << v << ", seed " << seed_;
        }
    }
}

// The entry without an instruction set runs the preferred one, whichever that is here.
template <typename Pixel>
class DefaultForm : public ::testing::Test {
  protected:
    std::mt19937 rng_{TestSeed()};
};
TYPED_TEST_SUITE(DefaultForm, Depths, DepthName);

TYPED_TEST(DefaultForm, GivesThePreferredFormsPixels) {
    using Pixel = TypeParam;
    this->RecordProperty("preferred", KernelIsaName(PreferredKernelIsa()));
    for (ClassicMode kernel : kClassicModes) {
        TestWorld<Pixel> input({37, 2}, kInputMarker), accum({37, 2}, kAccumMarker);
        FillRandom(input, this->rng_);
        FillRandom(accum, this->rng_);
        TestWorld<Pixel> preferredAccum = accum, plainAccum = accum;
        TestWorld<Pixel> preferredOutput({37, 2}, 0), plainOutput({37, 2}, 0);
        RunClassicKernel(kernel, input.world(), preferredAccum.world(), preferredOutput.world(),
                         AmountOf(45000), PreferredKernelIsa());
        RunClassicKernel(kernel, input.world(), plainAccum.world(), plainOutput.world(),
                         AmountOf(45000));
        EXPECT_EQ(plainAccum.bytes(), preferredAccum.bytes()) << KernelName(kernel);
        EXPECT_EQ(plainOutput.bytes(), preferredOutput.bytes()) << KernelName(kernel);
    }
}

}  // namespace
}  // namespace afterglaze::testing
