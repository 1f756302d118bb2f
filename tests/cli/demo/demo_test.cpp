// afterglaze demo and info end to end, through the loaded module.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/choice_names.h"
#include "cli/demo/contact_sheet.h"
#include "cli/demo/demo_stills.h"
#include "cli/png/png_io.h"
#include "host/parameters.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"

namespace afterglaze::cli {
namespace {

// The Transfer choices the effect declares, which the demo takes from the module it loads.
std::vector<Choice> TransferChoices() {
    // Separators and disabled items stay in this list, because OfferedChoices numbers the choices
    // by their position among all items.
    std::vector<std::string> items;
    std::string_view text = kTransferChoices;
    // Each pass takes the text before the first bar, then drops it together with the bar. For
    // "a|b|c" the loop adds a and b and leaves c.
    for (size_t bar; (bar = text.find('|')) != std::string_view::npos;
         text.remove_prefix(bar + 1)) {
        items.emplace_back(text.substr(0, bar));
    }
    // The last item has no bar after it, so the loop never adds it.
    items.emplace_back(text);
    return OfferedChoices(items);
}

using testing::RunTool;
using testing::ScratchDir;

constexpr int kWidth = 40;
constexpr int kHeight = 24;
// The tests below rely on this length; one of them opens frame.0006.png by name and has to change
// with it.
constexpr int kLength = 6;

// Runs the tool once for the whole suite, since each test only looks at the files and output of
// that one run. A test that changed the output directory would affect the others, whatever order
// they run in.
class Demo : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Created before the tool runs, because the output path lies inside it.
        dir_ = new ScratchDir;
        // The outcome is stored and not checked here. If the run fails, SucceedsAndSaysWhereToLook
        // shows the exit code and the error text.
        result_ = new testing::ToolResult(RunTool(
            {"demo", "-o", (*dir_ / "demo").string(), "--size",
             std::to_string(kWidth) + "x" + std::to_string(kHeight), "--length",
             std::to_string(kLength), "--module", testing::ModulePath().string(), "--quiet"},
            dir_->path()));
    }
    static void TearDownTestSuite() {
        delete result_;
        delete dir_;
    }

    static std::filesystem::path Out(const std::string& name) { return *dir_ / "demo" / name; }

    // Owned by the suite: set in SetUpTestSuite and deleted in TearDownTestSuite. They are static
    // because GoogleTest makes a new fixture object for each test.
    static ScratchDir* dir_;
    static testing::ToolResult* result_;
};

ScratchDir* Demo::dir_ = nullptr;
testing::ToolResult* Demo::result_ = nullptr;

TEST_F(Demo, SucceedsAndSaysWhereToLook) {
    EXPECT_EQ(result_->exitCode, 0) << result_->err;
    // --quiet leaves the error stream empty, while the path of the page still goes to standard
    // output.
    EXPECT_EQ(result_->err, "");
    EXPECT_NE(result_->out.find(Out("index.html").string()), std::string::npos) << result_->out;
}

TEST_F(Demo, WritesEveryFrameOfEveryOfferedChoiceAtBothDepths) {
    const auto choices = TransferChoices();
    for (const char* depth : {"8bit", "16bit"}) {
        for (const Choice& choice : choices) {
            for (int frame = 1; frame <= kLength; ++frame) {
                char name[32];
                std::snprintf(name, sizeof name, "/frame.%04d.png", frame);
                // The name already begins with a slash, so this gives paths such as
                // 8bit/blend/frame.0001.png.
                const auto path = Out(std::string(depth) + "/" + ChoiceKey(choice.name) + name);
                ASSERT_TRUE(std::filesystem::exists(path)) << path;
            }
        }
        // The loops above show only that the files exist. Reading one back per depth confirms that
        // the 8bit and 16bit folders hold images of that depth.
        const Image last = ReadPng(Out(std::string(depth) + "/blend/frame.0006.png"));
        EXPECT_EQ(last.depth, std::string(depth) == "8bit" ? 8 : 16);
        EXPECT_EQ(last.width, kWidth);
    }
}

