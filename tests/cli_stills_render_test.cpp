// afterglaze render with still formats other than PNG, end to end: host values survive every
// format that stores 16-bit integers, reading tells once what it clamps or leaves out, and the
// output keeps the input's pixel aspect.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/atomic_write.h"
#include "cli/still_io.h"
#include "cli/stills/still_format.h"
#include "tests/cli_stills_support.h"
#include "tests/cli_test_support.h"
#include "tests/cli_tool_runner.h"

namespace afterglaze::cli {
namespace {

using testing::ReadStill;
using testing::RunTool;
using testing::ScratchDir;
using testing::Write;

// Each test renders stills with the built tool in a scratch folder, reads the written files back
// and compares them with what went in. Render resolves the input and output names against that
// folder, fixes the transfer, the module and quiet mode, and puts the caller's extra options last.
// The first test round-trips in-memory images through three formats. The second feeds a numbered
// EXR sequence from WriteExr and checks the warnings, the clamped pixels and the pixel aspect.
testing::ToolResult Render(const ScratchDir& dir, const std::string& input,
                           const std::string& output, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "render",     (dir / input).string(), "-o",       (dir / output).string(),
        "--transfer", "blend-classic",        "--module", testing::ModulePath().string(),
        "-q"};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args, dir.path());
}

TEST(RenderStills, EveryHostValueSurvivesEachSixteenBitFormat) {
    // Accumulation 0 with "Blend - Classic" passes each frame through unchanged.
    Image image(256, 129, 16);
    for (int i = 0; i < image.width * image.height; ++i) {
        const int v = std::min(i, 32768);
        uint16_t* p = &image.rgba[size_t(i) * 4];
        // Red climbs while green falls, so swapped channels show up as well as changed values.
        // Pixel 100 holds 100, 32668, 50, 100.
        p[0] = uint16_t(v);
        p[1] = uint16_t(32768 - v);
        p[2] = uint16_t(v / 2);
        p[3] = uint16_t(v);
    }
    for (const char* extension : {".tif", ".dpx", ".png"}) {
        ScratchDir dir;
        Write(dir / (std::string("in") + extension), image);
        const auto result = Render(dir, std::string("in") + extension,
                                   std::string("out") + extension, {"--accumulation", "0"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadStill(dir / (std::string("out") + extension)).image, image) << extension;
    }
}

void WriteExr(const std::filesystem::path& path, float red) {
    OIIO::ImageSpec spec(2, 2, 5, OIIO::TypeDesc::HALF);
    spec.channelnames = {"R", "G", "B", "A", "Z"};
    spec.alpha_channel = 3;
    spec.attribute("PixelAspectRatio", 2.0f);
    std::vector<float> samples;
    // One run of five samples per pixel, in the order of channelnames. Z is 7.0 in every frame,
    // yet plate.1 must not be reported as clamped, so a channel left out must not count.
    for (int p = 0; p < 4; ++p) samples.insert(samples.end(), {red, 0.5f, 0.25f, 1.0f, 7.0f});
    auto out = OIIO::ImageOutput::create(path.string());
    ASSERT_TRUE(out->open(path.string(), spec));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, samples.data()));
    out->close();
}

TEST(RenderStills, ReadingTellsOnceWhatItClampsAndLeavesOut) {
    ScratchDir dir;
    for (int i = 1; i <= 4; ++i) {
        // Red first leaves the range in frame 2, so the two warnings have to name different files.
        WriteExr(dir / ("plate." + std::to_string(i) + ".exr"), i >= 2 ? 3.0f : 1.0f);
    }
    const auto result = Render(dir, "plate.%d.exr", "trail.%d.tif", {"--accumulation", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The whole error text is compared, so repeating either warning for a later frame fails the
    // test.
    EXPECT_EQ(result.err, "afterglaze: warning: " + (dir / "plate.1.exr").string() +
                              ": only the first subimage's red, green, blue and alpha are "
                              "rendered; not read: channels Z\n"
                              "afterglaze: warning: " +
                              (dir / "plate.2.exr").string() +
                              " holds values outside 0 to 1, which are clamped (the first "
                              "frame that does)\n");
    const auto last = ReadStill(dir / "trail.4.tif");
    EXPECT_EQ(last.image.depth, 16);
    // Red 3.0 is clamped to 1.0, which is 32768 in the 16-bit host range.
    EXPECT_EQ(last.image.Pixel(1, 1)[0], 32768);
    // The output keeps the plate's pixel aspect.
    EXPECT_EQ(ReadStillMetadata(dir / "trail.4.tif").pixelAspect, 2.0f);
}

}  // namespace
}  // namespace afterglaze::cli
