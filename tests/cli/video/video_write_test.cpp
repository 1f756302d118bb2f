// Video written through FFmpeg's libraries, checked by decoding the files with the ffmpeg and
// ffprobe programs: the colour description and sample aspect each codec and container carries,
// values that agree with ffmpeg's own encode, GIF palettes, audio carried by stream copy, the
// default over black where the output holds no alpha, and failures that leave nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "cli/frames/atomic_write.h"
#include "cli/frames/host_frame.h"
#include "cli/frames/image.h"
#include "cli/png/png_io.h"
#include "cli/video/video_sink.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"
#include "tests/cli/video/ffmpeg_programs.h"

namespace afterglaze::cli {
namespace {

using testing::RunTool;
using testing::ScratchDir;

using testing::ProbeStream;
using testing::RunFfmpegProgram;

// Makes both the input clips and ffmpeg's reference encodes; the output path is the last argument.
void MakeVideo(std::vector<std::string> args) {
    testing::RunFfmpeg(std::move(args));
}

// ffprobe's fields of the first stream of a kind ("v:0", "a:0").
std::map<std::string, std::string> Probe(const std::filesystem::path& file, const char* stream) {
    // Callers index the result with [], so a field ffprobe did not report reads as an empty string
    // and fails its comparison. That operator needs a map that is not const.
    return ProbeStream(file, stream,
                       "stream=codec_name,pix_fmt,color_space,color_range,color_primaries,"
                       "color_transfer,sample_aspect_ratio,r_frame_rate,nb_frames,duration,"
                       "start_time");
}

// Every frame as ffmpeg decodes it to 8-bit RGB, converting by the file's own tags, as a player
// does.
std::vector<uint8_t> DecodeRgb(const std::filesystem::path& file) {
    // Three bytes a pixel, with the frames one after another and nothing between them, in the same
    // layout that RgbOf builds.
    const std::string raw =
        RunFfmpegProgram("ffmpeg", {"-v", "error", "-nostdin", "-i", file.string(), "-f",
                                    "rawvideo", "-pix_fmt", "rgb24", "-"});
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// The mean difference of two equally long lists of samples.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    // The expectation above records a size mismatch but does not stop the function. The huge value
    // then fails the caller's limit, also when both lists are empty, where the division would give
    // no number.
    if (a.empty() || a.size() != b.size()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// Saturated bars over a vertical ramp, moving by frame: a wrong matrix or range moves every
// bar's colour by many levels. The bars are 8 pixels wide, so 4:2:0 chroma loses little.
Image Bars(int width, int height, int frame) {
    // Eight colours of 8 pixels make 64, so an image 64 wide shows each bar once.
    static const uint8_t kColours[][3] = {{235, 30, 30},   {30, 200, 40},  {40, 50, 220},
                                          {230, 220, 40},  {40, 210, 220}, {210, 50, 200},
                                          {200, 200, 200}, {60, 60, 60}};
    Image image(width, height, 8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each frame shifts the bars by one whole bar: x = 0 shows colour 0 in frame 0 and
            // colour 1 in frame 1. Frames in the wrong order therefore differ strongly.
            const uint8_t* colour = kColours[((x + 8 * frame) / 8) % 8];
            uint16_t* pixel = image.Pixel(x, y);
            // The ramp never reaches black. At height 48 the top row keeps 48/96 of the colour,
            // 235 becoming 117, and the last row 95/96, 235 becoming 232.
            for (int c = 0; c < 3; ++c) pixel[c] = uint16_t(colour[c] * (48 + y) / (48 + height));
            // Opaque, so compositing over black for a codec without alpha changes nothing.
            pixel[3] = 255;
        }
    }
    return image;
}

// Drops each fourth sample, the alpha, to match the layout of DecodeRgb. Meant for 8-bit images,
// since each sample is narrowed to a byte.
std::vector<uint8_t> RgbOf(const std::vector<Image>& frames) {
    std::vector<uint8_t> rgb;
    for (const Image& image : frames) {
        for (size_t i = 0; i < image.rgba.size(); ++i) {
            if (i % 4 != 3) rgb.push_back(uint8_t(image.rgba[i]));
        }
    }
    return rgb;
}

// The frames through the sink as a render writes them.
void WriteVideo(const std::filesystem::path& path, const VideoOutput& video,
                const std::vector<Image>& frames) {
    // The 8 is the depth of the frames handed over and must agree with the depth given to Reshape
    // below.
    auto sink = OpenVideoSink(path.string(), video, 8);
    HostFrame frame;
    for (size_t i = 0; i < frames.size(); ++i) {
        // One frame is reused for all the images: it is shaped to the image's size, filled through
        // its world and then written, in that order.
        frame.Reshape("frame", frames[i].width, frames[i].height, 8);
        CopyImageToWorld(frames[i], frame.world());
        sink->Write(int(i), frame, 0);
    }
    // Comes after the last Write and before any caller opens the file to probe or decode it.
    sink->Finish();
}

VideoOutput OutputFor(const std::filesystem::path& path, const std::string& codec,
                      VideoColour colour) {
    VideoOutput video;
    // The rate test below expects this back as "25/1".
    video.rate = {25, 1};
    // The container comes from the path's extension and the codec from its name, so the two must
    // fit together.
    video.encoding = ChooseVideoEncoding(path.string(), codec, std::nullopt, false);
    video.colour = colour;
    return video;
}

TEST(VideoSink, EachCodecAndContainerCarriesTheColourDescriptionItConvertedWith) {
    const ScratchDir dir;
    // The order is matrix, range, primaries, transfer, in the standard code numbers FFmpeg uses.
    // The expected tags in the table show the mapping: range 2 reads back as "pc" and 1 as "tv",
    // while matrix 6 is smpte170m and 9 is bt2020nc.
    const VideoColour bt601Full{6, 2, 6, 6};
    const VideoColour bt709{1, 1, 1, 1};
    const VideoColour bt2020{9, 1, 9, 14};
    // Differs from bt709 in the transfer alone: 13 reads back as iec61966-2-1, the sRGB curve.
    const VideoColour stills{1, 1, 1, 13};
    struct Case {
        std::string file, codec;
        VideoColour colour;
        // ffprobe's color_space, color_range, color_primaries, color_transfer
        std::vector<std::string> tags;
        double within;  // mean difference from the frames written, by the tags
    };
    // The limits follow the codec: 0 for the two that store RGB losslessly, up to 2 for the lossy
    // ones. The RGB rows expect "gbr" and "pc" whatever matrix and range went in.
    const Case cases[] = {
        {"a.mp4", "h264", bt601Full, {"smpte170m", "pc", "smpte170m", "smpte170m"}, 2},
        {"b.mkv", "h264", bt709, {"bt709", "tv", "bt709", "bt709"}, 2},
        {"c.mov", "h264", bt2020, {"bt2020nc", "tv", "bt2020", "bt2020-10"}, 2},
        // ProRes cannot say full range: it is converted to, and tagged, limited.
        {"d.mov", "prores4444", bt601Full, {"smpte170m", "tv", "smpte170m", "smpte170m"}, 1},
        {"e.mkv", "prores422hq", bt709, {"bt709", "tv", "bt709", "bt709"}, 2},
        {"f.webm", "vp9", bt601Full, {"smpte170m", "pc", "smpte170m", "smpte170m"}, 2},
        {"g.mp4", "vp9", bt709, {"bt709", "tv", "bt709", "bt709"}, 2},
        // RGB is stored as it is: the primaries and transfer still say what it is.
        {"h.mkv", "ffv1", stills, {"gbr", "pc", "bt709", "iec61966-2-1"}, 0},
        {"i.mov", "png", bt601Full, {"gbr", "pc", "smpte170m", "smpte170m"}, 0},
    };
    // 64x48 shows all eight bars, and both sides are even, as 4:2:0 chroma needs.
    std::vector<Image> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(Bars(64, 48, i));
    for (const Case& c : cases) {
        // Names the file and codec in a failure message, which would otherwise not tell the cases
        // apart.
        SCOPED_TRACE(c.file + " " + c.codec);
        const auto path = dir / c.file;
        WriteVideo(path, OutputFor(path, c.codec, c.colour), frames);
        auto video = Probe(path, "v:0");
        EXPECT_EQ(std::vector<std::string>({video["color_space"], video["color_range"],
                                            video["color_primaries"], video["color_transfer"]}),
                  c.tags);
        EXPECT_EQ(video["r_frame_rate"], "25/1");
        // DecodeRgb converts by the file's tags, so samples made with one matrix but tagged with
        // another miss the limit, even if the tags alone look right.
        EXPECT_LE(MeanDifference(DecodeRgb(path), RgbOf(frames)), c.within);
    }
}

TEST(VideoSink, TheSampleAspectIsCarried) {
    const ScratchDir dir;
    // 54 x 32/27 is a whole 64: Matroska keeps the aspect as a display width.
    const std::vector<Image> frames = {Bars(54, 48, 0), Bars(54, 48, 1)};
    // The first pair names its type, and the plain braces after it take that type.
    for (const auto& [file, codec] : {std::pair{"a.mp4", "h264"},
                                      {"b.mov", "prores4444"},
                                      {"c.mkv", "ffv1"},
                                      {"d.webm", "vp9"}}) {
        const auto path = dir / file;
        VideoOutput video = OutputFor(path, codec, {1, 1, 1, 1});
        // Describes how wide a pixel is shown; the stored frames stay 54 wide.
        video.sampleAspect = {32, 27};
        WriteVideo(path, video, frames);
        EXPECT_EQ(Probe(path, "v:0")["sample_aspect_ratio"], "32:27") << file;
    }
}

// A clip made by ffmpeg, read back as ffmpeg decodes it, written through the sink with the
// clip's colour description, against ffmpeg's own encode of the same clip with the same codec.
TEST(VideoSink, ARoundTripAgreesWithFfmpegsOwnEncodeWithinALevel) {
    const ScratchDir dir;
    struct Clip {
        std::string size;
        VideoColour colour;
        std::string matrix, primaries, transfer;  // as ffmpeg names them
    };
    // One HD clip with the BT.709 matrix and one SD clip with the BT.601 one. A sink that used a
    // single matrix for both would drift on one of them. Range 1 matches the out_range=tv used to
    // make the clips.
    const Clip clips[] = {{"1280x720", {1, 1, 1, 1}, "bt709", "bt709", "bt709"},
                          {"720x480", {6, 1, 6, 6}, "smpte170m", "smpte170m", "smpte170m"}};
    struct Codec {
        std::string file, codec;
        std::vector<std::string> ffmpegArgs;
    };
    // ffmpegArgs pick the same codec and profile for the reference encode, so what is left to
    // differ is mainly the colour conversion.
    const Codec codecs[] = {
        {"h264.mp4", "h264", {"-c:v", "libx264", "-profile:v", "high", "-crf", "18"}},
        {"prores.mov",
         "prores4444",
         {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"}},
    };
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.size);
        // The same file names serve both clips, so the second pass replaces the files of the
        // first.
        const auto input = dir / "in.mp4";
        // The scale filter sets the matrix and range of the samples, while the options after it
        // name matrix, primaries and transfer for the file; both must say the same or the clip
        // would be mislabelled. The blur softens the pattern's hard colour edges, which 4:2:0
        // would smear.
        MakeVideo({"-f",
                   "lavfi",
                   "-i",
                   "testsrc2=size=" + clip.size + ":rate=25",
                   "-frames:v",
                   "3",
                   "-vf",
                   "gblur=sigma=1.5,scale=out_color_matrix=" + clip.matrix + ":out_range=tv",
                   "-colorspace",
                   clip.matrix,
                   "-color_primaries",
                   clip.primaries,
                   "-color_trc",
                   clip.transfer,
                   "-c:v",
                   "libx264",
                   "-crf",
                   "10",
                   "-pix_fmt",
                   "yuv420p",
                   input.string()});
        // Going through yuv444p brings the chroma to full size first, and the conversion to RGB
        // follows as a step of its own.
        const std::string rgba =
            RunFfmpegProgram("ffmpeg", {"-v", "error", "-i", input.string(), "-vf",
                                        "format=yuv444p,format=rgba", "-f", "rawvideo", "-"});
        // stoi stops at the first character that is no digit, so "1280x720" gives 1280; the next
        // line reads 720 from behind the x.
        const int width = std::stoi(clip.size);
        const int height = std::stoi(clip.size.substr(clip.size.find('x') + 1));
        const size_t frameBytes = size_t(width) * height * 4;
        // The loop below steps by whole frames without checking for a short tail, so it would read
        // past the end if this did not hold. For 1280x720 the total is 3 * 3686400 bytes.
        ASSERT_EQ(rgba.size(), 3 * frameBytes);
        std::vector<Image> frames;
        for (size_t at = 0; at < rgba.size(); at += frameBytes) {
            Image image(width, height, 8);
            for (size_t i = 0; i < frameBytes; ++i) image.rgba[i] = uint8_t(rgba[at + i]);
            frames.push_back(image);
        }
        for (const Codec& codec : codecs) {
            SCOPED_TRACE(codec.codec);
            const auto ours = dir / ("ours-" + codec.file);
            const auto theirs = dir / ("theirs-" + codec.file);
            // The sink gets the decoded RGB frames, while ffmpeg below encodes straight from the
            // clip. Ours thus makes an extra trip through RGB, and the comparison measures what
            // that costs.
            WriteVideo(ours, OutputFor(ours, codec.codec, clip.colour), frames);
            std::vector<std::string> args = {"-i", input.string()};
            args.insert(args.end(), codec.ffmpegArgs.begin(), codec.ffmpegArgs.end());
            args.push_back(theirs.string());
            MakeVideo(args);
            EXPECT_EQ(Probe(ours, "v:0")["color_space"], clip.matrix);
            EXPECT_EQ(Probe(ours, "v:0")["color_primaries"], clip.primaries);
            // Both files are decoded by their own tags, so the limit of one level covers the
            // conversion and the tags together.
            EXPECT_LE(MeanDifference(DecodeRgb(ours), DecodeRgb(theirs)), 1.0);
        }
    }
}

class VideoWrite : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directory(out_); }

