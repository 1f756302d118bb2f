// Video through the whole tool at Accumulation 0, read and written: what comes out agrees with
// ffmpeg's own re-encode of the same clip with the same codec, carries the colour description
// the input had (or the one players assume for it), and shows as the input showed: upright,
// with its sample aspect.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"
#include "tests/cli/video/ffmpeg_programs.h"

namespace afterglaze::cli {
namespace {

using testing::RunTool;
using testing::ScratchDir;

using testing::RunFfmpeg;

// ffprobe's fields of the video stream and of its side data (rotation).
std::map<std::string, std::string> Probe(const std::filesystem::path& file) {
    return testing::ProbeStream(
        file, "v:0",
        "stream=width,height,color_space,color_range,color_primaries,color_transfer,"
        "sample_aspect_ratio:stream_side_data=rotation:stream_tags=rotate");
}

// Every frame as ffmpeg decodes it to 8-bit RGB by a matrix and range (which RGB files need
// not), interpolating chroma and rounding exactly, so that the decoding adds no error of its own.
std::string DecodeRgb(const std::filesystem::path& file, const std::string& matrix,
                      const std::string& range, const std::string& after = "") {
    const std::string scale = "scale=in_color_matrix=" + matrix + ":in_range=" + range +
                              ":flags=bicubic+accurate_rnd+full_chroma_int,format=rgb24" + after;
    return testing::RunFfmpegProgram("ffmpeg", {"-v", "error", "-nostdin", "-i", file.string(),
                                                "-vf", scale, "-f", "rawvideo", "-"});
}

double MeanDifference(const std::string& a, const std::string& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.empty() || a.size() != b.size()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size());
}

class VideoRoundTrip : public ::testing::Test {
  protected:
    // Accumulation 0 with "Blend - Classic" passes every frame through unchanged.
    testing::ToolResult PassThrough(const std::filesystem::path& input,
                                    const std::filesystem::path& output,
                                    const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"render",
                                         input.string(),
                                         "-o",
                                         output.string(),
                                         "--transfer",
                                         "blend-classic",
                                         "--accumulation",
                                         "0",
                                         "--module",
                                         testing::ModulePath().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args, dir_.path());
    }

    ScratchDir dir_;
};

