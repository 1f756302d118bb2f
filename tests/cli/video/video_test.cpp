// Video through the tool's own reading and writing: every frame in time at a constant rate
// kept as a ratio, codecs and alpha per container, audio carried over, --frames counted from 0.
// Reading's own cases are in cli_video_read_test.cpp, writing's in cli_video_write_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "cli/frames/atomic_write.h"
#include "cli/frames/sample_scale.h"
#include "cli/png/png_io.h"
#include "tests/cli/support/child_process.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"
#include "tests/cli/video/ffmpeg_programs.h"

// Drives the tool over small clips that ffmpeg generates, then judges what it wrote with ffprobe,
// ffmpeg's own decoder or the PNG reader. Where frames must match exactly, PassThrough renders
// with settings that change nothing, and the result is compared with DecodeAtRate or with the
// images that went in. Render keeps the default look, so its tests look at stream fields, alpha,
// messages and exit codes instead. Each test works in its own scratch directory and writes into an
// out folder made by SetUp; counting that folder's entries shows whether anything extra was left
// behind.
extern char** environ;

namespace afterglaze::cli {
namespace {

using testing::RunTool;
using testing::ScratchDir;

void MakeVideo(std::vector<std::string> args) {
    testing::RunFfmpeg(std::move(args));
}

// Returns the program's output as raw bytes, zeros included, so callers go by its size and pass
// "-" as ffmpeg's output file.
std::string RunFfmpegTool(const std::string& tool, const std::vector<std::string>& args) {
    return testing::RunFfmpegProgram(tool, args);
}

// ffprobe's fields of one stream ("v:0", "a:0"); empty when there is no such stream.
std::map<std::string, std::string> Probe(const std::filesystem::path& file, const char* stream) {
    // Stream tags come back with a "TAG:" prefix, as in "TAG:alpha_mode". Tests read required
    // fields with at(), which throws and so fails the test when ffprobe did not report one.
    return testing::ProbeStream(file, stream,
                                "stream=codec_name,profile,pix_fmt,r_frame_rate,nb_frames,"
                                "duration:stream_tags=alpha_mode");
}

// ffmpeg's own constant-rate decoding of `file`: the frames the tool must render, as RGBA.
std::vector<std::vector<uint8_t>> DecodeAtRate(const std::filesystem::path& file,
                                               const std::string& rate, int width, int height) {
    // Converted to argb, the order the host keeps, with the tool's flags: libswscale rounds YUV
    // to RGB a little differently for each packing and each set of flags.
    const std::string raw = RunFfmpegTool(
        "ffmpeg", {"-v", "error", "-nostdin", "-i", file.string(), "-sws_flags",
                   "bicubic+accurate_rnd+full_chroma_int", "-vf", "fps=" + rate, "-fps_mode",
                   "passthrough", "-f", "rawvideo", "-pix_fmt", "argb", "-"});
    // Four bytes a pixel: a 32x18 frame is 2304 bytes. The raw stream has no frame headers, so a
    // wrong width or height would cut it in the wrong places.
    const size_t size = size_t(width) * height * 4;
    std::vector<std::vector<uint8_t>> frames;
    // The bound drops a short tail, so an incomplete last frame shows up as a missing frame in the
    // callers' size checks.
    for (size_t at = 0; at + size <= raw.size(); at += size) {
        std::vector<uint8_t>& frame = frames.emplace_back();
        for (size_t p = at; p < at + size; p += 4) {
            // Moves alpha from the front to the back, argb to the rgba order of Image, so the
            // bytes compare directly with Rgba8.
            frame.insert(frame.end(), {uint8_t(raw[p + 1]), uint8_t(raw[p + 2]),
                                       uint8_t(raw[p + 3]), uint8_t(raw[p])});
        }
    }
    return frames;
}

// For images read at 8 bits: samples sit in 16-bit elements, and the narrowing would drop the high
// byte of a deeper one.
std::vector<uint8_t> Rgba8(const Image& image) {
    return std::vector<uint8_t>(image.rgba.begin(), image.rgba.end());
}

void WriteFrame(const std::filesystem::path& path, const Image& image) {
    WriteFileAtomically(path, [&](std::FILE* file) { WritePng(image, file, path.string()); });
}

// The empty braces become the end iterator. Subfolders count as one entry, and stray temporary
// files count too, which is what the tests rely on.
int CountEntries(const std::filesystem::path& dir) {
    return int(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// Must match the size=32x18 in the testsrc clips below, since DecodeAtRate splits ffmpeg's bytes
// by it.
constexpr int kWidth = 32;
constexpr int kHeight = 18;

class RealFfmpeg : public ::testing::Test {
  protected:
    // The tool refuses an output whose folder is missing, as the "none/t.mov" case below expects,
    // so the folder has to exist before a render.
    void SetUp() override { std::filesystem::create_directory(out_); }

    // Accumulation 0 with "Blend - Classic" passes every frame through unchanged.
    testing::ToolResult PassThrough(const std::filesystem::path& input, const std::string& output,
                                    std::vector<std::string> extra = {}) {
        // Even with -q a warning still reaches err: the WebM test reads one there through Render.
        // An empty err therefore means neither a warning nor an error.
        std::vector<std::string> args = {"render",
                                         input.string(),
                                         "-o",
                                         output,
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

    // Leaves the transfer and accumulation at the tool's defaults, so the pixels differ from the
    // clip's and are not compared with it.
    testing::ToolResult Render(const std::filesystem::path& input, const std::string& output,
                               std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"render", input.string(), "-o",
                                         output,   "--module",     testing::ModulePath().string(),
                                         "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args, dir_.path());
    }

    // Two seconds at 30000/1001 fps with a sine tone in AAC, as a camera writes it.
    std::filesystem::path NtscClip() {
        // Two seconds at this rate give 60 frames, numbered 0-59, which last 60 * 1001 / 30000 =
        // 2.002 seconds. The tests below count on these numbers.
        const auto clip = dir_ / "clip.mp4";
        MakeVideo({"-f", "lavfi", "-i", "testsrc=size=32x18:rate=30000/1001", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", "-c:a", "aac", "-shortest", clip.string()});
        return clip;
    }

    std::filesystem::path Out(const std::string& name) const { return out_ / name; }

    // Must stay ahead of out_, whose initializer uses it; members are initialized in the order
    // they are declared.
    ScratchDir dir_;
    std::filesystem::path out_ = dir_ / "out";
};

TEST_F(RealFfmpeg, AVariableRateClipComesOutAtAConstantRateWithEveryFrameInTime) {
    // 50 frames at 25 fps whose second half starts 10 frame times late: the gap is filled by
    // repeating frame 24, as ffmpeg's constant-rate conversion does.
    const auto clip = dir_ / "vfr.mkv";
    // Frames 0-24 keep their times and frames 25-49 move 0.4 s later, to places 35-59, leaving
    // 25-34 empty. The backslash keeps the filter parser from ending setpts at the comma, vfr
    // stops ffmpeg from filling the gap itself, and FFV1 is lossless, so the frames decode
    // exactly.
    MakeVideo({"-f", "lavfi", "-i", "testsrc=size=32x18:rate=25", "-frames:v", "50", "-vf",
               "setpts=PTS+gte(N\\,25)*10/(25*TB)", "-fps_mode", "vfr", "-c:v", "ffv1",
               clip.string()});
    const auto expected = DecodeAtRate(clip, "25/1", kWidth, kHeight);
    // Checks the reference before the tool: 50 frames plus 10 repeats, with place 30 inside the
    // gap. Without this, a reference lacking the gap would prove nothing.
    ASSERT_EQ(expected.size(), 60u);
    ASSERT_EQ(expected[30], expected[24]);

    auto result = PassThrough(clip, Out("f.%04d.png").string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (size_t i = 0; i < expected.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f.%04zu.png", i);
        ASSERT_EQ(Rgba8(ReadPng(Out(name))), expected[i]) << name;
    }
    // Numbering starts at 0, so 60 frames end at 0059; a file 0060 would mean one repeat too many.
    EXPECT_FALSE(std::filesystem::exists(Out("f.0060.png")));

    result = PassThrough(clip, Out("v.mov").string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto video = Probe(Out("v.mov"), "v:0");
    EXPECT_EQ(video.at("r_frame_rate"), "25/1");
    EXPECT_EQ(video.at("nb_frames"), "60");
    // 60 frames / 25 fps: the gap lengthens the clip from 2.0 to 2.4 seconds.
    EXPECT_EQ(video.at("duration"), "2.400000");
}

TEST_F(RealFfmpeg, MovKeepsTheRateAsARatioTheAudioAndTheAlpha) {
    const auto clip = NtscClip();
    auto result = Render(clip, Out("t.mov").string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto video = Probe(Out("t.mov"), "v:0");
    EXPECT_EQ(video.at("codec_name"), "prores");
    EXPECT_EQ(video.at("profile"), "4444");
    EXPECT_EQ(video.at("pix_fmt").substr(0, 4), "yuva");  // alpha, 10 bits or more
    EXPECT_EQ(video.at("r_frame_rate"), "30000/1001");
    EXPECT_EQ(video.at("nb_frames"), "60");
    // 60 * 1001 / 30000. A rate rounded to 30 fps would give 2.000000.
    EXPECT_EQ(video.at("duration"), "2.002000");
    EXPECT_EQ(Probe(Out("t.mov"), "a:0").at("codec_name"), "aac");

    result = Render(clip, Out("quiet.mov").string(), {"--no-audio"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Probe returns an empty map for a stream that does not exist.
    EXPECT_TRUE(Probe(Out("quiet.mov"), "a:0").empty());
}

TEST_F(RealFfmpeg, WebmKeepsAlphaThatReadsBackAndSaysWhyTheAudioIsLeftOut) {
    const auto clip = NtscClip();
    auto result = Render(clip, Out("t.webm").string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Audio that does not fit is a warning, not a failure: the exit code stays 0 and the video is
    // still written, without an audio stream.
    EXPECT_NE(result.err.find("warning: " + clip.string() +
                              ": its aac audio cannot go into .webm as it is"),
              std::string::npos)
        << result.err;
    const auto video = Probe(Out("t.webm"), "v:0");
    EXPECT_EQ(video.at("codec_name"), "vp9");
    EXPECT_EQ(video.at("TAG:alpha_mode"), "1");
    EXPECT_TRUE(Probe(Out("t.webm"), "a:0").empty());

    // The trail starts transparent: its first frame reads back partly transparent.
    result = PassThrough(Out("t.webm"), Out("back.%04d.png").string(), {"--frames", "0-0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Image back = ReadPng(Out("back.0000.png"));
    int transparent = 0;
    // Starts at 3 and steps by 4, so it visits alpha alone; each comparison adds 0 or 1.
    for (size_t i = 3; i < back.rgba.size(); i += 4) transparent += back.rgba[i] < 128;
    // There are four samples a pixel, so an eighth of them is half the pixels: 2304 / 8 = 288 of
    // 576. With alpha lost each pixel would read opaque and the count would be 0.
    EXPECT_GT(transparent, int(back.rgba.size() / 8)) << "alpha lost";
}

TEST_F(RealFfmpeg, H264IsHighProfile420EvenFromASixteenBitRender) {
    const auto clip = NtscClip();
    auto result = Render(clip, Out("t.mp4").string(), {"--no-alpha", "--depth", "16"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto video = Probe(Out("t.mp4"), "v:0");
    EXPECT_EQ(video.at("codec_name"), "h264");
    // High holds 8-bit 4:2:0; 10-bit samples would need High 10, which fewer players decode.
    EXPECT_EQ(video.at("profile"), "High");
    EXPECT_EQ(video.at("pix_fmt"), "yuv420p");  // 8 bits even from a 16-bit render
    EXPECT_EQ(video.at("nb_frames"), "60");
    EXPECT_EQ(Probe(Out("t.mp4"), "a:0").at("codec_name"), "aac");

    result = Render(clip, Out("hq.mov").string(), {"--codec", "prores422hq", "--no-alpha"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Probe(Out("hq.mov"), "v:0").at("profile"), "HQ");
}

TEST_F(RealFfmpeg, NoAlphaCompositesOverBlackAndLosslessCodecsKeepSixteenBitsExactly) {
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    // The host's 16-bit samples run from 0 to 32768, both included, not to 65535; HostToFile16
    // widens them to the file's range.
    std::uniform_int_distribution<int> sample(0, 32768);
    std::vector<Image> frames;
    for (int i = 0; i < 2; ++i) {
        Image image(6, 4, 16);
        for (auto& value : image.rgba) value = uint16_t(sample(random));
        WriteFrame(dir_ / ("in." + std::to_string(i) + ".png"), image);
        frames.push_back(image);
    }
    const auto input = (dir_ / "in.%d.png").string();
    auto result = PassThrough(input, Out("exact.mkv").string(), {"--codec", "ffv1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Asks for 16 bits again so the way back loses nothing. The images must then equal the
    // originals, alpha and the colour under transparent pixels included.
    result = PassThrough(Out("exact.mkv"), Out("back.%d.png").string(), {"--depth", "16"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadPng(Out("back.0.png")), frames[0]);
    EXPECT_EQ(ReadPng(Out("back.1.png")), frames[1]);

    result = PassThrough(input, Out("flat.mkv").string(), {"--codec", "ffv1", "--no-alpha"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Decoded by ffmpeg rather than by the tool, so a matching mistake in the tool's own reader
    // cannot hide one in its writer.
    const std::string raw =
        RunFfmpegTool("ffmpeg", {"-v", "error", "-i", Out("flat.mkv").string(), "-frames:v", "1",
                                 "-f", "rawvideo", "-pix_fmt", "rgb48le", "-"});
    ASSERT_EQ(raw.size(), size_t(6 * 4 * 3 * 2));
    for (int p = 0; p < 6 * 4; ++p) {
        const uint16_t* in = &frames[0].rgba[size_t(p) * 4];
        for (int c = 0; c < 3; ++c) {
            // Colour times alpha, rounded to nearest by adding half the divisor. The 32-bit cast
            // is needed: 65535 * 65535 + 32767 overflows an int but still fits in uint32_t. Full
            // alpha leaves a sample as it is, and alpha 0 gives 0.
            const uint16_t expected =
                uint16_t((uint32_t(HostToFile16(in[c])) * HostToFile16(in[3]) + 32767) / 65535);
            // Joins two little-endian bytes. Each goes through uint8_t first, because a negative
            // char would otherwise spread its sign over the high bits.
            const uint16_t got =
                uint16_t(uint8_t(raw[(p * 3 + c) * 2]) | uint8_t(raw[(p * 3 + c) * 2 + 1]) << 8);
            ASSERT_EQ(got, expected) << "pixel " << p << " channel " << c;
        }
    }
}

TEST_F(RealFfmpeg, FramesCountFromZeroAndStayWithinTheClip) {
    const auto clip = NtscClip();
    const auto expected = DecodeAtRate(clip, "30000/1001", kWidth, kHeight);
    ASSERT_EQ(expected.size(), 60u);
    auto result = PassThrough(clip, Out("f.%04d.png").string(), {"--frames", "10-12"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no word from ffmpeg
    // The range includes both ends, 10, 11 and 12, and the files keep the clip's frame numbers
    // rather than starting again at 0.
    EXPECT_EQ(CountEntries(out_), 3);
    for (int i = 10; i <= 12; ++i) {
        EXPECT_EQ(Rgba8(ReadPng(Out("f.00" + std::to_string(i) + ".png"))), expected[i]) << i;
    }

    // The widest range the clip allows: its last frame is 59, not 60.
    result = PassThrough(clip, Out("g.%04d.png").string(), {"--frames", "0-59"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Out("g.0000.png")));
    EXPECT_TRUE(std::filesystem::exists(Out("g.0059.png")));

    // One range lies wholly past the end and the other passes it by a single frame; both are
    // refused, not shortened.
    for (const char* range : {"70-100", "59-60"}) {
        result = PassThrough(clip, Out("h.%04d.png").string(), {"--frames", range});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "afterglaze: " + clip.string() + ": --frames " + range +
                                  " reaches past the clip, whose frames are 0-59 at "
                                  "30000/1001 fps\n");
    }
    // Frame 59 does exist, so its absence shows that the range 59-60 was refused before any frame
    // was written.
    EXPECT_FALSE(std::filesystem::exists(Out("h.0059.png")));
}

TEST_F(RealFfmpeg, MistakesWithAVideoInputAreOneLineAndStartNoDecoder) {
    const auto clip = NtscClip();
    struct Case {
        std::string output;
        std::vector<std::string> extra;
        int exitCode;
        std::string message;
    };
    // Exit code 2 goes with arguments that cannot work together or are not known, 1 with a folder
    // missing on disk.
    const Case cases[] = {
        {clip.string(),
         {},
         2,
         clip.string() + ": is an input frame; the output must not "
                         "overwrite the input"},
        {Out("none/t.mov").string(),
         {},
         1,
         Out("none/t.mov").string() + ": the folder " + Out("none").string() + " does not exist"},
        {Out("t.mov").string(),
         {"--codec", "vp9"},
         2,
         Out("t.mov").string() + ": .mov cannot hold VP9; vp9 goes into .webm, .mkv, .mp4"},
        {Out("t.mp4").string(), {"--quality", "52"}, 2, "--quality 52: H.264 takes 0 (best) to 51"},
        {Out("t.mkv").string(),
         {"--codec", "ffv1", "--quality", "3"},
         2,
         "--quality 3: FFV1 (lossless) takes no quality setting"},
        {Out("t.mov").string(),
         {"--codec", "divx"},
         2,
         "--codec divx: unknown; choose one of h264, prores4444, prores422hq, vp9, ffv1, png, "
         "gif, mpeg4, mpeg2"},
        {Out("f.%04d.png").string(),
         {"--codec", "h264"},
         2,
         "--codec applies to a video output only"},
        {Out("t.mov").string(),
         {"--compression", "zip"},
         2,
         "--compression applies to still frames only; --codec and --quality choose a video's"},
    };
    for (const Case& c : cases) {
        const auto result = Render(clip, c.output, c.extra);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        // Compares the whole of err, so a second line or any text from a library fails the case
        // too.
        EXPECT_EQ(result.err, "afterglaze: " + c.message + "\n");
    }
    // Checked once after all the cases: none of them may leave even a partial file in the folder.
    EXPECT_EQ(CountEntries(out_), 0);
}

TEST_F(RealFfmpeg, NamesReachFfmpegAsGiven) {
    // Names a shell would split or run: only an argument vector keeps them whole.
    const auto clip = NtscClip();
    const auto odd = dir_ / "in clip; echo.mp4";
    std::filesystem::rename(clip, odd);
    // The output name holds spaces, a command substitution and what looks like an option; frames
    // 0-3 keep the render to four frames.
    const auto result = Render(odd, Out("trails $(x) -y.mov").string(), {"--frames", "0-3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Probe(Out("trails $(x) -y.mov"), "v:0").at("nb_frames"), "4");
    EXPECT_EQ(CountEntries(out_), 1);  // nothing but the finished video
}

}  // namespace
}  // namespace afterglaze::cli
