// Progress lines and the atomic writes under them.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/cli_error.h"
#include "cli/frames/atomic_write.h"
#include "tests/cli/support/test_support.h"

namespace afterglaze::cli {
namespace {

// The arguments are frames done, frames in all and seconds spent. 12 frames in 0.5 s is 24 fps,
// and the 36 to go need 1.5 s, shown as 0:02. With no frame done there is no rate to go by, so the
// counts stand alone.
TEST(ProgressText, GivesRateAndTimeLeft) {
    EXPECT_EQ(FormatProgress(0, 48, 0), "0/48 frames");
    EXPECT_EQ(FormatProgress(12, 48, 0.5), "12/48 frames  24.0 fps  0:02 left");
    EXPECT_EQ(FormatProgress(10, 4000, 10), "10/4000 frames  1.0 fps  1:06:30 left");
    EXPECT_EQ(FormatProgress(48, 48, 2), "48/48 frames  24.0 fps  0:00 left");
}

// Output of a reporter driven by a clock the test moves.
struct ReporterRun {
    bool terminal;
    bool quiet;
    std::string output;
};

std::string Drive(bool terminal, bool quiet) {
    double now = 0;
    std::FILE* out = std::tmpfile();
    // The reporter reads the time through a reference to now, so each assignment in the loop moves
    // its clock.
    ProgressReporter progress(out, 4, quiet, terminal, [&] { return now; });
    for (double t : {0.05, 1.5, 1.6, 3.0}) {
        now = t;
        progress.FrameDone();
        if (t == 1.6) progress.Message("warning: size");
    }
    // Finish has to run before the rewind, so that whatever it still writes is part of the text
    // read back.
    progress.Finish();
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += char(c);
    std::fclose(out);
    return text;
}

// Frame 1, at 0.05 s, and frame 3, 0.1 s after the line for frame 2, come too soon for a line of
// their own.
TEST(ProgressReporter, PlainLinesAtMostEverySecondOffATerminal) {
    EXPECT_EQ(Drive(false, false),
              "2/4 frames  1.3 fps  0:02 left\nwarning: size\n4/4 frames  1.3 fps  0:00 left\n");
}

// A terminal is redrawn more often: frame 3 appears 0.1 s after frame 2. Each update returns to
// the line's start and erases what is left of the old text. A message first ends the open line, or
// it would be written onto the progress.
TEST(ProgressReporter, OneUpdatingLineOnATerminal) {
    EXPECT_EQ(Drive(true, false),
              "\r2/4 frames  1.3 fps  0:02 left\x1b[K\r3/4 frames  1.9 fps  0:01 left\x1b[K\n"
              "warning: size\n\r4/4 frames  1.3 fps  0:00 left\x1b[K\n");
}

TEST(ProgressReporter, QuietKeepsOnlyMessages) {
    EXPECT_EQ(Drive(true, true), "warning: size\n");
}

TEST(AtomicWrite, ReplacesTheTargetOnlyWhenComplete) {
    testing::ScratchDir dir;
    const auto target = dir / "frame.png";
    testing::WriteBytes(target, {'o', 'l', 'd'});
    EXPECT_THROW(WriteFileAtomically(target,
                                     [](std::FILE* file) {
                                         std::fputs("half", file);
                                         throw std::runtime_error("render failed");
                                     }),
                 std::runtime_error);
    // The listing shows that the half-written file is gone too, not just that the target kept its
    // bytes.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"frame.png"});
    EXPECT_EQ(testing::ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));

    WriteFileAtomically(target, [](std::FILE* file) { std::fputs("new", file); });
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"frame.png"});
    EXPECT_EQ(testing::ReadBytes(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
}

TEST(AtomicWrite, NamesTheFileItCannotWrite) {
    testing::ScratchDir dir;
    const auto target = dir / "missing-dir" / "frame.png";
    try {
        // The callback writes nothing and can't fail, so the error comes from the missing
        // directory, which the writer must not create.
        WriteFileAtomically(target, [](std::FILE*) {});
        FAIL() << "wrote into a missing directory";
    } catch (const CliError& error) {
        EXPECT_EQ(std::string(error.what()),
                  target.string() + ": cannot be written: No such file or directory");
    }
}

}  // namespace
}  // namespace afterglaze::cli
