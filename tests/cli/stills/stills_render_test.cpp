// afterglaze render with still formats other than PNG, end to end: host values survive every
// format that stores 16-bit integers, reading tells once what it clamps or leaves out, and the
// output keeps the input's pixel aspect and resolution (as a PNG's pHYs too).
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cli/frames/atomic_write.h"
#include "cli/frames/still_io.h"
#include "cli/stills/still_format.h"
#include "cli/stills/stills_library.h"
#include "tests/cli/stills/stills_support.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"

namespace afterglaze::cli {
namespace {

using testing::ReadStill;
using testing::RunTool;
using testing::ScratchDir;
using testing::Write;

// Returns the result unchecked, so that a caller can look at the exit code and the warnings
// itself. The inputs and outputs are named relative to the scratch folder.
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
        // The cap keeps the 33024 pixels within the host's range: pixel 32768 is the first to
        // reach the top value, and the 255 after it repeat it.
        const int v = std::min(i, 32768);
        uint16_t* p = &image.rgba[size_t(i) * 4];
        p[0] = uint16_t(v);
        p[1] = uint16_t(32768 - v);
        p[2] = uint16_t(v / 2);
        p[3] = uint16_t(v);
    }
    // Input and output share the format, so each is tested in reading and in writing. The host's
    // full value is 32768 while a 16-bit sample can hold 65535, so any scaling on the way out must
    // be undone exactly on the way in.
    for (const char* extension : {".tif", ".dpx", ".png"}) {
        ScratchDir dir;
        Write(dir / (std::string("in") + extension), image);
        const auto result = Render(dir, std::string("in") + extension,
                                   std::string("out") + extension, {"--accumulation", "0"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadStill(dir / (std::string("out") + extension)).image, image) << extension;
    }
}

// Writes a 2x2 half-float plate with a fifth channel, Z, and a pixel aspect of 2, so that one file
// can prompt both warnings and show what metadata is kept. It returns void because ASSERT_TRUE
// needs that.
void WriteExr(const std::filesystem::path& path, float red) {
    OIIO::ImageSpec layout(2, 2, 5, OIIO::TypeDesc::HALF);
    layout.channelnames = {"R", "G", "B", "A", "Z"};
    layout.alpha_channel = 3;
    layout.attribute("PixelAspectRatio", 2.0f);
    std::vector<float> samples;
    // The samples are interleaved in the order of channelnames, five to a pixel, 20 in all. Z is
    // 7, outside 0 to 1, but must not count as clamped because it is not read.
    for (int p = 0; p < 4; ++p) samples.insert(samples.end(), {red, 0.5f, 0.25f, 1.0f, 7.0f});
    auto out = OIIO::ImageOutput::create(path.string());
    ASSERT_TRUE(out->open(path.string(), layout));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, samples.data()));
    out->close();
}