    // Accumulation 0 with "Blend - Classic" passes every frame through unchanged.
    testing::ToolResult PassThrough(const std::string& input, const std::string& output,
                                    std::vector<std::string> extra = {}) {
        // Runs without -q, unlike most renders here, because the first test reads the note on
        // alpha from err; tests that want quiet add -q themselves.
        std::vector<std::string> args = {"render",
                                         input,
                                         "-o",
                                         output,
                                         "--transfer",
                                         "blend-classic",
                                         "--accumulation",
                                         "0",
                                         "--module",
                                         testing::ModulePath().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args, dir_.path());
    }

    // PNG frames in.0.png, in.1.png, ... of the images.
    std::string WriteFrames(const std::vector<Image>& images) {
        // Numbers the files from 0 without gaps, so the pattern returned below finds them in
        // order.
        for (size_t i = 0; i < images.size(); ++i) {
            const auto path = dir_ / ("in." + std::to_string(i) + ".png");
            WriteFileAtomically(path,
                                [&](std::FILE* file) { WritePng(images[i], file, path.string()); });
        }
        return (dir_ / "in.%d.png").string();
    }

    // Declared before out_, whose initializer needs it.
    ScratchDir dir_;
    std::filesystem::path out_ = dir_ / "out";
};

TEST_F(VideoWrite, OutputsWithoutAlphaAreCompositedOverBlackWithOneNote) {
    // Opaque on the left, half transparent in the middle, clear on the right; one colour.
    Image image(48, 16, 8);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 48; ++x) {
            uint16_t* pixel = image.Pixel(x, y);
            // The colour stays the same under each alpha, so an output that merely dropped the
            // alpha would show 200, 100, 60 in the clear third too.
            pixel[0] = 200, pixel[1] = 100, pixel[2] = 60;
            pixel[3] = x < 16 ? 255 : x < 32 ? 128 : 0;
        }
    }
    const std::string input = WriteFrames({image, image});
    const std::string keep =
        ".mov (ProRes 4444), .webm (VP9) and .png, .tif, .exr, .dpx, .tga "
        "frames keep it\n";
    struct Case {
        std::string output, decoded;
        std::string codec;
        int within;
    };
    // In "t%%.mkv" the doubled percent sign stands for a single one, so the path names one video,
    // t%.mkv, not a numbered series; the note still shows the path as it was typed. The JPEG case
    // is a series, and its first frame is the one decoded. The last number is the error allowed
    // for each sample, larger for the coarser codecs.
    for (const Case& c :
         {Case{"t.mp4", "t.mp4", "H.264", 3}, Case{"t.avi", "t.avi", "MPEG-4 Visual", 6},
          Case{"t.gif", "t.gif", "GIF", 1}, Case{"t%%.mkv", "t%.mkv", "H.264", 3},
          Case{"f.%d.jpg", "f.0.jpg", "JPEG", 3}}) {
        SCOPED_TRACE(c.output);
        const auto output = (out_ / c.output).string();
        const auto result = PassThrough(input, output);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string note = "afterglaze: note: " + output + ": " + c.codec +
                                 " holds no alpha, so the frames are composited over black; " +
                                 keep;
        // The note must be the first thing in err; other output may follow it.
        EXPECT_EQ(result.err.substr(0, note.size()), note);
        // Searches behind the first note, so the word turning up again, for instance once a frame,
        // fails the test.
        EXPECT_EQ(result.err.find("note", note.size()), std::string::npos) << result.err;
        const std::vector<uint8_t> rgb = DecodeRgb(out_ / c.decoded);
        // At least one frame, not an exact count: the videos hold two, the JPEG one.
        ASSERT_GE(rgb.size(), size_t(48 * 16 * 3));
        // The middle of each third of the first frame, against the colour times its alpha.
        for (auto [x, alpha] : {std::pair{8, 255}, {24, 128}, {40, 0}}) {
            const uint8_t* pixel = &rgb[(8 * 48 + x) * 3];
            const int expected[] = {200 * alpha / 255, 100 * alpha / 255, 60 * alpha / 255};
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_NEAR(pixel[ch], expected[ch], c.within) << "x " << x << " channel " << ch;
            }
        }
    }
    // --no-alpha says so already: no note.
    const auto result = PassThrough(input, (out_ / "q.mp4").string(), {"--no-alpha"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("note"), std::string::npos) << result.err;
}

