// Video read in the tool's own process, on small files made here with ffmpeg's own encoders and
// checked by what the tool decodes from them: the colour description each is decoded with,
// display rotations, sample aspect, 10-bit input, files cut short or damaged, and signals.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <thread>

#include "cli/frames/frame_io.h"
#include "cli/frames/sample_scale.h"
#include "cli/frames/still_io.h"
#include "cli/png/png_io.h"
#include "tests/cli/support/child_process.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"
#include "tests/cli/video/ffmpeg_programs.h"

namespace afterglaze::cli {
namespace {

using testing::RunTool;
using testing::ScratchDir;

using testing::RunFfmpeg;

// libswscale's flags of the tool's conversion to RGB: chroma interpolated, exact rounding.
const std::vector<std::string> kExactConversion = {"-sws_flags",
                                                   "bicubic+accurate_rnd+full_chroma_int"};

// ffmpeg's own decoding of the first `frames` frames of `file` through `filters`, as 8-bit
// alpha, red, green, blue: the frames the tool must render, as players show them.
std::string FfmpegArgb(const std::filesystem::path& file, const std::string& filters,
                       int frames = 1) {
    std::vector<std::string> args = {"-i", file.string(), "-frames:v", std::to_string(frames)};
    args.insert(args.end(), kExactConversion.begin(), kExactConversion.end());
    if (!filters.empty()) args.insert(args.end(), {"-vf", filters});
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "argb", "-"});
    return RunFfmpeg(args);
}

std::string PngArgb(const std::filesystem::path& png) {
    const Image image = ReadPng(png);
    EXPECT_EQ(image.depth, 8) << png;
    std::string argb;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        for (size_t c : {3, 0, 1, 2}) argb.push_back(char(image.rgba[i + c]));
    }
    return argb;
}

int CountEntries(const std::filesystem::path& dir) {
    return int(std::distance(std::filesystem::directory_iterator(dir), {}));
}

std::string Name(const char* pattern, int number) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

class VideoRead : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directory(out_); }

    // Accumulation 0 with "Blend - Classic": every frame out as it came in.
    testing::ToolResult PassThrough(const std::filesystem::path& input, const std::string& output,
                                    std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"render",
                                         input.string(),
                                         "-o",
                                         (out_ / output).string(),
                                         "--transfer",
                                         "blend-classic",
                                         "--accumulation",
                                         "0",
                                         "--module",
                                         testing::ModulePath().string(),
                                         "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args, dir_.path());
    }

    // `frames` frames of ffmpeg's testsrc2 pattern at 25 fps, encoded with `encode`.
    std::filesystem::path MakeClip(const std::string& name, const std::string& size, int frames,
                                   std::vector<std::string> encode) {
        const auto clip = dir_ / name;
        std::vector<std::string> args = {"-f",        "lavfi",
                                         "-i",        "testsrc2=size=" + size + ":rate=25",
                                         "-frames:v", std::to_string(frames)};
        args.insert(args.end(), encode.begin(), encode.end());
        args.push_back(clip.string());
        RunFfmpeg(args);
        return clip;
    }

    ScratchDir dir_;
    std::filesystem::path out_ = dir_ / "out";
};