TEST_F(Demo, ContactSheetHasARowPerChoiceAndNoTwoRowsAlike) {
    const int rows = int(TransferChoices().size()) + 1;  // and the source
    const int columns = 5;
    for (const char* name : {"contact-sheet.png", "contact-sheet-16bit.png"}) {
        const Image sheet = ReadPng(Out(name));
        // Works the layout out again to get the expected size and tile positions. The last
        // argument is the length of this label, 25 characters.
        const SheetLayout layout(kWidth, kHeight, columns, rows,
                                 int(std::string("COMPOSITE UNDER - CLASSIC").size()));
        // Asserted before any pixel is read, because on a sheet of another size the tile positions
        // could lie outside the image.
        ASSERT_EQ(sheet.width, layout.width) << name;
        ASSERT_EQ(sheet.height, layout.height) << name;
        // Every row's tiles, side by side.
        std::vector<std::vector<uint16_t>> tiles(rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                for (int y = 0; y < layout.tileHeight; ++y) {
                    const uint16_t* p = sheet.Pixel(layout.TileX(c), layout.TileY(r) + y);
                    // A pixel is four channel values, so one line of a tile is 4 * tileWidth of
                    // them. Only tile pixels are collected, so a difference elsewhere on the sheet
                    // cannot make two rows count as unlike.
                    tiles[r].insert(tiles[r].end(), p, p + 4 * layout.tileWidth);
                }
            }
        }
        for (int a = 0; a < rows; ++a) {
            // Starting at a + 1 compares each pair once and never a row with itself. The source
            // row takes part, so a choice that left the frames unchanged would be noticed.
            for (int b = a + 1; b < rows; ++b) {
                EXPECT_NE(tiles[a], tiles[b]) << name << ": rows " << a << " and " << b;
            }
        }
    }
}

TEST_F(Demo, WritesAStillOfEveryRowOverACheckerboard) {
    std::vector<std::string> keys = {"source"};
    for (const Choice& choice : TransferChoices()) keys.push_back(ChoiceKey(choice.name));
    char frameName[32];
    // Asks StillFrame for the number, so the frame read here follows the demo's own choice when
    // kLength changes.
    std::snprintf(frameName, sizeof frameName, "/frame.%04d.png", StillFrame(kLength));
    for (const std::string& key : keys) {
        const Image still = ReadPng(Out("stills/" + key + ".png"));
        ASSERT_EQ(still.width, kWidth) << key;
        ASSERT_EQ(still.height, kHeight) << key;
        // Builds the still again from the saved 8-bit frame and compares whole images. This checks
        // which frame was used; the compositing itself is checked by the DemoStill test.
        EXPECT_EQ(still, OverCheckerboard(ReadPng(Out("8bit/" + key + frameName)))) << key;
    }
}

TEST(DemoStill, ShowsTheCheckerboardThroughTransparentPartsOnly) {
    EXPECT_EQ(StillFrame(48), 36);  // three quarters through the clip
    // Three quarters of a single frame is less than 1, but frames are numbered from 1.
    EXPECT_EQ(StillFrame(1), 1);
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const int max = MaxChannel(depth);
        // Transparent in the first two squares, opaque red at the end of the second, half
        // covered at the start of the third.
        Image frame(13, 1, depth);
        for (int x = 0; x < 13; ++x) {
            uint16_t* p = frame.Pixel(x, 0);
            // Red stays at full value while alpha is about half, so the colour is not multiplied
            // by alpha. With a maximum of 255, alpha is 255 / 2 + 1 = 128.
            if (x == 12) p[0] = uint16_t(max), p[3] = uint16_t(max / 2 + 1);
        }
        // Pixel 11 is the last of the second square, which spans 6 to 11. Pixels 0 to 10 are never
        // written and count as transparent, so the test relies on a new Image starting out
        // cleared.
        frame.Pixel(11, 0)[0] = uint16_t(max);
        frame.Pixel(11, 0)[3] = uint16_t(max);
        const Image still = OverCheckerboard(frame);
        for (int x = 0; x < 13; ++x) EXPECT_EQ(still.Pixel(x, 0)[3], max) << x;
        const uint16_t light = still.Pixel(0, 0)[1];
        const uint16_t dark = still.Pixel(6, 0)[1];
        EXPECT_GT(light, dark);                  // two greys alternate
        // Pixel 5 still has the light grey and pixel 6 the dark one, which puts the edge exactly
        // after six pixels.
        EXPECT_EQ(still.Pixel(5, 0)[1], light);  // in squares of six
        EXPECT_EQ(still.Pixel(0, 0)[0], still.Pixel(0, 0)[2]);
        EXPECT_EQ(still.Pixel(11, 0)[0], max);  // opaque: the frame itself
        // No green from the dark square may show through an opaque pixel.
        EXPECT_EQ(still.Pixel(11, 0)[1], 0);
        // Half covered: halfway between red and the light grey beneath.
        EXPECT_NEAR(still.Pixel(12, 0)[0], (max + light) / 2.0, max / 100.0);
        // The frame has no green here, so half of the light grey remains. The tolerance of one
        // percent is needed because the alpha is not exactly one half: 128 / 255 is about 0.502.
        EXPECT_NEAR(still.Pixel(12, 0)[1], light / 2.0, max / 100.0);
    }
}