TEST_F(VideoRoundTrip, AgreesWithFfmpegsOwnReEncodeAndKeepsTheColourDescription) {
    struct Clip {
        std::string name, size;
        std::vector<std::string> encode;  // ffmpeg's options after the test pattern
        // The matrix, range, primaries and transfer the outputs must say, as ffprobe names them.
        std::string matrix, range, primaries, transfer;
    };
    // A soft pattern, so that 4:2:0 chroma loses little, with saturated colours that a wrong
    // matrix or range moves by many levels.
    auto pattern = [](const std::string& size, const std::string& scale) {
        return std::vector<std::string>{
            "-f",        "lavfi",   "-i",   "testsrc2=size=" + size + ":rate=25",
            "-frames:v", "3",       "-vf",  "gblur=sigma=1.5,scale=" + scale,
            "-c:v",      "libx264", "-crf", "10",
            "-pix_fmt",  "yuv420p"};
    };
    auto tagged = [](const std::string& matrix, const std::string& range,
                     const std::string& primaries, const std::string& transfer) {
        return std::vector<std::string>{"-colorspace",      matrix,    "-color_range", range,
                                        "-color_primaries", primaries, "-color_trc",   transfer};
    };
    auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Clip clips[] = {
        {"hd709.mp4", "1280x720",
         joined(pattern("1280x720", "out_color_matrix=bt709:out_range=tv"),
                tagged("bt709", "tv", "bt709", "bt709")),
         "bt709", "tv", "bt709", "bt709"},
        // Untagged HD is BT.709, as players take it.
        {"untagged.mp4", "1280x720", pattern("1280x720", "out_color_matrix=bt709:out_range=tv"),
         "bt709", "tv", "bt709", "bt709"},
        {"sd601.mp4", "720x480",
         joined(pattern("720x480", "out_color_matrix=smpte170m:out_range=tv"),
                tagged("smpte170m", "tv", "smpte170m", "smpte170m")),
         "smpte170m", "tv", "smpte170m", "smpte170m"},
        {"full.mp4", "1280x720",
         joined(pattern("1280x720", "out_color_matrix=bt709:out_range=pc"),
                tagged("bt709", "pc", "bt709", "bt709")),
         "bt709", "pc", "bt709", "bt709"},
    };
    struct Codec {
        std::string name;                 // of the output, with its extension
        std::vector<std::string> tool;    // the tool's options
        std::vector<std::string> ffmpeg;  // ffmpeg's own encode with the tool's settings
        bool fullRange;                   // whether the codec can say full range
        bool rgb;                         // whether it stores RGB as it is
    };
    const std::vector<std::string> prores = {"-c:v",    "prores_ks", "-profile:v", "4444",
                                             "-vendor", "apl0",      "-pix_fmt",   "yuva444p10le"};
    const Codec codecs[] = {
        {"h264.mp4",
         {"--codec", "h264"},
         {"-c:v", "libx264", "-profile:v", "high", "-crf", "18"},
         true,
         false},
        {"prores.mov", {"--codec", "prores4444"}, prores, false, false},
        {"prores16.mov", {"--codec", "prores4444", "--depth", "16"}, prores, false, false},
        {"ffv1.mkv", {"--codec", "ffv1"}, {"-c:v", "ffv1", "-level", "3"}, true, true},
    };
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.name);
        const auto input = dir_ / clip.name;
        std::vector<std::string> make = clip.encode;
        make.push_back(input.string());
        RunFfmpeg(make);
        for (const Codec& codec : codecs) {
            SCOPED_TRACE(codec.name);
            const auto ours = dir_ / ("ours-" + clip.name + "-" + codec.name);
            const auto result = PassThrough(input, ours, codec.tool);
            ASSERT_EQ(result.exitCode, 0) << result.err;

            auto tags = Probe(ours);
            const bool full = clip.range == "pc" && codec.fullRange;
            EXPECT_EQ(tags["color_space"], codec.rgb ? "gbr" : clip.matrix);
            EXPECT_EQ(tags["color_range"], codec.rgb || full ? "pc" : "tv");
            EXPECT_EQ(tags["color_primaries"], clip.primaries);
            EXPECT_EQ(tags["color_transfer"], clip.transfer);

            // ffmpeg's own encode keeps the input's samples, brought to limited range where the
            // codec cannot say full range.
            const auto theirs = dir_ / ("theirs-" + clip.name + "-" + codec.name);
            std::vector<std::string> encode = {"-i", input.string()};
            if (clip.range == "pc" && !full && !codec.rgb) {
                encode = joined(encode, {"-vf", "scale=in_range=pc:out_range=tv"});
            }
            encode = joined(encode, codec.ffmpeg);
            encode.push_back(theirs.string());
            RunFfmpeg(encode);
            // Ours as its tags say (checked above); ffmpeg's by the range it chose, as it makes
            // full-range H.264 limited for a codec that takes no JPEG-range format.
            std::string range = Probe(theirs)["color_range"];
            if (range != "pc") range = "tv";
            EXPECT_LE(MeanDifference(DecodeRgb(ours, clip.matrix, tags["color_range"]),
                                     DecodeRgb(theirs, clip.matrix, range)),
                      1.0);
        }
    }
}

TEST_F(VideoRoundTrip, AVideoOutputIsUprightWithTheInputsSampleAspect) {
    const auto plain = dir_ / "plain.mp4";
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25", "-frames:v", "2", "-vf",
               "gblur=sigma=1.5", "-c:v", "libx264", "-crf", "10", "-pix_fmt", "yuv420p",
               plain.string()});
    const auto turned = dir_ / "turned.mp4";
    RunFfmpeg({"-i", plain.string(), "-c", "copy", "-metadata:s:v", "rotate=90", turned.string()});
    const auto wide = dir_ / "dvd.mp4";
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=25", "-frames:v", "2", "-vf",
               "setsar=32/27", "-c:v", "libx264", "-pix_fmt", "yuv420p", wide.string()});
    ASSERT_NE(Probe(turned)["rotation"], "");  // the case shows what it guards against

    for (const std::string extension : {".mp4", ".mov"}) {
        SCOPED_TRACE(extension);
        const auto up = dir_ / ("up" + extension);
        auto result = PassThrough(turned, up);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        auto tags = Probe(up);
        EXPECT_EQ(tags["width"], "36");
        EXPECT_EQ(tags["height"], "64");
        EXPECT_EQ(tags.count("rotation"), 0u);
        EXPECT_EQ(tags.count("rotate"), 0u);
        // As a player shows both: the input turned, the output as it is; not turned the other
        // way.
        const std::string shown = DecodeRgb(turned, "smpte170m", "tv");
        const std::string got = DecodeRgb(up, "smpte170m", "tv");
        EXPECT_LE(MeanDifference(got, shown), 3.0);
        EXPECT_GT(MeanDifference(got, DecodeRgb(turned, "smpte170m", "tv", ",hflip,vflip")), 10.0);

        const auto anamorphic = dir_ / ("wide" + extension);
        result = PassThrough(wide, anamorphic);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(Probe(anamorphic)["sample_aspect_ratio"], "32:27");
    }
}

}  // namespace
}  // namespace afterglaze::cli