TEST(RenderStills, ReadingTellsOnceWhatItClampsAndLeavesOut) {
    ScratchDir dir;
    for (int i = 1; i <= 4; ++i) {
        // Red is 1.0 in the first plate, just within range, and 3.0 in plates 2 to 4. The clamping
        // warning must therefore name plate 2, and plates 3 and 4 must add nothing.
        WriteExr(dir / ("plate." + std::to_string(i) + ".exr"), i >= 2 ? 3.0f : 1.0f);
    }
    const auto result = Render(dir, "plate.%d.exr", "trail.%d.tif", {"--accumulation", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The whole of standard error is compared, so a warning repeated for a later frame fails here.
    // All four plates have a Z channel, yet only the first is named.
    EXPECT_EQ(result.err, "afterglaze: warning: " + (dir / "plate.1.exr").string() +
                              ": only the first subimage's red, green, blue and alpha are "
                              "rendered; not read: channels Z\n"
                              "afterglaze: warning: " +
                              (dir / "plate.2.exr").string() +
                              " holds values outside 0 to 1, which are clamped (the first "
                              "frame that does)\n");
    const auto last = ReadStill(dir / "trail.4.tif");
    EXPECT_EQ(last.image.depth, 16);
    // Red was 3.0 in this plate; clamped to 1.0 it is the host's full value, 32768, and
    // accumulation 0 passes it on unchanged.
    EXPECT_EQ(last.image.Pixel(1, 1)[0], 32768);
    // The output keeps the plate's pixel aspect.
    EXPECT_EQ(ReadStillMetadata(dir / "trail.4.tif").pixelAspect, 2.0f);
}

// A 4x2 8-bit PNG written by libpng, with this pHYs (across, down, unit) or none.
void WritePlate(const std::filesystem::path& path, std::vector<uint32_t> phys) {
    testing::RawPng png;
    png.width = 4;
    png.height = 2;
    // Four pixels of four channels in two rows, 32 bytes.
    png.rows.assign(4 * 4 * 2, 200);
    png.phys = std::move(phys);
    testing::WriteRawPng(path, png);
}

// Gives the expected value the shape of PngChunks' result, a list with the bytes of each chunk
// found: no bytes stand for no chunk, not for an empty one.
std::vector<std::vector<uint8_t>> Phys(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return {};
    return {bytes};
}

TEST(RenderStills, PngKeepsThePixelAspectAndResolutionOfItsInput) {
    StillWriteOptions tiff;
    // 300 pixels per inch are 300 / 0.0254 = 11811.02 per metre, rounded to 11811 or 0x2e23, the
    // value expected in the PNG's pHYs.
    tiff.metadata = {{}, 300.0f, 300.0f, "in"};
    const struct {
        const char* input;
        std::function<void(const std::filesystem::path&)> write;
        std::vector<uint8_t> phys;  // of the output
    } cases[] = {
        {"in.png",
         [](const auto& path) {
             // A pHYs chunk holds two big-endian 32-bit numbers and a unit byte, where 1 means per
             // metre: 2835 is 0x0b13 and 5670 is 0x1626.
             WritePlate(path, {2835, 5670, 1});
         },
         {0, 0, 0x0b, 0x13, 0, 0, 0x16, 0x26, 1}},
        {"in.png",
         [](const auto& path) {
             // Unit 0 means that the numbers give only a ratio, here a pixel aspect without a
             // resolution. They must come out as they are, with the unit still 0.
             WritePlate(path, {11, 10, 0});
         },
         {0, 0, 0, 11, 0, 0, 0, 10, 0}},
        {"in.tif",
         [&](const auto& path) { Write(path, Image(4, 2, 8), tiff); },
         {0, 0, 0x2e, 0x23, 0, 0, 0x2e, 0x23, 1}},  // 11811 per metre
        {"in.png", [](const auto& path) { WritePlate(path, {}); }, {}},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        c.write(dir / c.input);
        const auto result = Render(dir, c.input, "out.png", {"--accumulation", "0"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The last case expects an empty list: a PNG without pHYs must not gain one.
        EXPECT_EQ(testing::PngChunks(dir / "out.png", "pHYs"), Phys(c.phys)) << c.input;
    }
    // A PNG's resolution reaches a TIFF as pixels per inch.
    ScratchDir dir;
    WritePlate(dir / "in.png", {2835, 5670, 1});
    ASSERT_EQ(Render(dir, "in.png", "out.tif").exitCode, 0);
    const StillMetadata kept = ReadStillMetadata(dir / "out.tif");
    // 2835 per metre x 0.0254 is 72.009 and 5670 gives 144.018, so the tolerances leave room for
    // the rounding to whole pixels per metre and little more.
    EXPECT_NEAR(*kept.xResolution, 72.0f, 0.01f);
    EXPECT_NEAR(*kept.yResolution, 144.0f, 0.02f);
    EXPECT_EQ(kept.resolutionUnit, "in");
}

// A copy of the tool without its still-image library beside it, or with another library in its
// place: PNG stills need none of it, and every other format fails on one line that names the
// library and why the system loader refused it.
TEST(RenderStills, PngNeedsNoStillsLibraryAndOtherFormatsSayWhyTheyCannotBeRead) {
    struct Case {
        const char* name;
        // Called with the path where the copied tool will look for its library; it puts a file
        // there or, in the first case, leaves the place empty.
        std::function<void(const std::filesystem::path& library)> place;
        std::string reason;  // part of the explanation in brackets
    };
    const std::vector<Case> cases = {
        {"absent", [](const auto&) {}, "cannot open shared object file"},
        {"a module without the table",
         [](const auto& library) { std::filesystem::copy_file(testing::ModulePath(), library); },
         "has no afterglaze_stills_library"},
        {"another version's",
         [](const auto& library) {
             // This library reports a version one above kStillsLibraryVersion, and the message
             // must give both numbers.
             std::filesystem::copy_file(AFTERGLAZE_WRONG_VERSION_STILLS, library);
         },
         "is version " + std::to_string(kStillsLibraryVersion + 1) + ", not " +
             std::to_string(kStillsLibraryVersion)},
    };
    Image image(4, 2, 8);
    // The 32 samples run from 0 to 217 in steps of 7, so they are all different and a misplaced
    // channel or pixel shows.
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = uint16_t(i * 7 % 256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // The tool runs from a folder of its own, so the library built beside the original cannot
        // be found in its place.
        const std::filesystem::path folder = dir / "bin";
        std::filesystem::create_directory(folder);
        const std::filesystem::path tool = folder / "afterglaze";
        std::filesystem::copy_file(testing::ToolPath(), tool);
        const std::filesystem::path library = folder / "afterglaze_stills.so";
        c.place(library);
        Write(dir / "in.png", image);
        // The test writes the TIFF with the stills code linked into its own process, so the input
        // is good and only the copied tool lacks the library.
        Write(dir / "in.tif", image);
        auto render = [&](const std::string& input, const std::string& output) {
            return RunTool({"render", (dir / input).string(), "-o", (dir / output).string(),
                            "--transfer", "blend-classic", "--accumulation", "0", "--module",
                            testing::ModulePath().string(), "-q"},
                           dir.path(), "", {}, tool);
        };

        const auto png = render("in.png", "out.png");
        ASSERT_EQ(png.exitCode, 0) << png.err;
        // A missing or unfit library must not even cause a warning as long as only PNG is used.
        EXPECT_EQ(png.err, "");
        EXPECT_EQ(ReadStill(dir / "out.png").image, image);

        const std::string refusal =
            "afterglaze: afterglaze_stills.so cannot be loaded, so only "
            "PNG stills can be read or written (" +
            library.string();
        // TIFF is tried once as input and once as output, since either direction needs the
        // library.
        for (const auto& [input, output] :
             {std::pair{"in.tif", "from-tif.png"}, {"in.png", "to.tif"}}) {
            const auto other = render(input, output);
            EXPECT_EQ(other.exitCode, 1) << input << " to " << output;
            // rfind with position 0 can match only at the start, so this asks whether the error
            // begins with the refusal.
            EXPECT_EQ(other.err.rfind(refusal, 0), 0u) << other.err;
            EXPECT_NE(other.err.find(c.reason), std::string::npos) << other.err;
            EXPECT_EQ(std::count(other.err.begin(), other.err.end(), '\n'), 1) << other.err;
            EXPECT_FALSE(std::filesystem::exists(dir / output)) << output;
        }
    }
}

}  // namespace
}  // namespace afterglaze::cli