TEST_F(Demo, PageLabelsEveryRowAndNeedsNothingFromOutside) {
    std::ifstream in(Out("index.html"));
    std::stringstream html;
    // A page that cannot be opened leaves the text empty, and the label checks below then fail.
    html << in.rdbuf();
    const std::string page = html.str();
    for (const Choice& choice : TransferChoices()) {
        EXPECT_NE(page.find("<th>" + choice.name + "</th>"), std::string::npos) << choice.name;
    }
    EXPECT_NE(page.find("src=\"contact-sheet.png\""), std::string::npos);
    // Looks for the bare letters anywhere in the page, so even a visible mention of a web address
    // would fail.
    EXPECT_EQ(page.find("http"), std::string::npos);
    // "(-" marks a separator in the popup's items, which must not become a row.
    EXPECT_EQ(page.find("(-"), std::string::npos);
    // Every image the page shows is there.
    for (size_t at = 0; (at = page.find("src=\"", at)) != std::string::npos;) {
        // Skips the five characters of src=" so that at points to the first character of the path.
        // The next search starts from there, which keeps the loop moving.
        at += 5;
        const std::string src = page.substr(at, page.find('"', at) - at);
        EXPECT_TRUE(std::filesystem::exists(Out(src))) << src;
    }
}

TEST(Info, DescribesTheModuleAsTheHostSeesIt) {
    ScratchDir dir;
    const auto result = RunTool({"info", testing::ModulePath().string()}, dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Looks for fragments, so neither their order nor the text between them is fixed. The default
    // shows both forms of one value: 0.75 * 65536 = 0xC000.
    for (const char* expected :
         {"PiPL: 13 properties", "eGLO", "0x06200014", "\"MainEntry\"", "interface       13.28",
          "reserved info   8", "version         0x000C0600 (1.8, release, build 0)",
          "Accumulation buffer, blends layer with previous frames.", "\"Transfer\", id 1, popup",
          "18  Composite Under - Classic", "(separator line, cannot be chosen)",
          "default 75.0 % (0x0000C000)", "\"Clear To\", id 3, popup"}) {
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected;
    }
}

TEST(Info, NamesAFileThatIsNoModule) {
    ScratchDir dir;
    testing::WriteBytes(dir / "fake.so", {'n', 'o', 'p', 'e'});
    const auto result = RunTool({"info", (dir / "fake.so").string()}, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // reason that follows the path is left open.
    EXPECT_EQ(result.err.rfind("afterglaze: " + (dir / "fake.so").string() + ": ", 0), 0u)
        << result.err;
}

TEST(DemoAgain, RemovesItsOwnEarlierFramesAndStillsAndNothingElse) {
    ScratchDir dir;
    const auto out = dir / "demo";
    // Both runs share the same output directory, so the second finds what the first wrote and what
    // the test adds in between.
    auto demo = [&](const char* length) {
        return RunTool({"demo", "-o", out.string(), "--size", "16x16", "--length", length, "-q",
                        "--module", testing::ModulePath().string()},
                       dir.path());
    };
    ASSERT_EQ(demo("4").exitCode, 0);
    testing::WriteBytes(out / "8bit" / "blend" / "notes.txt", {'k'});
    // old-choice stands for a choice that is no longer offered: a folder holding nothing but a
    // frame, and a still of the same name. mine.png among the stills has no such folder, and it
    // has to survive.
    std::filesystem::create_directories(out / "8bit" / "old-choice");
    testing::WriteBytes(out / "8bit" / "old-choice" / "frame.0001.png", {0});
    testing::WriteBytes(out / "stills" / "old-choice.png", {0});
    testing::WriteBytes(out / "stills" / "mine.png", {1});
    testing::WriteBytes(out / "mine.png", {1});
    const auto result = demo("2");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(out / "8bit" / "blend" / "frame.0002.png"));
    // The first run wrote four frames and the second writes two, so a remaining frame 3 would be a
    // leftover.
    EXPECT_FALSE(std::filesystem::exists(out / "8bit" / "blend" / "frame.0003.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "16bit" / "screen" / "frame.0004.png"));
    // The folder goes along with its only frame, whereas blend keeps its notes.txt.
    EXPECT_FALSE(std::filesystem::exists(out / "8bit" / "old-choice"));
    EXPECT_FALSE(std::filesystem::exists(out / "stills" / "old-choice.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "stills" / "blend.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "8bit" / "blend" / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(out / "stills" / "mine.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "mine.png"));
}

TEST(DemoInterrupted, EndsAsAFailureAndLeavesNoneOfItsFrames) {
    ScratchDir dir;
    const auto out = dir / "demo";
    const auto errFile = dir / "err";
    // Ten thousand frames keep the tool busy long enough for the signal to arrive in the middle of
    // its work.
    testing::RunningTool tool({"demo", "-o", out.string(), "--size", "320x180", "--length", "10000",
                               "--module", testing::ModulePath().string(), "-q"},
                              "/usr/bin:/bin", errFile);
    // Waits for a written frame, so that there is something to remove when the signal comes. If
    // none appears, the test ends here.
    ASSERT_TRUE(testing::WaitFor(
        [&] { return std::filesystem::exists(out / "8bit" / "blend" / "frame.0002.png"); }));
    kill(tool.pid(), SIGINT);
    // The shell convention for an end by signal: 128 + 2 = 130.
    EXPECT_EQ(tool.Wait(), 128 + SIGINT);
    const auto err = testing::ReadBytes(errFile);
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "afterglaze: interrupted by SIGINT; the files this render wrote are removed\n");
    const auto left = dir.Files();
    // err is the file this test collects the tool's messages in; nothing from the demo directory
    // may be listed beside it.
    EXPECT_EQ(left, std::vector<std::string>{"err"});
}

TEST(Version, PrintsTheToolsAndTheModulesOnEveryCommand) {
    ScratchDir dir;
    const std::string module = testing::ModulePath().string();
    // The first element spells out its type because the loop deduces the list's type from it; the
    // plain braces after it offer none.
    for (std::vector<std::string> args : {std::vector<std::string>{"--version", "--module", module},
                                          {"render", "a.png", "--version", "--module=" + module},
                                          {"info", module, "--version"},
                                          {"validate", module, "--version"}}) {
        const auto result = RunTool(args, dir.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The whole output is compared, so nothing but these two lines may be printed, even where
        // the rest of the line is an incomplete render command.
        EXPECT_EQ(result.out,
                  "afterglaze 1.8.0\neffect version 1.8, release, build 0, from " + module + "\n")
            << args[0];
    }
    const auto missing = RunTool({"--version", "--module", (dir / "none.so").string()}, dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "afterglaze: " + (dir / "none.so").string() + ": no such module\n");
}

TEST(StandardOutput, AWriteErrorIsAnError) {
    ScratchDir dir;
    // Quoted because the command goes through a shell, where a space in the path would split it.
    const std::string module = "'" + testing::ModulePath().string() + "'";
    for (const std::string& args :
         {std::string("--help"), "info " + module, "--version --module " + module}) {
        // On Linux every write to /dev/full fails for lack of space. Buffered output may show that
        // only when it is flushed, so the tool has to check the flush before it reports success.
        // The message goes to a file because standard output is the stream being tested.
        const std::string command = "'" + testing::ToolPath().string() + "' " + args +
                                    " >/dev/full 2>'" + (dir / "err").string() + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, from which WEXITSTATUS takes the exit code. The shell
        // passes on the code of the tool, the only command it ran.
        EXPECT_EQ(WEXITSTATUS(status), 1) << args;
        const auto err = testing::ReadBytes(dir / "err");
        EXPECT_EQ(std::string(err.begin(), err.end()),
                  "afterglaze: cannot write to standard output: No space left on device\n")
            << args;
    }
}

}  // namespace
}  // namespace afterglaze::cli
