// A sequence rendered through the loaded module with a Classic choice equals the same frames
// computed by calling the effect's kernels directly on the host's own images.
#include <gtest/gtest.h>

#include <string>

#include "pixel_services/world_ops.h"
#include "reference_host/reference_host.h"
#include "render/classic_kernels.h"

namespace {

using namespace afterglaze::refhost;
using namespace afterglaze::pixels;
using afterglaze::ClassicMode;

const char kModulePath[] = AFTERGLAZE_MODULE_PATH;

struct ClassicRun {
    const char* name;
    const char* transfer;
    const char* clearTo;
    PixelDepth depth;
    PF_Fixed accumulation;  // 16.16: the kernels receive it divided by 65536, not square-rooted
    ClassicMode kernel;
};

const ClassicRun kRuns[] = {
    {"Blend8", "Blend - Classic", "Transparent", PixelDepth::Bits8, 0xC000, ClassicMode::kBlend},
    {"CompositeOver8", "Composite Over - Classic", "Transparent", PixelDepth::Bits8, 0x8000,
     ClassicMode::kCompositeOver},
    {"CompositeUnder8", "Composite Under - Classic", "Current Frame", PixelDepth::Bits8, 0xE000,
     ClassicMode::kCompositeUnder},
    {"Blend16", "Blend - Classic", "Current Frame", PixelDepth::Bits16, 0x8001,
     ClassicMode::kBlend},
    {"CompositeOver16", "Composite Over - Classic", "Transparent", PixelDepth::Bits16, 0xC000,
     ClassicMode::kCompositeOver},
    {"CompositeUnder16", "Composite Under - Classic", "Transparent", PixelDepth::Bits16, 0x10000,
     ClassicMode::kCompositeUnder},
};

class KernelsMatchTest : public testing::TestWithParam<ClassicRun> {};

TEST_P(KernelsMatchTest, EveryFrameEqualsTheKernelAppliedToTheSameHistory) {
    const ClassicRun& run = GetParam();
    constexpr A_long kWidth = 13, kHeight = 9;
    constexpr int kFrames = 8;
    const Timeline timeline{100, 2400};

    HostServices host;
    Effect effect(kModulePath, host);
    EffectInstance instance(effect, timeline);
    instance.SetChoice("Transfer", run.transfer);
    instance.SetChoice("Clear To", run.clearTo);
    instance.SetSlider("Accumulation", run.accumulation / 65536.0);

    // The history the kernels are applied to directly, in a differently laid out image.
    Image history(kWidth, kHeight, run.depth, RowLayout::Tight);
    Image expected(kWidth, kHeight, run.depth, RowLayout::Tight);
    const float amount = static_cast<float>(run.accumulation / 65536.0);

    Image input(kWidth, kHeight, run.depth);
    Image output(kWidth, kHeight, run.depth);
    for (int n = 0; n < kFrames; ++n) {
        DrawMovingPattern(input, n);
        instance.Render(input, output, n * timeline.timeStep);

        if (n == 0 && std::string(run.clearTo) == "Current Frame") {
            // A restart to the current frame shows the frame and makes it the history.
            ASSERT_EQ(CopyWorld(input.world(), history.world(), nullptr, nullptr), PF_Err_NONE);
            ASSERT_EQ(CopyWorld(input.world(), expected.world(), nullptr, nullptr), PF_Err_NONE);
        } else {
            // A restart to transparent clears the history first.
            if (n == 0) {
                ASSERT_EQ(FillWorld(nullptr, nullptr, history.world()), PF_Err_NONE);
            }
            afterglaze::RunClassicKernel(run.kernel, input.world(), history.world(),
                                         expected.world(), amount);
        }
        ASSERT_EQ(output.PixelBytes(), expected.PixelBytes()) << "frame " << n;
    }
    EXPECT_TRUE(output.GuardsIntact());
    EXPECT_TRUE(host.WorldGuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(ClassicChoices, KernelsMatchTest, testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
