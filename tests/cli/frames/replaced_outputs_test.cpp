// A render that fails or is stopped leaves its output folder byte for byte as it found it: the
// files it replaced come back from the hidden names they were kept under, the files it added
// go, and neither temporary nor kept-aside files stay. A render that completes replaces what
// it rendered and leaves no kept-aside files. Other files under the output's names (frames
// beyond the render's) are never touched.
#include "cli/frames/replaced_outputs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "cli/cli_error.h"
#include "cli/frames/atomic_write.h"
#include "cli/interrupts.h"
#include "cli/png/png_io.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"

namespace afterglaze::cli {
namespace {

using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteBytes;

using Bytes = std::vector<uint8_t>;
// Every file of a folder, hidden ones too, by name.
using Folder = std::map<std::string, Bytes>;

Folder Snapshot(const std::filesystem::path& dir) {
    Folder files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files[entry.path().filename().string()] = ReadBytes(entry.path());
    }
    return files;
}

std::vector<std::string> Names(const Folder& folder) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : folder) names.push_back(name);
    return names;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Writes `text` to the temporary file of `target`, as a writer leaves it to be committed.
std::string Temporary(const std::filesystem::path& target, const std::string& text) {
    const std::string temporary = TemporaryPathFor(target).string();
    WriteBytes(temporary, Text(text));
    return temporary;
}

std::string KeptAside(const std::filesystem::path& target, pid_t pid) {
    const std::string file = target.filename().string();
    const size_t dot = file.rfind('.');
    return "." + file.substr(0, dot) + ".kept" + std::to_string(pid) + file.substr(dot);
}

TEST(ReplacedOutputs, KeepsTheOldFilesAsideUntilRestoredOrKept) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "restored");
        ScratchDir dir;
        WriteBytes(dir / "f.0001.png", Text("old 1"));
        WriteBytes(dir / "f.0003.png", Text("old 3, not rendered"));
        const Folder before = Snapshot(dir.path());
        {
            ReplacedOutputs replaced(2, 64);
            replaced.Commit(Temporary(dir / "f.0001.png", "new 1"), (dir / "f.0001.png").string());
            replaced.Commit(Temporary(dir / "f.0002.png", "new 2"), (dir / "f.0002.png").string());
            // As a user sees the folder while a render runs.
            const std::string kept = KeptAside(dir / "f.0001.png", getpid());
            EXPECT_EQ(Snapshot(dir.path()), (Folder{{kept, Text("old 1")},
                                                    {"f.0001.png", Text("new 1")},
                                                    {"f.0002.png", Text("new 2")},
                                                    {"f.0003.png", Text("old 3, not rendered")}}));
            EXPECT_EQ(replaced.Committed(),
                      (std::vector<std::filesystem::path>{dir / "f.0001.png", dir / "f.0002.png"}));
            if (keep) {
                replaced.Keep();
            } else {
                replaced.Restore();
            }
            EXPECT_TRUE(replaced.Committed().empty());
        }  // and nothing more happens when it goes
        if (keep) {
            EXPECT_EQ(Snapshot(dir.path()), (Folder{{"f.0001.png", Text("new 1")},
                                                    {"f.0002.png", Text("new 2")},
                                                    {"f.0003.png", Text("old 3, not rendered")}}));
        } else {
            EXPECT_EQ(Snapshot(dir.path()), before);
        }
    }
}

TEST(ReplacedOutputs, RestoresWhenItGoesUnkept) {
    ScratchDir dir;
    WriteBytes(dir / "still.png", Text("old"));
    {
        ReplacedOutputs replaced(1, 64);
        WriteFileAtomically(
            dir / "still.png", [](std::FILE* file) { std::fputs("new", file); }, &replaced);
        EXPECT_EQ(ReadBytes(dir / "still.png"), Text("new"));
    }
    EXPECT_EQ(Snapshot(dir.path()), (Folder{{"still.png", Text("old")}}));
}

