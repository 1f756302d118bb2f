// The validate command's arguments: what each form asks for, and the one line that each
// mistake gets.
#include <gtest/gtest.h>

#include <sstream>

#include "validator/validate_command.h"

namespace afterglaze::validator {
namespace {

// Feeds argument lists to the parser and checks either the options it fills in or the exact text
// of the error it throws, with one table of rows for each outcome. Single tests then cover check
// names and help, and run the whole command to see its exit code and which stream it writes to.
// The seed here is handed to the parser as the one to use when the arguments name none, so rows
// expecting 99 show that it was kept.
constexpr uint64_t kRandomSeed = 99;

// One accepted argument list with the options it must give. Rows that leave an option out expect
// its default: 10 seconds, level 2 and the seed passed in.
struct Accepted {
    std::vector<std::string> args;
    uint64_t seed;
    double seconds;
    int level;
};

void PrintArguments(const std::vector<std::string>& args, std::ostream* out) {
    for (const std::string& arg : args) *out << " " << arg;
}

// GoogleTest finds this overload through the parameter's namespace, so it must stay beside the
// type; without it a failing row would be shown as raw bytes.
void PrintTo(const Accepted& accepted, std::ostream* out) {
    PrintArguments(accepted.args, out);
}

class AcceptedArguments : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedArguments, GiveTheirOptions) {
    const ValidateRequest request = ParseValidateArguments(GetParam().args, kRandomSeed);
    EXPECT_EQ(request.options.module, "fx.so");
    EXPECT_EQ(request.options.seed, GetParam().seed);
    // Exact comparison of doubles is fine here, since 0, 0.5 and 10 all have exact binary forms.
    EXPECT_EQ(request.options.seconds, GetParam().seconds);
    EXPECT_EQ(request.options.level, GetParam().level);
    EXPECT_FALSE(request.help);
}

// The rows mix both spellings, "--seed 7" and "--seed=7", and put the module before or after the
// options. The largest seed is 2^64 - 1, which a parser going through a signed or floating type
// would lose.
INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedArguments,
    ::testing::Values(Accepted{{"fx.so"}, kRandomSeed, 10, 2},
                      Accepted{{"fx.so", "--seed", "7"}, 7, 10, 2},
                      Accepted{{"--seed=18446744073709551615", "fx.so"}, UINT64_MAX, 10, 2},
                      Accepted{{"fx.so", "--seconds", "0.5", "--level", "3"}, kRandomSeed, 0.5, 3},
                      Accepted{{"fx.so", "--seconds=0", "--level=1"}, kRandomSeed, 0, 1},
                      // The last of a repeated option counts.
                      Accepted{{"fx.so", "--level", "1", "--level=3"}, kRandomSeed, 10, 3}));

struct Refused {
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const Refused& refused, std::ostream* out) {
    PrintArguments(refused.args, out);
}

