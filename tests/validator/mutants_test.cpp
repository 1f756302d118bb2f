// The validator against a module with one mistake each: every kind of fault it looks for is
// found and named, and the mistake-free module passes the same checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "validator/run_validation.h"
#include "validator/validate_command.h"

namespace afterglaze::validator {
namespace {

// One row of the table below: mutation is the value given to AFTERGLAZE_MUTATION, checks are the
// names passed to RunValidation, and finding is a piece of text the log must contain.
struct Mutant {
    const char* mutation;
    std::vector<std::string> checks;
    const char* finding;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the mutation's name for a
// failing row.
void PrintTo(const Mutant& mutant, std::ostream* out) {
    *out << mutant.mutation;
}

// A fixed seed, so that a failing row fails the same way when it is run again.
ValidationOptions OptionsFor(std::vector<std::string> checks) {
    ValidationOptions options;
    options.module = AFTERGLAZE_MUTANT_PATH;
    options.seed = 7;
    options.seconds = 0.1;
    options.level = 2;
    options.checks = std::move(checks);
    return options;
}

class MutantTest : public ::testing::TestWithParam<Mutant> {
  protected:
    // Runs after a failed expectation too, so one row's mutation does not reach the next test in
    // this process.
    void TearDown() override { unsetenv("AFTERGLAZE_MUTATION"); }
};

TEST_P(MutantTest, IsFound) {
    setenv("AFTERGLAZE_MUTATION", GetParam().mutation, 1);
    std::ostringstream log;
    // The status is 1 when there are findings; the test without a mistake expects 0 from the same
    // call.
    EXPECT_EQ(RunValidation(OptionsFor(GetParam().checks), log), 1) << log.str();
    EXPECT_NE(log.str().find(GetParam().finding), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("FAILED; replay with: afterglaze validate"), std::string::npos);
    // The replay runs the same checks, named as they are typed.
    std::string typed = GetParam().checks.front();
    // A check's name may hold a space, and the replay line has to stay one argument: "random
    // sequences" is typed as random-sequences.
    std::replace(typed.begin(), typed.end(), ' ', '-');
    EXPECT_NE(log.str().find(" --checks " + typed), std::string::npos) << log.str();
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, MutantTest,
    ::testing::Values(
        Mutant{"rename",
               {"identity"},
               "the name is \"Afterglaze\" in the PiPL but \"Afterglow\" in the registration call"},
        Mutant{
            "throw-in-render", {"lifecycle"}, "an exception escaped MainEntry for PF_Cmd_RENDER"},
        Mutant{"render-elsewhere", {"lifecycle"}, "pixel (0, 0) was never written"},
        Mutant{"scribble-past-output",
               {"lifecycle"},
               "bytes outside the output's pixels were written"},
        Mutant{"write-input", {"lifecycle"}, "the input frame was written"},
        Mutant{"leak-on-setdown", {"lifecycle"}, "1 handle(s) and 1 world(s) made by the effect"},
        Mutant{"keep-world-on-setup-again",
               {"lifecycle"},
               "PF_Cmd_SEQUENCE_SETUP left the instance with its world"},
        Mutant{"ignore-params-ui", {"lifecycle"}, "Clear To is enabled with Transfer choice"},
        Mutant{"write-on-frame-setup", {"lifecycle"}, "PF_Cmd_FRAME_SETUP (10) wrote PF_OutData"},
        Mutant{"write-audio-on-frame-setdown",
               {"lifecycle"},
               "PF_Cmd_FRAME_SETDOWN (12) wrote PF_OutData"},
        Mutant{"swallow-errors", {"random sequences"}, "answered 0, expected "}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so
        // leak-on-setdown becomes leak_on_setdown.
        std::string name = info.param.mutation;
        for (char& c : name) c = c == '-' ? '_' : c;
        return name;
    });

// Through the command, as a user runs it: the crash report it installs reaches every check's
// process once.
TEST(Mutant, ACrashIsAFindingAndTheRunGoesOn) {
    setenv("AFTERGLAZE_MUTATION", "crash-in-render", 1);
    std::ostringstream out, err;
    const int status = RunValidateCommand(
        {AFTERGLAZE_MUTANT_PATH, "--seed", "7", "--seconds", "0", "--level", "2"}, out, err);
    // Cleared here and not at the end: this test has no fixture to do it, and a failing ASSERT_NE
    // below returns at once.
    unsetenv("AFTERGLAZE_MUTATION");
    EXPECT_EQ(status, 1) << out.str();
    const std::string text = out.str();
    // Each search starts where the one before it matched, so the order is tested too: the crash
    // line, the finding about it, then the heading of setup failures, a check that comes after
    // lifecycle and runs from level 2.
    const std::size_t crash =
        text.find("the process crashed while running lifecycle \"one instance");
    ASSERT_NE(crash, std::string::npos) << text;
    const std::size_t finding = text.find("before the check was done", crash);
    ASSERT_NE(finding, std::string::npos) << text;
    EXPECT_NE(text.find("[setup failures]", finding), std::string::npos) << text;
}

// The baseline for the rows above: it runs every check they name, with no mutation set.
TEST(Mutant, WithoutAMistakePassesTheSameChecks) {
    std::ostringstream log;
    EXPECT_EQ(
        RunValidation(OptionsFor({"identity", "lifecycle", "odd hosts", "random sequences"}), log),
        0)
        << log.str();
    EXPECT_NE(log.str().find("findings 0"), std::string::npos);
}

}  // namespace
}  // namespace afterglaze::validator