TEST_F(VideoWrite, WritingNeedsNoFfmpegProgram) {
    // PNG frames as input mean no video has to be read, so the run tests writing alone. The
    // ffprobe call at the end is made by the test, not by the tool.
    const std::string input = WriteFrames({Bars(32, 16, 0), Bars(32, 16, 1)});
    const auto output = out_ / "t.mov";
    const auto result = RunTool(
        {"render", input, "-o", output.string(), "--module", testing::ModulePath().string(), "-q"},
        dir_.path(), "/nonexistent");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Probe(output, "v:0")["nb_frames"], "2");
}

TEST_F(VideoWrite, AFlatColourComesBackFromAGifWithinALevel) {
    // A palette with fixed steps of 51 would turn 100, 50, 25 into 102, 51, 0, outside the limit
    // of one level, so the palette has to follow the picture.
    Image flat(40, 24, 8);
    for (size_t i = 0; i < flat.rgba.size(); i += 4) {
        flat.rgba[i] = 100, flat.rgba[i + 1] = 50, flat.rgba[i + 2] = 25, flat.rgba[i + 3] = 255;
    }
    const auto result =
        PassThrough(WriteFrames({flat, flat, flat}), (out_ / "t.gif").string(), {"-q"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The three frames are identical, yet each must be kept: merging repeats would change the
    // count.
    EXPECT_EQ(Probe(out_ / "t.gif", "v:0")["nb_frames"], "3");
    const std::vector<uint8_t> rgb = DecodeRgb(out_ / "t.gif");
    // 3 frames of 40 x 24 pixels with 3 bytes each, 8640 in all, so the loop below covers each
    // pixel of each frame and would catch dithering as well.
    ASSERT_EQ(rgb.size(), size_t(3 * 40 * 24 * 3));
    for (size_t i = 0; i < rgb.size(); i += 3) {
        ASSERT_NEAR(rgb[i], 100, 1) << i;
        ASSERT_NEAR(rgb[i + 1], 50, 1) << i;
        ASSERT_NEAR(rgb[i + 2], 25, 1) << i;
    }
    EXPECT_EQ(dir_.Files().size(), 4u);  // the frames and the GIF: nothing held is left
}

// The packets of the first audio stream, one "pts,md5" line each, as ffmpeg's framemd5 lists
// them.
std::vector<std::string> AudioPackets(const std::filesystem::path& file) {
    // Stream copy hashes the compressed packets themselves without decoding, so equal sums mean
    // the audio was not encoded again.
    const std::string out = RunFfmpegProgram(
        "ffmpeg",
        {"-v", "error", "-i", file.string(), "-map", "0:a:0", "-c", "copy", "-f", "framemd5", "-"});
    std::vector<std::string> packets;
    size_t start = 0;
    // Takes the lines that end in a newline; an unfinished last line would be ignored.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        // Header lines start with '#' and hold no packet.
        if (line.empty() || line[0] == '#') continue;
        size_t field = 0;
        // Five commas come before the checksum. Only that field is kept, because the times in
        // front of it change when a part of the clip is cut out.
        for (int comma = 0; comma < 5; ++comma) field = line.find(',', field) + 1;
        // Without a further comma find returns npos, and substr then simply runs to the end of the
        // line. Spaces before the sum stay in, alike in both lists.
        packets.push_back(line.substr(field, line.find(',', field) - field));  // its md5
    }
    return packets;
}

TEST_F(VideoWrite, TheAudioOfTheRenderedFramesIsCarriedAsItIs) {
    const auto clip = dir_ / "clip.mp4";
    MakeVideo({"-f", "lavfi", "-i", "testsrc=size=32x18:rate=25", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "libx264", "-pix_fmt",
               "yuv420p", "-c:a", "aac", "-shortest", clip.string()});
    const std::vector<std::string> input = AudioPackets(clip);
    for (const char* file : {"t.mov", "t.mkv", "t.mp4"}) {
        SCOPED_TRACE(file);
        const auto output = out_ / file;
        const auto result =
            PassThrough(clip.string(), output.string(), {"--frames", "10-34", "--no-alpha", "-q"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        auto audio = Probe(output, "a:0");
        EXPECT_EQ(audio["codec_name"], "aac");
        // A second's audio from 0.4 s: packets of 1024 samples at 48 kHz, whole ones.
        const std::vector<std::string> carried = AudioPackets(output);
        // One second holds 48000 / 1024 = 46.9 packets, and the bounds leave room for whole
        // packets at both ends. The lower bound matters to the search below as well, since an
        // empty list would be found at once.
        ASSERT_GE(carried.size(), 46u);
        ASSERT_LE(carried.size(), 49u);
        // Finds the carried packets as one unbroken run, so a packet lost, repeated or out of
        // order makes the search fail.
        const auto at = std::search(input.begin(), input.end(), carried.begin(), carried.end());
        ASSERT_NE(at, input.end()) << "not the input's packets in order";
        // The run's place in the input, turned into seconds. A packet lasts about 0.021 s, so the
        // tolerance is roughly two packets.
        EXPECT_NEAR(double(at - input.begin()) * 1024 / 48000, 0.4, 0.045);
    }
}

TEST_F(VideoWrite, AnOutputTheEncoderRefusesSaysWhyAndLeavesWhatWasThere) {
    // MPEG-4 Visual, .avi's codec, holds no frame wider than 8191.
    Image wide(8200, 2, 8);
    std::fill(wide.rgba.begin(), wide.rgba.end(), 255);
    const auto output = out_ / "t.avi";
    // Puts a file where the output will go, to show that a failed render does not touch it.
    testing::WriteBytes(output, {'o', 'l', 'd'});
    const auto result = PassThrough(WriteFrames({wide}), output.string(), {"-q"});
    EXPECT_EQ(result.exitCode, 1);
    // The whole message is compared: the output, the codec, FFmpeg's error and the encoder's own
    // reason must come in one line.
    EXPECT_EQ(result.err, "afterglaze: " + output.string() +
                              ": MPEG-4 Visual cannot be set up: Invalid argument (mpeg4: "
                              "dimensions too large for MPEG-4)\n");
    EXPECT_EQ(testing::ReadBytes(output), std::vector<uint8_t>({'o', 'l', 'd'}));
    // The old file is the one entry left, so no temporary file stays beside it after the failure.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_), {}), 1);
}

}  // namespace
}  // namespace afterglaze::cli
