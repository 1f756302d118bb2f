// Frame sequence names: both pattern spellings, exact matching of the number's digits, and
// the errors for a sequence that is empty or has gaps.
#include "cli/frames/frame_sequence.h"

#include <gtest/gtest.h>

#include "cli/cli_error.h"
#include "cli/frames/sequence_name.h"
#include "tests/cli/support/test_support.h"

namespace afterglaze::cli {
namespace {

using testing::ScratchDir;

struct PatternCase {
    const char* pattern;
    int frame;
    const char* fileName;
};

class PatternNames : public ::testing::TestWithParam<PatternCase> {};

// PathFor is given a pattern with its folder, while FrameOf takes the bare file name, so the same
// frame must survive a round trip between the two.
TEST_P(PatternNames, NameAFrameAndReadItBack) {
    const SequenceName pattern(std::string("dir/") + GetParam().pattern);
    EXPECT_TRUE(pattern.IsSequence());
    EXPECT_EQ(pattern.PathFor(GetParam().frame), std::string("dir/") + GetParam().fileName);
    EXPECT_EQ(pattern.FrameOf(GetParam().fileName), GetParam().frame);
}

// The width is a minimum: 12345 under %04d keeps its five digits. Each # counts as one digit of
// width, so #### pads 42 to 0042 and a lone # leaves 1001 alone. A doubled percent sign is
// consumed first, so in a%%d.%d.png the first d is plain text and 4 goes into the second field.
INSTANTIATE_TEST_SUITE_P(Spellings, PatternNames,
                         ::testing::Values(PatternCase{"shot.%04d.png", 7, "shot.0007.png"},
                                           PatternCase{"shot.%04d.png", 12345, "shot.12345.png"},
                                           PatternCase{"shot.####.png", 42, "shot.0042.png"},
                                           PatternCase{"shot_#.png", 1001, "shot_1001.png"},
                                           PatternCase{"%d.png", 0, "0.png"},
                                           PatternCase{"f%02d", 3, "f03"},
                                           PatternCase{"50%%_%03d%%.png", 9, "50%_009%.png"},
                                           PatternCase{"a%%d.%d.png", 4, "a%d.4.png"}));

TEST(PatternNames, MatchOnlyDigitsWrittenAsThePatternWritesThem) {
    const SequenceName pattern("shot.%04d.png");
    EXPECT_FALSE(pattern.FrameOf("shot.007.png"));
    // Frame 7 is written 0007 here, so a fifth digit is accepted only when it is not a leading
    // zero. Otherwise two files could claim one frame.
    EXPECT_FALSE(pattern.FrameOf("shot.00007.png"));
    EXPECT_FALSE(pattern.FrameOf("shot.00a7.png"));
    EXPECT_FALSE(pattern.FrameOf("shot..png"));
    EXPECT_FALSE(pattern.FrameOf("shot.0007.png.bak"));
    EXPECT_FALSE(pattern.FrameOf("take.0007.png"));
    EXPECT_FALSE(SequenceName("shot.%d.png").FrameOf("shot.07.png"));
    // Ten digits are refused although 1234567890 would still fit a 32-bit int.
    EXPECT_FALSE(SequenceName("shot.%d.png").FrameOf("shot.1234567890.png"));
}

TEST(PatternNames, SingleFileIsNoSequence) {
    // Doubled percent signs are reduced even when there is no number to fill in.
    EXPECT_EQ(SequenceName("100%%.png").PathFor(1), "100%.png");
    EXPECT_FALSE(SequenceName("100%%d.png").IsSequence());
    const SequenceName single("plate.png");
    EXPECT_FALSE(single.IsSequence());
    EXPECT_EQ(single.PathFor(5), "plate.png");
    EXPECT_FALSE(single.FrameOf("plate.png"));
}

TEST(PatternNames, RefuseWhatCannotBeMeant) {
    // The number may stand only in the file name, once, in one spelling, and a width needs its
    // leading zero. The constructor throws, so no half-valid pattern exists.
    EXPECT_THROW(SequenceName("a%04d/shot.png"), UsageError);
    EXPECT_THROW(SequenceName("shot.%04d.%04d.png"), UsageError);
    EXPECT_THROW(SequenceName("shot.##.%d.png"), UsageError);
    EXPECT_THROW(SequenceName("shot.%4d.png"), UsageError);
}

class SequenceOnDisk : public ::testing::Test {
  protected:
    // The files are empty, so the tests below rest on names alone, not on image content.
    void Make(std::initializer_list<int> frames) {
        for (int frame : frames) testing::WriteBytes(pattern_.PathFor(frame), {});
    }
    // Only CliError is turned into text; any other exception escapes and fails the test.
    std::string ErrorOf(std::optional<FrameRange> range, bool allowGaps = false) {
        try {
            FindFrames(pattern_, range, allowGaps);
        } catch (const CliError& error) {
            return error.what();
        }
        return "no error";
    }

    // Must stay declared before pattern_, whose initializer reads it.
    ScratchDir dir_;
    SequenceName pattern_{(dir_ / "shot.%04d.png").string()};
};

TEST_F(SequenceOnDisk, FindsTheFramesInOrderAndIgnoresOthers) {
    Make({3, 1, 2, 10, 4, 5, 6, 7, 8, 9});
    testing::WriteBytes(dir_ / "shot.001.png", {});
    testing::WriteBytes(dir_ / "other.0011.png", {});
    // A folder with a matching name is not a frame; if it counted, the list would run to 11.
    std::filesystem::create_directory(dir_ / "shot.0011.png");
    EXPECT_EQ(FindFrames(pattern_, std::nullopt, false),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Both ends of a range are included.
    EXPECT_EQ(FindFrames(pattern_, FrameRange{4, 6}, false), (std::vector<int>{4, 5, 6}));
}

TEST_F(SequenceOnDisk, GapsAreRefusedUnlessAllowed) {
    Make({1, 2, 5, 6, 9});
    const std::string name = pattern_.text();
    // Without a range, the lowest and highest frames found, 1 and 9, bound the search for gaps.
    EXPECT_EQ(ErrorOf(std::nullopt),
              name + ": frames 3-4, 7-8 are missing; --allow-gaps renders the frames there are");
    EXPECT_EQ(FindFrames(pattern_, std::nullopt, true), (std::vector<int>{1, 2, 5, 6, 9}));
    // A range sets the bounds itself, so 10-12 are missing too, though they lie past the last
    // file.
    EXPECT_EQ(ErrorOf(FrameRange{5, 12}),
              name + ": frames 7-8, 10-12 are missing; --allow-gaps renders the frames there are");
    EXPECT_EQ(ErrorOf(FrameRange{0, 1}),
              name + ": frame 0 is missing; --allow-gaps renders the frames there are");
}

TEST_F(SequenceOnDisk, NothingMatchingIsAnError) {
    EXPECT_EQ(ErrorOf(std::nullopt), pattern_.text() + ": no frame matches");
    Make({1, 2});
    // A range holding no frame at all gets this message instead of a list of gaps.
    EXPECT_EQ(ErrorOf(FrameRange{5, 9}), pattern_.text() + ": no frame matches within frames 5-9");
    // A folder that does not exist must also surface as CliError, not as a bare filesystem
    // exception.
    const SequenceName missingDir((dir_ / "nowhere" / "shot.%04d.png").string());
    EXPECT_THROW(FindFrames(missingDir, std::nullopt, false), CliError);
}

}  // namespace
}  // namespace afterglaze::cli