// Frames are committed from several threads at once, into more room than was made for them.
TEST(ReplacedOutputs, CommitsFromManyThreadsAndRestoresEveryFile) {
    ScratchDir dir;
    constexpr int kFiles = 200;
    auto target = [&](int i) { return dir / ("f." + std::to_string(i) + ".png"); };
    for (int i = 0; i < kFiles; i += 2) WriteBytes(target(i), Text("old " + std::to_string(i)));
    const Folder before = Snapshot(dir.path());
    ReplacedOutputs replaced(kFiles / 4, 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < kFiles; i += 8) {
                std::string temporary =
                    (dir / ("t." + std::to_string(i) + ".tmp")).string();  // one per file
                WriteBytes(temporary, Text("new " + std::to_string(i)));
                replaced.Commit(temporary, target(i).string());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(replaced.Committed().size(), size_t(kFiles));
    EXPECT_EQ(ReadBytes(target(7)), Text("new 7"));
    replaced.Restore();
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(ReplacedOutputs, AFailedCommitLeavesTheTargetAsItWas) {
    ScratchDir dir;
    const auto target = dir / "f.0001.png";
    WriteBytes(target, Text("old"));
    ReplacedOutputs replaced(2, 64);
    // No temporary file: the rename fails after the old file was linked aside.
    EXPECT_THROW(replaced.Commit(TemporaryPathFor(target).string(), target.string()), CliError);
    EXPECT_EQ(Snapshot(dir.path()), (Folder{{"f.0001.png", Text("old")}}));
    EXPECT_TRUE(replaced.Committed().empty());

    // A kept-aside file of this process id left by a render that was killed may be the only
    // copy of an earlier frame: it is neither replaced nor removed.
    const std::string kept = KeptAside(target, getpid());
    WriteBytes(dir / kept, Text("older"));
    try {
        replaced.Commit(Temporary(target, "new"), target.string());
        FAIL() << "committed over " << kept;
    } catch (const CliError& error) {
        EXPECT_EQ(std::string(error.what()), target.string() +
                                                 ": cannot be written: " + (dir / kept).string() +
                                                 " is in the way, kept aside by an earlier render "
                                                 "that was cut short; restore or remove it");
    }
    std::filesystem::remove(TemporaryPathFor(target));  // the caller's to remove
    replaced.Restore();
    EXPECT_EQ(Snapshot(dir.path()), (Folder{{kept, Text("older")}, {"f.0001.png", Text("old")}}));
}

// A second signal ends the tool at once, but not while earlier files are being put back.
TEST(SecondSignalWaits, UntilTheEarlierFilesAreBack) {
    EXPECT_EXIT(
        {
            const InterruptScope interrupts;
            raise(SIGINT);  // the first stops the render
            {
                const SecondSignalWaits restoring;
                raise(SIGTERM);
                std::fputs("put back\n", stderr);
            }
            std::fputs("went on\n", stderr);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "put back\n$");
}

// The tool, rendering the frames of in/ into out/ as a user would.
class RenderOver : public ::testing::Test {
  public:  // to the table of earlier outputs as well
    void SetUp() override {
        std::filesystem::create_directory(in_);
        std::filesystem::create_directory(out_);
    }

    // Frames 1 to `count` of a moving square, `size` pixels a side.
    void WriteInput(int count, int size) {
        for (int i = 1; i <= count; ++i) {
            Image image(size, size, 8);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    uint16_t* pixel = image.Pixel(x, y);
                    const bool inside = std::abs(x - 3 * i) < size / 4 && y < size / 2;
                    pixel[0] = uint16_t(inside ? 250 : x * 255 / size);
                    pixel[1] = uint16_t(y * 255 / size);
                    pixel[2] = uint16_t(40 * i);
                    pixel[3] = uint16_t(inside || x % 3 ? 255 : 0);
                }
            }
            const auto path = InputFrame(i);
            WriteFileAtomically(path, [&](std::FILE* file) { WritePng(image, file, path); });
        }
    }

    std::string InputFrame(int i) const {
        char name[32];
        std::snprintf(name, sizeof name, "f.%04d.png", i);
        return (in_ / name).string();
    }

    // Cut in the middle of its pixels: its header reads well, its pixels fail when the render
    // reaches it.
    void Damage(int frame) {
        Bytes bytes = ReadBytes(InputFrame(frame));
        bytes.resize(bytes.size() / 2);
        WriteBytes(InputFrame(frame), bytes);
    }

    std::vector<std::string> RenderArgs(const std::string& output,
                                        std::vector<std::string> extra) const {
        std::vector<std::string> args = {
            "render",   (in_ / "f.%04d.png").string(),  "-o", (out_ / output).string(),
            "--module", testing::ModulePath().string(), "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    testing::ToolResult Render(const std::string& output, std::vector<std::string> extra = {}) {
        return RunTool(RenderArgs(output, std::move(extra)), dir_.path());
    }

    ScratchDir dir_;
    std::filesystem::path in_ = dir_ / "in";
    std::filesystem::path out_ = dir_ / "out";
};

// What stood in out/ before the render: made by the tool, by ffmpeg, or by hand.
struct EarlierOutput {
    const char* name;
    const char* output;  // as the renders name it
    std::function<void(RenderOver&)> make;
    std::vector<std::string> extra;  // of the renders over it
};

TEST_F(RenderOver, AFailedRenderLeavesTheEarlierOutputByteForByte) {
    const EarlierOutput cases[] = {
        {"an earlier render's sequence, one more frame beside it, rendered on four threads",
         "o.%04d.png",
         [](RenderOver& t) {
             ASSERT_EQ(t.Render("o.%04d.png").exitCode, 0);
             WriteBytes(t.out_ / "o.0007.png", Text("frame 7 of a longer render"));
         },
         {"--threads", "4", "--transfer", "screen"}},
        {"the same, on one thread",
         "o.%04d.png",
         [](RenderOver& t) {
             ASSERT_EQ(t.Render("o.%04d.png").exitCode, 0);
             WriteBytes(t.out_ / "o.0007.png", Text("frame 7 of a longer render"));
         },
         {"--threads", "1", "--accumulation", "20"}},
        {"files of other formats under the frames' names",
         "o.%04d.tif",
         [](RenderOver& t) {
             for (int i = 1; i <= 7; ++i) {
                 WriteBytes(t.out_ / ("o.000" + std::to_string(i) + ".tif"),
                            Text("not even a TIFF " + std::to_string(i)));
             }
         },
         {}},
        {"an earlier video",
         "o.mov",
         [](RenderOver& t) { ASSERT_EQ(t.Render("o.mov").exitCode, 0); },
         {"--transfer", "add"}},
        {"a video ffmpeg made",
         "o.mp4",
         [](RenderOver& t) {
             const std::string command =
                 "ffmpeg -v error -nostdin -f lavfi -i testsrc=size=32x32 -frames:v 6 "
                 "-pix_fmt yuv420p '" +
                 (t.out_ / "o.mp4").string() + "'";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
         },
         {"--no-alpha"}},
    };
    for (const EarlierOutput& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(in_);
        std::filesystem::remove_all(out_);
        SetUp();
        WriteInput(6, 32);
        c.make(*this);
        const Folder before = Snapshot(out_);
        ASSERT_FALSE(before.empty());

        Damage(4);
        const auto failed = Render(c.output, c.extra);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.err,
                  "afterglaze: " + InputFrame(4) + ": is truncated (the file ends too early)\n");
        EXPECT_EQ(Snapshot(out_), before);
    }
}

TEST(RenderOverASingleStill, AFailedRenderLeavesItAndAGoodOneReplacesIt) {
    ScratchDir dir;
    const auto input = dir / "in.png";
    const auto output = dir / "still.png";
    Image image(16, 8, 8);
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = uint16_t(i * 7 % 256);
    WriteFileAtomically(input, [&](std::FILE* file) { WritePng(image, file, "in"); });
    WriteBytes(output, Text("an earlier still"));
    const std::vector<std::string> args = {
        "render", input.string(), "-o", output.string(), "--module", testing::ModulePath().string(),
        "-q"};

    Bytes good = ReadBytes(input);
    Bytes bytes = good;
    bytes.resize(bytes.size() / 2);
    WriteBytes(input, bytes);
    EXPECT_EQ(RunTool(args, dir.path()).exitCode, 1);
    EXPECT_EQ(ReadBytes(output), Text("an earlier still"));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"in.png", "still.png"}));

    WriteBytes(input, good);
    const auto result = RunTool(args, dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadPng(output).width, 16);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"in.png", "still.png"}));
}

