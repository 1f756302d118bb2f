// afterglaze render --chunk end to end: only the chunk's frames are written, at the times and
// Accumulation values the whole shot gives them, and every mistake is refused before anything
// is read or written.
#include <gtest/gtest.h>

#include <random>

#include "cli/frames/atomic_write.h"
#include "cli/png/png_io.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"

namespace afterglaze::cli {
namespace {

using testing::RunTool;
using testing::ScratchDir;

constexpr int kShot = 30;  // frames 1 to 30

// The stem brings its own dot and the number is not padded, to match the %d patterns: "t." and 21
// give t.21.png.
std::filesystem::path Name(const std::filesystem::path& dir, const char* stem, int number) {
    return dir / (stem + std::to_string(number) + ".png");
}

// Random opaque and transparent pixels, so that every trail differs from every frame.
std::vector<Image> WriteShot(const ScratchDir& dir) {
    std::filesystem::create_directories(dir / "in");
    // A fixed seed, so repeated runs draw the same pixels.
    std::mt19937 random(21);
    std::uniform_int_distribution<int> sample(0, 255);
    std::vector<Image> frames;
    for (int number = 1; number <= kShot; ++number) {
        Image image(6, 4, 8);
        for (auto& value : image.rgba) value = uint16_t(sample(random));
        // Gives each frame at least one fully transparent pixel, whatever alpha values were drawn.
        image.Pixel(0, 0)[3] = 0;
        const auto path = Name(dir / "in", "f.", number);
        WriteFileAtomically(path, [&](std::FILE* file) { WritePng(image, file, path.string()); });
        frames.push_back(image);
    }
    return frames;
}

// extra follows the arguments the tests share. The input is the whole 30-frame shot, and output is
// a pattern inside the scratch folder.
testing::ToolResult Render(const ScratchDir& dir, const std::string& output,
                           std::vector<std::string> extra) {
    std::vector<std::string> args = {"render",   (dir / "in/f.%d.png").string(),
                                     "-o",       (dir / output).string(),
                                     "--module", testing::ModulePath().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTool(args, dir.path());
}

// Both images must have the same size, as a's sample count also bounds the reads from b. Alpha
// counts like the colours.
int LargestDifference(const Image& a, const Image& b) {
    int largest = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    }
    return largest;
}

TEST(RenderChunk, WritesOnlyItsFramesAndAgreesWithTheWholeShot) {
    ScratchDir dir;
    WriteShot(dir);
    std::filesystem::create_directories(dir / "whole");
    std::filesystem::create_directories(dir / "chunk");
    const std::vector<std::string> look = {"--transfer", "blend-classic", "--accumulation", "40"};
    ASSERT_EQ(Render(dir, "whole/t.%d.png", look).exitCode, 0);
    // A frame of the pre-roll already in the output folder is left as it is.
    testing::WriteBytes(dir / "chunk/t.18.png", {'o', 'l', 'd'});
    std::vector<std::string> args = look;
    // The trail keeps 40 % per frame. Frame 15, six before 21, can still weigh 0.4 ^ 6 * 255,
    // about 1.04 code values; frame 14 weighs about 0.42 and is left out. So frames 15 to 20 are
    // rendered but not written, among them 18, whose file is already there.
    args.insert(args.end(), {"--chunk", "21-30"});
    const auto result = Render(dir, "chunk/t.%d.png", args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 0.4 ^ 7 is the first power below half a code value at 8 bits.
    EXPECT_NE(result.err.find("chunk 21-30: pre-roll of 6 frames from frame 15\n"),
              std::string::npos)
        << result.err;
    std::vector<std::string> expected = {"chunk/t.18.png"};
    for (int number = 21; number <= 30; ++number) {
        expected.push_back("chunk/t." + std::to_string(number) + ".png");
    }
    std::vector<std::string> files;
    for (const std::string& file : dir.Files()) {
        // The scratch folder also holds the input and the whole render.
        if (file.starts_with("chunk/")) files.push_back(file);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    EXPECT_EQ(testing::ReadBytes(dir / "chunk/t.18.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    for (int number = 21; number <= 30; ++number) {
        // Not exact: frames before the pre-roll are missing from the trail, which can move a
        // rounded value by one.
        EXPECT_LE(LargestDifference(ReadPng(Name(dir / "whole", "t.", number)),
                                    ReadPng(Name(dir / "chunk", "t.", number))),
                  1)
            << number;
    }
}

// Blend at 0 % passes each frame through: the keyframes "0=100,10=0" give 0 % from the shot's
// tenth frame after its first (frame 11) on. --frames 11-20 counts from frame 11 instead, and
// holds the trail at 100 % there.
TEST(RenderChunk, CountsTimeAndKeyframesFromTheShotsFirstFrameAndFramesFromItsOwn) {
    ScratchDir dir;
    const std::vector<Image> shot = WriteShot(dir);
    const std::vector<std::string> look = {"--transfer", "blend", "--accumulation", "0=100,10=0",
                                           "-q"};
    std::vector<std::string> chunk = look;
    // Without a pre-roll, frame 11 starts on an empty trail, but at 0 % the trail adds nothing, so
    // the output must equal the input exactly. A curve counted from frame 11 would begin at 100 %
    // and fail.
    chunk.insert(chunk.end(), {"--chunk", "11-20", "--preroll", "0"});
    ASSERT_EQ(Render(dir, "c.%d.png", chunk).exitCode, 0);
    std::vector<std::string> frames = look;
    frames.insert(frames.end(), {"--frames", "11-20"});
    ASSERT_EQ(Render(dir, "f.%d.png", frames).exitCode, 0);
    for (int number = 11; number <= 20; ++number) {
        EXPECT_EQ(ReadPng(Name(dir.path(), "c.", number)), shot[number - 1]) << number;
    }
    // Here key 0 falls on frame 11, so that frame must not come out unchanged: the two options
    // count differently.
    EXPECT_NE(ReadPng(Name(dir.path(), "f.", 11)), shot[10]);
}

// Only frames 1 to 3 come before the chunk, so a request for 100 and the automatic count both end
// at 3. The accumulation then has its full history, so the frames must be equal, with no tolerance
// of one.
TEST(RenderChunk, PrerollStopsAtTheShotsFirstFrameWhichGivesTheWholeShotsFrames) {
    ScratchDir dir;
    WriteShot(dir);
    const std::vector<std::string> look = {"--transfer", "screen", "--accumulation", "75"};
    ASSERT_EQ(Render(dir, "w.%d.png", look).exitCode, 0);
    for (const char* preroll : {"100", "auto"}) {
        std::vector<std::string> args = look;
        args.insert(args.end(), {"--chunk", "4-6", "--preroll", preroll});
        const auto result = Render(dir, "c.%d.png", args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find("chunk 4-6: pre-roll of 3 frames from frame 1, the shot's first"),
                  std::string::npos)
            << result.err;
        for (int number = 4; number <= 6; ++number) {
            EXPECT_EQ(ReadPng(Name(dir.path(), "c.", number)),
                      ReadPng(Name(dir.path(), "w.", number)))
                << preroll << " " << number;
        }
    }
}

// message leaves out the "afterglaze: " in front and the line end, which the test adds.
struct ChunkMistake {
    std::vector<std::string> args;  // after the input and output
    std::string input;              // default: the shot
    std::string message;
};

TEST(RenderChunk, MistakesAreOneLineAndWriteNothing) {
    ScratchDir dir;
    WriteShot(dir);
    const std::string shot = (dir / "in/f.%d.png").string();
    const std::string single = (dir / "in/f.1.png").string();
    // In order: a range past the last frame, one before the first, a single still as input, two
    // options that exclude each other, and a pre-roll without a chunk.
    const ChunkMistake mistakes[] = {
        {{"--chunk", "25-40"}, shot, "--chunk 25-40: " + shot + " has frames 1-30"},
        {{"--chunk", "0-10"}, shot, "--chunk 0-10: " + shot + " has frames 1-30"},
        {{"--chunk", "1-1"}, single, "--chunk needs a frame sequence or a video as input"},
        {{"--chunk", "1-10", "--frames", "1-10"},
         shot,
         "--chunk and --frames cannot go together: --chunk renders a part of the whole shot, "
         "--frames a shot of its own"},
        {{"--preroll", "5"}, shot, "--preroll needs --chunk"},
    };
    // Made beforehand, so that a missing folder cannot cause the failure, and its being empty
    // afterwards shows that nothing was written.
    std::filesystem::create_directories(dir / "out");
    for (const ChunkMistake& mistake : mistakes) {
        // Built here because Render has a fixed input, while each mistake names its own.
        std::vector<std::string> args = {"render",   mistake.input,
                                         "-o",       (dir / "out/t.%d.png").string(),
                                         "--module", testing::ModulePath().string()};
        args.insert(args.end(), mistake.args.begin(), mistake.args.end());
        const auto result = RunTool(args, dir.path());
        EXPECT_EQ(result.exitCode, 2) << mistake.message;
        // Compares all of stderr, so a second line or a pre-roll note would fail too.
        EXPECT_EQ(result.err, "afterglaze: " + mistake.message + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir / "out")) << mistake.message;
    }
}

}  // namespace
}  // namespace afterglaze::cli
