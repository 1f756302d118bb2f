// Video through ffmpeg, with stand-ins for ffmpeg and ffprobe that record their arguments and
// pass raw frames through, so that the pipes, the argument vectors and the final rename are
// tested on machines without ffmpeg.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/cli_test_support.h"
#include "tests/cli_tool_runner.h"

namespace afterglaze::cli {
namespace {

using testing::RunTool;
using testing::ScratchDir;

constexpr int kWidth = 4;
constexpr int kHeight = 3;
constexpr int kFrames = 3;

class VideoThroughFfmpeg : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(bin_);
        std::filesystem::create_directory(dir_ / "out");
        // ffmpeg: records its arguments; as an encoder ("-i -") copies stdin to its output
        // file, as a decoder writes the prepared raw frames.
        WriteScript("ffmpeg", "printf '%s\\n' \"$@\" >> '" + log_.string() +
                                  "'\n"
                                  "prev=''\nencode=''\n"
                                  "for a in \"$@\"; do\n"
                                  "  if [ \"$prev\" = -i ] && [ \"$a\" = - ]; then encode=1; fi\n"
                                  "  prev=\"$a\"; last=\"$a\"\n"
                                  "done\n"
                                  "if [ -n \"$encode\" ]; then cat > \"${last#file:}\"; exit " +
                                  std::to_string(encoderExit_) +
                                  "; fi\n"
                                  "exec cat '" +
                                  raw_.string() + "'\n");
        WriteScript("ffprobe",
                    "printf 'width=4\\nheight=3\\nr_frame_rate=30000/1001\\n"
                    "nb_read_packets=3\\n'\n");
        std::vector<uint8_t> raw;
        for (int i = 0; i < kWidth * kHeight * 4 * kFrames; ++i) raw.push_back(uint8_t(i * 7));
        testing::WriteBytes(raw_, raw);
    }

    void WriteScript(const std::string& name, const std::string& body) {
        const auto path = bin_ / name;
        // The unnamed stream closes at the end of this statement. That matters because Linux
        // refuses to run a file that is still open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
    }

    testing::ToolResult Render(const std::string& input, const std::string& output) {
        return RunTool({"render", input, "-o", output, "--transfer", "blend-classic",
                        "--accumulation", "0", "--module", testing::ModulePath().string(), "-q"},
                       dir_.path(), bin_.string() + ":/usr/bin:/bin");
    }

    std::string Log() {
        const auto bytes = testing::ReadBytes(log_);
        return std::string(bytes.begin(), bytes.end());
    }

    ScratchDir dir_;
    std::filesystem::path bin_ = dir_ / "bin";
    std::filesystem::path log_ = dir_ / "ffmpeg.log";
    std::filesystem::path raw_ = dir_ / "frames.rgba";
    int encoderExit_ = 0;
};

TEST_F(VideoThroughFfmpeg, FramesPassThroughPipesAndNamesReachFfmpegAsGiven) {
    // Names a shell would split or run: only an argument vector keeps them whole.
    const auto input = dir_ / "in clip; echo.mp4";
    const auto output = dir_ / "out" / "trails $(x).mov";
    testing::WriteBytes(input, {0});
    const auto result = Render(input.string(), output.string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Accumulation 0 with Blend - Classic passes every frame through unchanged.
    EXPECT_EQ(testing::ReadBytes(output), testing::ReadBytes(raw_));
    const std::string log = Log();
    EXPECT_NE(log.find("\nfile:" + input.string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("rawvideo\n-pix_fmt\nrgba\n-s\n4x3\n-r\n29.97\n-i\n-\n"), std::string::npos)
        << log;
    // Nothing but the finished video is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "out"), {}), 1);
}

TEST_F(VideoThroughFfmpeg, AFailedEncodeLeavesNothing) {
    encoderExit_ = 1;
    SetUp();
    const auto input = dir_ / "in.mp4";
    testing::WriteBytes(input, {0});
    const auto output = dir_ / "out" / "trails.mp4";
    const auto result = Render(input.string(), output.string());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "afterglaze: " + output.string() + ": ffmpeg could not write the video\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "out"), {}), 0);
}

TEST_F(VideoThroughFfmpeg, AShortVideoIsAnErrorNamingTheFrame) {
    testing::WriteBytes(raw_, std::vector<uint8_t>(kWidth * kHeight * 4 * 2));
    const auto input = dir_ / "in.mp4";
    testing::WriteBytes(input, {0});
    const auto result = Render(input.string(), (dir_ / "out" / "f.%04d.png").string());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "afterglaze: " + input.string() + ": the video ended at frame 2 of 3\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "out"), {}), 0);
}

}  // namespace
}  // namespace afterglaze::cli