TEST_F(RenderOver, ACompleteRenderReplacesWhatItRendersAndKeepsNothingAside) {
    WriteInput(6, 32);
    // What the render makes, into an empty folder.
    ASSERT_EQ(Render("o.%04d.png", {"--transfer", "screen"}).exitCode, 0);
    const Folder fresh = Snapshot(out_);
    ASSERT_EQ(fresh.size(), 6u);
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);

    for (int i = 1; i <= 7; ++i) {
        WriteBytes(out_ / ("o.000" + std::to_string(i) + ".png"), Text("earlier"));
    }
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        const auto result = Render("o.%04d.png", {"--transfer", "screen", "--threads", threads});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        Folder expected = fresh;
        expected["o.0007.png"] = Text("earlier");
        EXPECT_EQ(Snapshot(out_), expected);
    }

    WriteBytes(out_ / "o.mov", Text("an earlier video"));
    ASSERT_EQ(Render("o.mov").exitCode, 0);
    const Folder after = Snapshot(out_);
    EXPECT_EQ(Names(after).size(), 8u);  // the frames and the video, nothing aside
    EXPECT_NE(after.at("o.mov"), Text("an earlier video"));
}

// Stopped while it runs: frames large enough that a render on one thread takes seconds, and the
// signal sent once the third frame has replaced an earlier one.
TEST_F(RenderOver, ASignalMidRenderPutsTheEarlierSequenceBack) {
    constexpr int kFrames = 40;
    WriteInput(1, 2048);
    for (int i = 2; i <= kFrames; ++i) std::filesystem::copy_file(InputFrame(1), InputFrame(i));
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case& c :
         {Case{SIGINT, "SIGINT"}, Case{SIGTERM, "SIGTERM"}, Case{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out_);
        std::filesystem::create_directory(out_);
        for (int i = 1; i <= kFrames + 1; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "o.%04d.png", i);
            WriteBytes(out_ / name, Text(std::string("earlier ") + name));
        }
        const Folder before = Snapshot(out_);
        const auto errFile = dir_ / "tool.err";
        testing::RunningTool tool(RenderArgs("o.%04d.png", {"--threads", "1"}), "/usr/bin:/bin",
                                  errFile);
        const auto kept3 = out_ / KeptAside(out_ / "o.0003.png", tool.pid());
        ASSERT_TRUE(testing::WaitFor([&] { return std::filesystem::exists(kept3); }));
        // While it runs, the new frames stand under the final names, the earlier ones aside.
        EXPECT_EQ(ReadBytes(kept3), Text("earlier o.0003.png"));
        EXPECT_EQ(ReadBytes(out_ / "o.0001.png").at(1), 'P');
        kill(tool.pid(), c.signal);
        EXPECT_EQ(tool.Wait(), 128 + c.signal);
        const Bytes err = ReadBytes(errFile);
        EXPECT_EQ(std::string(err.begin(), err.end()),
                  std::string("afterglaze: interrupted by ") + c.name +
                      "; the files this render wrote are removed\n");
        EXPECT_EQ(Snapshot(out_), before);
    }
}

}  // namespace
}  // namespace afterglaze::cli