class RefusedArguments : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedArguments, SayWhatIsWrong) {
    try {
        ParseValidateArguments(GetParam().args, kRandomSeed);
        // Reached only if the parser returns normally. An exception of another type is not caught
        // below, and GoogleTest reports it as a failure.
        FAIL() << "accepted";
    } catch (const ValidateUsageError& error) {
        // Compares the whole text, so rewording a message in the parser means changing its row
        // here as well.
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// Numeric rows sit just outside the limits or are malformed: 18446744073709551616 is 2^64, one
// more than the largest seed, and "nan" would slip through a check that only asks whether a value
// is below 0 or above 86400. "-1" and "-2" must be taken as values, not as options. The trailing
// comma in "identity," leaves an empty name, which is refused rather than skipped.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, RefusedArguments,
    ::testing::Values(Refused{{}, "validate needs a MODULE"},
                      Refused{{"a.so", "b.so"}, "unexpected argument \"b.so\" for validate"},
                      Refused{{"a.so", "--speed", "3"}, "unknown option --speed for validate"},
                      Refused{{"a.so", "--seed"}, "--seed needs a value"},
                      Refused{{"a.so", "--seed", "-1"},
                              "--seed -1: must be a whole number from 0 to 18446744073709551615"},
                      // Not hexadecimal, as CLI11 alone would read it.
                      Refused{{"a.so", "--seed", "0x10"},
                              "--seed 0x10: must be a whole number from 0 to 18446744073709551615"},
                      Refused{{"a.so", "--seed", "18446744073709551616"},
                              "--seed 18446744073709551616: must be a whole number from 0 to "
                              "18446744073709551615"},
                      Refused{{"a.so", "--seconds", "-2"},
                              "--seconds -2: must be a number of seconds from 0 to 86400"},
                      Refused{{"a.so", "--seconds", "nan"},
                              "--seconds nan: must be a number of seconds from 0 to 86400"},
                      Refused{{"a.so", "--seconds", "5s"},
                              "--seconds 5s: must be a number of seconds from 0 to 86400"},
                      Refused{{"a.so", "--level", "0"}, "--level 0: must be 1, 2 or 3"},
                      Refused{{"a.so", "--level", "4"}, "--level 4: must be 1, 2 or 3"},
                      Refused{{"a.so", "--level", "2.5"}, "--level 2.5: must be 1, 2 or 3"},
                      Refused{{"a.so", "--checks", "identity,speed"},
                              "--checks identity,speed: \"speed\" is not a check; the checks are "
                              "identity, lifecycle, odd-hosts, setup-failures, failure-points, "
                              "random-sequences, protocol-breaks"},
                      Refused{{"a.so", "--checks", "identity,"},
                              "--checks identity,: \"\" is not a check; the checks are "
                              "identity, lifecycle, odd-hosts, setup-failures, failure-points, "
                              "random-sequences, protocol-breaks"}));

TEST(ValidateCommand, ChecksAreNamedAsTheLogNamesThemOrWithHyphens) {
    // Without the option the list stays empty instead of being filled with every check.
    EXPECT_TRUE(ParseValidateArguments({"fx.so"}, kRandomSeed).options.checks.empty());
    const ValidateRequest request = ParseValidateArguments(
        {"fx.so", "--checks", "odd-hosts,identity,odd hosts", "--level", "1"}, kRandomSeed);
    // Hyphens become spaces before duplicates are dropped, so "odd-hosts" and "odd hosts" count
    // once, and the order of first mention is kept.
    EXPECT_EQ(request.options.checks, (std::vector<std::string>{"odd hosts", "identity"}));
    EXPECT_EQ(request.options.level, 1);
}

TEST(ValidateCommand, HelpNeedsNoModule) {
    EXPECT_TRUE(ParseValidateArguments({"--help"}, kRandomSeed).help);
    // And a mistake beside it is none.
    EXPECT_TRUE(ParseValidateArguments({"--level", "9", "b.so", "c.so", "-h"}, kRandomSeed).help);
    std::ostringstream out, err;
    EXPECT_EQ(RunValidateCommand({"-h"}, out, err), 0);
    // Help goes to the output stream, with the usage text and nothing else.
    EXPECT_EQ(out.str(), ValidateUsage());
}

// A usage error is written to the error stream alone, after the command's name, and its code 2
// keeps it apart from the 1 of a finding.
TEST(ValidateCommand, AMistakeExitsWith2) {
    std::ostringstream out, err;
    EXPECT_EQ(RunValidateCommand({"fx.so", "--level", "9"}, out, err), 2);
    EXPECT_EQ(err.str(), "afterglaze validate: --level 9: must be 1, 2 or 3\n");
    EXPECT_EQ(out.str(), "");
}

// The arguments are valid here, so the failed load is reported in the normal output with exit code
// 1.
TEST(ValidateCommand, AModuleThatDoesNotLoadIsAFinding) {
    std::ostringstream out, err;
    EXPECT_EQ(RunValidateCommand({"no-such-module.so", "--seed", "1"}, out, err), 1);
    EXPECT_NE(out.str().find("FINDING"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace afterglaze::validator