TEST_F(VideoRead, EachContainerIsReadAsFfmpegsFpsFilterMakesItsFramesWithNoneLeftOver) {
    // 37 frames at 25 fps: B frames in MP4 and in AVI (whose packets carry no times among
    // them), VP9 in WebM, MPEG-2 in MXF, a GIF; each read at its own rate and converted.
    struct Case {
        const char* name;
        std::vector<std::string> encode;
    };
    const Case cases[] = {
        {"b.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "3"}},
        {"b.avi", {"-c:v", "mpeg4", "-bf", "2"}},
        {"v.webm", {"-c:v", "libvpx-vp9"}},
        {"m.mxf", {"-c:v", "mpeg2video"}},
        {"g.gif", {}},
    };
    for (const Case& c : cases) {
        const auto clip = MakeClip(c.name, "64x36", 37, c.encode);
        for (const char* rate : {"25", "30000/1001", "7"}) {
            SCOPED_TRACE(std::string(c.name) + " at " + rate);
            const std::string expected = FfmpegArgb(clip, std::string("fps=") + rate, 1000);
            const size_t frameBytes = 64 * 36 * 4;
            ASSERT_EQ(expected.size() % frameBytes, 0u);
            const int frames = int(expected.size() / frameBytes);
            ASSERT_GT(frames, 8);
            const auto result = PassThrough(clip, "f.%04d.png", {"--fps", rate});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(CountEntries(out_), frames);
            for (int i = 0; i < frames; ++i) {
                EXPECT_TRUE(PngArgb(out_ / Name("f.%04d.png", i)) ==
                            expected.substr(size_t(i) * frameBytes, frameBytes))
                    << "frame " << i;
            }
            for (const auto& file : std::filesystem::directory_iterator(out_)) {
                std::filesystem::remove(file);
            }
        }
    }
}

TEST_F(VideoRead, ColourIsDecodedAsTheStreamIsTaggedOrAsPlayersAssume) {
    struct Case {
        const char* name;
        const char* size;
        std::vector<std::string> encode;
        const char* matrix;  // ffmpeg's names, for its own decoding to compare with
        const char* range;
        const char* otherMatrix;
        VideoColour colour;  // what the tool says it decoded with
    };
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-crf", "35", "-pix_fmt", "yuv420p"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), h264.begin(), h264.end());
        return more;
    };
    const Case cases[] = {
        {"hd-tagged.mp4",
         "1280x720",
         with({"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}),
         "bt709",
         "tv",
         "bt601",
         {1, 1, 1, 1}},
        {"hd-untagged.mp4", "1280x720", h264, "bt709", "tv", "bt601", {1, 1, 1, 1}},
        {"sd-untagged.mp4", "320x180", h264, "bt601", "tv", "bt709", {6, 1, 6, 6}},
        // A tag holds whatever the size.
        {"sd-tagged-709.mkv",
         "320x180",
         with({"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}),
         "bt709",
         "tv",
         "bt601",
         {1, 1, 1, 1}},
        {"full-tagged.mp4",
         "320x180",
         {"-vf", "scale=out_range=pc", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-color_range",
          "pc"},
         "bt601",
         "pc",
         "bt709",
         {6, 2, 6, 6}},
        {"full-jpeg.mp4",
         "320x180",
         {"-c:v", "libx264", "-pix_fmt", "yuvj420p"},
         "bt601",
         "pc",
         "bt709",
         {6, 2, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clip = MakeClip(c.name, c.size, 2, c.encode);
        EXPECT_EQ(OpenFrameSource(clip.string(), std::nullopt, false)->Colour(), c.colour);
        const std::string output = std::string(c.name) + ".%d.png";
        const auto result = PassThrough(clip, output, {"--frames", "0-0"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string got = PngArgb(out_ / Name(output.c_str(), 0));
        const std::string scale = std::string("scale=in_range=") + c.range + ":in_color_matrix=";
        EXPECT_TRUE(got == FfmpegArgb(clip, scale + c.matrix)) << "not as " << c.matrix;
        // The pattern tells the matrices apart: the case shows the fault it guards against.
        EXPECT_FALSE(got == FfmpegArgb(clip, scale + c.otherMatrix));
    }
}

TEST_F(VideoRead, FramesReachTheEffectUprightAsPlayersShowThem) {
    // Samples 4:3 wide, so that the upright aspect of a quarter turn is 3:4.
    const auto plain = MakeClip("plain.mp4", "64x36", 2,
                                {"-vf", "setsar=4/3", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    for (int rotation : {90, 180, 270}) {
        SCOPED_TRACE(rotation);
        const auto turned = dir_ / ("turned" + std::to_string(rotation) + ".mp4");
        RunFfmpeg({"-i", plain.string(), "-c", "copy", "-metadata:s:v",
                   "rotate=" + std::to_string(rotation), turned.string()});
        const bool sideways = rotation != 180;
        const auto source = OpenFrameSource(turned.string(), std::nullopt, false);
        EXPECT_EQ(source->Aspect(), sideways ? (SampleAspect{3, 4}) : (SampleAspect{4, 3}));
        EXPECT_FLOAT_EQ(source->Metadata().pixelAspect.value_or(0), sideways ? 0.75f : 4 / 3.0f);

        const std::string output = "up" + std::to_string(rotation) + ".%d.png";
        const auto result = PassThrough(turned, output);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto first = out_ / Name(output.c_str(), 0);
        const PngHeader header = ReadPngHeader(first);
        EXPECT_EQ(header.width, sideways ? 36 : 64);
        EXPECT_EQ(header.height, sideways ? 64 : 36);
        // ffmpeg turns frames as players do unless told not to.
        const std::string upright = FfmpegArgb(turned, "", 2);
        EXPECT_TRUE(PngArgb(first) + PngArgb(out_ / Name(output.c_str(), 1)) == upright);
        EXPECT_FALSE(upright == FfmpegArgb(plain, "", 2));
    }
}

TEST_F(VideoRead, AnAnamorphicVideosSampleAspectReachesThePngsPhys) {
    const auto wide =
        MakeClip("dvd.mp4", "720x480", 2,
                 {"-vf", "setsar=32/27", "-c:v", "libx264", "-crf", "40", "-pix_fmt", "yuv420p"});
    EXPECT_EQ(OpenFrameSource(wide.string(), std::nullopt, false)->Aspect(),
              (SampleAspect{32, 27}));
    auto result = PassThrough(wide, "dvd.%d.png");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const StillMetadata written = ReadStillMetadata(out_ / "dvd.1.png");
    ASSERT_TRUE(written.pixelAspect);
    EXPECT_NEAR(*written.pixelAspect, 32.0 / 27, 1e-4);

    // Square samples need no pHYs.
    const auto square = MakeClip("square.mp4", "64x36", 1, {"-c:v", "libx264"});
    result = PassThrough(square, "square.%d.png");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(ReadStillMetadata(out_ / "square.0.png").pixelAspect);
}

TEST_F(VideoRead, ATenBitInputRendersAtSixteenBitsUnlessDepthSaysOtherwise) {
    const auto clip =
        MakeClip("ten.mov", "64x36", 2,
                 {"-c:v", "prores_ks", "-profile:v", "hq", "-pix_fmt", "yuv422p10le"});
    auto result = PassThrough(clip, "deep.%d.png");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Image deep = ReadPng(out_ / "deep.0.png");
    ASSERT_EQ(deep.depth, 16);
    // As ffmpeg converts the frames to 16 bits, on the host's scale (0..32768).
    const std::string wide =
        RunFfmpeg({"-i", clip.string(), "-sws_flags", kExactConversion[1], "-frames:v", "1", "-f",
                   "rawvideo", "-pix_fmt", "rgba64le", "-"});
    ASSERT_EQ(wide.size(), deep.rgba.size() * 2);
    int differing = 0;
    int fine = 0;  // samples that a decode at 8 bits could not have given
    for (size_t i = 0; i < deep.rgba.size(); ++i) {
        const uint16_t expected =
            FileToHost16(uint8_t(wide[2 * i]) | uint8_t(wide[2 * i + 1]) << 8);
        differing += deep.rgba[i] != expected;
        fine += Host8To16(Host16To8(deep.rgba[i])) != deep.rgba[i];
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(fine, int(deep.rgba.size() / 4));

    result = PassThrough(clip, "flat.%d.png", {"--depth", "8"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadPng(out_ / "flat.0.png").depth, 8);
}

TEST_F(VideoRead, AlphaIsDecodedWhereTheCodecKeepsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> encode;
    };
    // VP9 in WebM keeps its alpha beside the picture, which only libvpx's decoder reads.
    const Case cases[] = {
        {"alpha.webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p"}},
        {"alpha.mov", {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clip = dir_ / c.name;
        std::vector<std::string> args = {
            "-f",        "lavfi", "-i", "color=c=red@0.25:size=64x36:rate=25,format=yuva444p",
            "-frames:v", "2"};
        args.insert(args.end(), c.encode.begin(), c.encode.end());
        args.push_back(clip.string());
        RunFfmpeg(args);
        const std::string output = std::string(c.name) + ".%d.png";
        const auto result = PassThrough(clip, output, {"--depth", "8"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Image image = ReadPng(out_ / Name(output.c_str(), 1));
        for (size_t i = 3; i < image.rgba.size(); i += 4) {
            ASSERT_NEAR(image.rgba[i], 64, 2) << "pixel " << i / 4;
        }
    }
}

// 96 frames at 24 fps, a keyframe every 12, as a file that stops in the middle.
struct Damage {
    const char* name;
    std::vector<std::string> encode;
    bool scramble;  // bytes in the middle made nonsense, in place of the end cut off
};

TEST_F(VideoRead, AFileCutShortOrDamagedFailsInOneLineAndWritesNothing) {
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"};
    std::vector<std::string> faststart = h264;
    faststart.insert(faststart.end(), {"-movflags", "+faststart"});  // the index first
    const Damage cases[] = {
        {"cut.mp4", faststart, false}, {"cut.mkv", h264, false}, {"scrambled.mkv", h264, true}};
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = dir_ / (std::string("whole-") + c.name);
        std::vector<std::string> args = {"-f",        "lavfi", "-i", "testsrc2=size=64x36:rate=24",
                                         "-frames:v", "96"};
        args.insert(args.end(), c.encode.begin(), c.encode.end());
        args.push_back(whole.string());
        RunFfmpeg(args);
        auto bytes = testing::ReadBytes(whole);
        if (c.scramble) {
            for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 400; ++i) {
                bytes[i] = uint8_t(bytes[i] * 7 + 13);
            }
        } else {
            bytes.resize(bytes.size() / 2);
        }
        const auto damaged = dir_ / c.name;
        testing::WriteBytes(damaged, bytes);

        int readable = 0;
        for (const char* output : {"f.%04d.png", "t.mov"}) {
            const auto result = PassThrough(damaged, output);
            EXPECT_EQ(result.exitCode, 1);
            std::smatch found;
            const std::regex line("afterglaze: " + damaged.string() +
                                  ": only ([0-9]+) of the 96 frames it declares can be read; it "
                                  "is cut short or damaged \\([^\n]+\\); --frames 0-([0-9]+) "
                                  "renders those\n");
            ASSERT_TRUE(std::regex_match(result.err, found, line)) << result.err;
            readable = std::stoi(found[1]);
            EXPECT_EQ(std::stoi(found[2]), readable - 1);
            EXPECT_GT(readable, 10);
            EXPECT_LT(readable, 90);
            EXPECT_EQ(CountEntries(out_), 0) << output;
        }
        if (c.scramble) continue;  // where threads meet the damage first may vary
        // What can be read is the file's own frames, no repeats standing in for lost ones.
        const auto result = PassThrough(damaged, "part.%04d.png",
                                        {"--frames", "0-" + std::to_string(readable - 1)});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(CountEntries(out_), readable);
        std::string got;
        for (int i = 0; i < readable; ++i) got += PngArgb(out_ / Name("part.%04d.png", i));
        EXPECT_TRUE(got == FfmpegArgb(whole, "", readable));
        for (const auto& file : std::filesystem::directory_iterator(out_)) {
            std::filesystem::remove(file);
        }
    }
}

TEST_F(VideoRead, ASignalEndsTheRenderAsAFailureAndLeavesNothing) {
    // Ten still seconds read at 1000 fps: ten thousand frames, far more than a signal waits for.
    const auto clip = dir_ / "long.mkv";
    RunFfmpeg({"-f", "lavfi", "-i", "color=c=gray:size=320x180:rate=1", "-frames:v", "10", "-c:v",
               "ffv1", clip.string()});
    struct Case {
        int signal;
        const char* name;
        const char* output;
    };
    for (const Case& c : {Case{SIGTERM, "SIGTERM", "f.%05d.png"}, Case{SIGINT, "SIGINT", "t.mov"},
                          Case{SIGHUP, "SIGHUP", "f.%05d.png"}}) {
        SCOPED_TRACE(c.name);
        const auto errFile = dir_ / "tool.err";
        testing::RunningTool tool(
            {"render", clip.string(), "-o", (out_ / c.output).string(), "--fps", "1000",
             "--no-alpha", "--module", testing::ModulePath().string(), "-q"},
            "/usr/bin:/bin", errFile);
        // Caught in the middle: frames written, or the video begun.
        ASSERT_TRUE(testing::WaitFor([&] { return CountEntries(out_) > 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(tool.pid(), c.signal);
        EXPECT_EQ(tool.Wait(), 128 + c.signal);
        const auto err = testing::ReadBytes(errFile);
        EXPECT_EQ(std::string(err.begin(), err.end()),
                  std::string("afterglaze: interrupted by ") + c.name +
                      "; the files this render wrote are removed\n");
        EXPECT_EQ(CountEntries(out_), 0);
    }
}

TEST(VideoLibrary, TheToolBindsFfmpegOnlyWhenItReadsVideo) {
    // FFmpeg's libraries come with afterglaze_video.so, loaded on first use; the tool itself
    // needs none of them, so a render of stills never binds them.
    const auto ldd = FindInPath("ldd");
    ASSERT_TRUE(ldd);
    ChildProcess process(*ldd, {testing::ToolPath().string()}, ChildProcess::Pipe::FromChild);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, process.stream())) > 0;) {
        out.append(buffer, n);
    }
    ASSERT_TRUE(process.Wait());
    EXPECT_NE(out.find("libc.so"), std::string::npos) << out;
    for (const char* library : {"libavformat", "libavcodec", "libavfilter", "libswscale"}) {
        EXPECT_EQ(out.find(library), std::string::npos) << library;
    }
    EXPECT_TRUE(std::filesystem::exists(testing::ToolPath().parent_path() / "afterglaze_video.so"));
}

}  // namespace
}  // namespace afterglaze::cli
