// afterglaze render into the formats OpenImageIO writes, on one thread and on several: the
// codecs' pools and the strips frames are written in change nothing in the files, and 32-bit
// float OpenEXR holds every host value.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "cli/frames/still_io.h"
#include "tests/cli/stills/stills_support.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"

namespace afterglaze::cli {
namespace {

using testing::ReadStill;
using testing::RunTool;
using testing::ScratchDir;
using testing::Write;

testing::ToolResult Render(const ScratchDir& dir, const std::string& input,
                           const std::string& output, std::vector<std::string> more) {
    std::vector<std::string> args = {
        "render",     (dir / input).string(), "-o",       (dir / output).string(),
        "--transfer", "blend-classic",        "--module", testing::ModulePath().string(),
        "-q"};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args, dir.path());
}

// The file's bytes, with the time of writing that TIFF, OpenEXR and DPX headers carry blanked.
std::string BytesWithoutDate(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    static const std::regex kDate(R"(\d{4}:\d\d:\d\d[ :]\d\d:\d\d:\d\d)");
    return std::regex_replace(bytes, kDate, "date");
}

// Soft structure with grain and a varying alpha, so that every codec has work in each strip.
Image Plate(int width, int height, int depth, int seed) {
    Image image(width, height, depth);
    const int max = MaxChannel(depth);
    uint32_t noise = 12345u + uint32_t(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            uint16_t* p = image.Pixel(x, y);
            const int grain = int(noise >> 28) - 8;
            p[0] = uint16_t(std::clamp((x + seed * 7) * max / width + grain, 0, max));
            p[1] = uint16_t(std::clamp(y * max / height + grain, 0, max));
            p[2] = uint16_t(std::clamp(((x ^ y) & 255) * max / 255 + grain, 0, max));
            p[3] = uint16_t(x < width / 8 ? max
                                          : std::clamp((x + y) * max / (width + height), 1, max));
        }
    }
    return image;
}

// Frames of several strips (1100 rows: two strips of samples at 256 wide, and many TIFF strips and
// OpenEXR blocks), rendered with a trail so that the frames differ.
TEST(RenderStillsThreads, EveryFormatWritesTheSameBytesOnOneThreadAsOnSeveral) {
    const struct {
        const char* output;
        int depth;
        std::vector<std::string> options;
    } cases[] = {
        {"out.%d.exr", 16, {}},
        {"out.%d.exr", 16, {"--exr-float"}},
        {"out.%d.exr", 16, {"--compression", "none"}},
        {"out.%d.exr", 16, {"--compression", "zips"}},
        {"out.%d.exr", 16, {"--compression", "piz"}},
        {"out.%d.exr", 16, {"--compression", "dwaa"}},
        {"out.%d.exr", 16, {"--compression", "dwab"}},
        {"out.%d.exr", 16, {"--compression", "b44"}},
        {"out.%d.exr", 8, {}},
        {"out.%d.tif", 16, {}},
        {"out.%d.tif", 16, {"--compression", "lzw"}},
        {"out.%d.tif", 8, {}},
        {"out.%d.dpx", 16, {}},
        {"out.%d.dpx", 8, {"--no-alpha"}},
        {"out.%d.tga", 8, {}},
        {"out.%d.jpg", 8, {"--no-alpha"}},
    };
    for (int depth : {8, 16}) {
        ScratchDir dir;
        for (int i = 1; i <= 2; ++i) {
            Write(dir / ("in." + std::to_string(i) + ".png"), Plate(256, 1100, depth, i));
        }
        for (const auto& c : cases) {
            if (c.depth != depth) continue;
            std::string label = c.output;
            for (const std::string& option : c.options) label += " " + option;
            SCOPED_TRACE(label);
            std::vector<std::string> written;
            for (const char* threads : {"1", "6"}) {
                std::vector<std::string> options = c.options;
                options.insert(options.end(), {"--threads", threads});
                const auto result = Render(dir, "in.%d.png", c.output, options);
                ASSERT_EQ(result.exitCode, 0) << result.err;
                // The same names both times: DPX keeps the file's name in its header.
                for (int i = 1; i <= 2; ++i) {
                    std::string name = c.output;
                    name.replace(name.find("%d"), 2, std::to_string(i));
                    written.push_back(BytesWithoutDate(dir / name));
                }
            }
            ASSERT_EQ(written.size(), 4u);
            EXPECT_GT(written[0].size(), 1000u);
            EXPECT_NE(written[0], written[1]);  // the trail changes the second frame
            EXPECT_TRUE(written[0] == written[2]) << "frame 1 differs";
            EXPECT_TRUE(written[1] == written[3]) << "frame 2 differs";
        }
    }
}

TEST(RenderStillsThreads, FloatOpenExrHoldsEveryHostValueWhereHalfCannot) {
    // Accumulation 0 with "Blend - Classic" passes each frame through unchanged. Every host
    // value in red, its complement in green, under every alpha but 0 (where associated alpha
    // keeps no colour).
    Image image(256, 129, 16);
    for (int i = 0; i < image.width * image.height; ++i) {
        const int v = std::min(i, 32768);
        uint16_t* p = &image.rgba[size_t(i) * 4];
        p[0] = uint16_t(v);
        p[1] = uint16_t(32768 - v);
        p[2] = uint16_t(v / 3);
        p[3] = uint16_t(std::max(1, (v * 7919) % 32769));
    }
    ScratchDir dir;
    Write(dir / "in.png", image);
    for (const bool asFloat : {true, false}) {
        std::vector<std::string> options = {"--accumulation", "0"};
        if (asFloat) options.push_back("--exr-float");
        const auto result = Render(dir, "in.png", "out.exr", options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        auto in = OIIO::ImageInput::open((dir / "out.exr").string());
        ASSERT_TRUE(in);
        EXPECT_EQ(in->spec().format, asFloat ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::HALF);
        in->close();
        if (asFloat) {
            EXPECT_EQ(ReadStill(dir / "out.exr").image, image);
        } else {
            EXPECT_NE(ReadStill(dir / "out.exr").image, image);
        }
    }
    // Other formats have no float samples to choose.
    const auto tiff = Render(dir, "in.png", "out.tif", {"--exr-float"});
    EXPECT_EQ(tiff.exitCode, 2);
    EXPECT_EQ(tiff.err, "afterglaze: --exr-float applies to OpenEXR output (.exr) only\n");
}

}  // namespace
}  // namespace afterglaze::cli
