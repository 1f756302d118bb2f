// The command line: what each option accepts, and the one-line error for each mistake.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cli/choice_names.h"
#include "cli/cli_error.h"

namespace afterglaze::cli {
namespace {

// Hands argument lists to the command line parser and checks the Command variant it returns or the
// UsageError it throws; no frame is rendered. Parse takes the arguments that follow the program
// name, and ParseRender puts a valid input and output in front of the options under test. Accepted
// lines are unpacked with std::get, while refused lines sit in a table that a parameterized test
// runs row by row. The tests near the end leave the command line aside and call the value readers
// for popup choices, frame rates and accumulation curves directly.
Command Parse(std::vector<std::string> args) {
    return ParseCommandLine(args);
}

// Appends the extra arguments to a complete render command, so a test names only the options it is
// about. If the line parses as another command, std::get throws std::bad_variant_access and the
// test fails.
RenderOptions ParseRender(std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", "in.%04d.png", "-o", "out.%04d.png"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::get<RenderOptions>(Parse(args));
}

TEST(CommandLine, RenderDefaultsAreTheEffectsDefaults) {
    const RenderOptions options = ParseRender({});
    EXPECT_EQ(options.input, "in.%04d.png");
    EXPECT_EQ(options.output, "out.%04d.png");
    EXPECT_FALSE(options.transfer);  // the module's default
    EXPECT_FALSE(options.clearTo);
    // 75 percent in 16.16 fixed point: 0.75 * 65536 = 49152 = 0xC000.
    EXPECT_EQ(options.accumulation.FixedAt(0), 0xC000);
    EXPECT_FALSE(options.depth);
    EXPECT_FALSE(options.frames);
    EXPECT_FALSE(options.quiet);
}

TEST(CommandLine, RenderTakesEveryOptionInBothSpellings) {
    // Values come both attached (--depth=16, one argument) and separate (--fps 29.97, two
    // arguments), mixed with flags that take none. A flag that swallowed the argument after it
    // would upset the options that follow.
    const RenderOptions options =
        ParseRender({"--transfer=screen", "--accumulation", "50", "--clear-to=current-frame",
                     "--frames", "3-9", "--depth=16", "--fps", "29.97", "--module", "m.so",
                     "--allow-gaps", "-q", "--compression=piz", "--no-alpha"});
    EXPECT_EQ(options.transfer, "screen");
    EXPECT_EQ(options.accumulation.FixedAt(0), 0x8000);
    EXPECT_EQ(options.clearTo, "current-frame");
    // ASSERT rather than EXPECT, because the next lines dereference the optional.
    ASSERT_TRUE(options.frames);
    EXPECT_EQ(options.frames->first, 3);
    EXPECT_EQ(options.frames->last, 9);
    EXPECT_EQ(options.depth, 16);
    // 29.97 becomes the exact NTSC ratio, not 2997/100. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(options.fps, (FrameRate{30000, 1001}));
    EXPECT_EQ(options.module, "m.so");
    EXPECT_TRUE(options.allowGaps);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.compression, "piz");
    EXPECT_TRUE(options.noAlpha);
}

TEST(CommandLine, ChunkTakesARangeAndAPrerollThatDefaultsToAuto) {
    const RenderOptions automatic = ParseRender({"--chunk", "31-60"});
    ASSERT_TRUE(automatic.chunk);
    EXPECT_EQ(automatic.chunk->first, 31);
    EXPECT_EQ(automatic.chunk->last, 60);
    // An empty preroll is how auto is stored, whether the option is left out or spelled out as
    // auto.
    EXPECT_FALSE(automatic.preroll);
    // A chunk does not fill in frames as well; the two are separate ranges, and giving both is an
    // error.
    EXPECT_FALSE(automatic.frames);
    EXPECT_FALSE(ParseRender({"--chunk=31-60", "--preroll=auto"}).preroll);
    // An explicit 0 is a set value and so differs from auto. --preroll also stands before the
    // --chunk it depends on, so that dependency can be judged only once the whole line is read.
    // 1-1 is a valid range of one frame.
    EXPECT_EQ(ParseRender({"--preroll", "0", "--chunk", "1-1"}).preroll, 0);
    EXPECT_EQ(ParseRender({"--chunk", "31-60", "--preroll", "250"}).preroll, 250);
}

TEST(CommandLine, DemoAndInfo) {
    const auto demo = std::get<DemoOptions>(Parse({"demo"}));
    EXPECT_EQ(demo.outputDir, "out/demo");
    const auto small =
        std::get<DemoOptions>(Parse({"demo", "-o", "d", "--size=64x36", "--length", "12"}));
    EXPECT_EQ(small.outputDir, "d");
    EXPECT_EQ(small.width, 64);
    EXPECT_EQ(small.height, 36);
    EXPECT_EQ(small.length, 12);
    EXPECT_EQ(std::get<InfoOptions>(Parse({"info", "x.so"})).module, "x.so");
    // The module is optional for info, whereas validate without one is a mistake.
    EXPECT_EQ(std::get<InfoOptions>(Parse({"info"})).module, "");
}

TEST(CommandLine, ValuesAreReadAsTyped) {
    // A leading zero does not make the number octal: 010 is ten, not eight.
    EXPECT_EQ(ParseRender({"--threads", "010"}).threads, 10);
    // The last of a repeated option counts.
    EXPECT_EQ(ParseRender({"--threads", "2", "--depth=8", "--threads=4"}).threads, 4);
    // A file may be named like a command.
    EXPECT_EQ(std::get<RenderOptions>(Parse({"render", "demo", "-o", "info"})).input, "demo");
    // The second word is a value even when it spells a command; only the first word selects one.
    EXPECT_EQ(std::get<InfoOptions>(Parse({"info", "validate"})).module, "validate");
    // A lone dash counts as a plain argument, not as the start of an option, both as the INPUT and
    // as the value of -o.
    EXPECT_EQ(std::get<RenderOptions>(Parse({"render", "-", "-o", "-"})).output, "-");
}

TEST(CommandLine, ValidateTakesTheValidatorsArguments) {
    // The module stands between the options here, so its position among them must not matter.
    const auto options = std::get<ValidateOptions>(
        Parse({"validate", "--seed=7", "fx.so", "--level", "3", "--seconds", "0.5"}));
    EXPECT_EQ(options.module, "fx.so");
    EXPECT_EQ(options.seed, 7u);
    EXPECT_EQ(options.level, 3);
    // An exact comparison works because 0.5 has an exact binary representation.
    EXPECT_EQ(options.seconds, 0.5);
    EXPECT_EQ(std::get<ValidateOptions>(Parse({"validate", "fx.so"})).level, 2);
}

// --help wins over anything else on the line, then --version: the arguments beside them need
// not make a command.
TEST(CommandLine, HelpAndVersionWinOverMistakes) {
    // Each row sets exactly one of the two pointers, and helpStart alone decides which kind of
    // request the loop expects.
    struct Case {
        std::vector<std::string> args;
        const char* helpStart;  // null: a version request
        const char* module;     // for a version request
    };
    // Several rows hold values that are errors on their own, such as --depth 32, --size big and
    // --level 9, or lack the -o that render needs. With both requests on one line, help wins. A
    // version request takes its module from --module, or from the positional argument of info and
    // validate; the a.png of render is not taken for one.
    const Case cases[] = {
        {{"--help"}, "afterglaze: trails from the Afterglaze", nullptr},
        {{"help", "render"}, "afterglaze: trails from the Afterglaze", nullptr},
        {{"help", "--help"}, "afterglaze: trails from the Afterglaze", nullptr},
        {{"render", "--help"}, "Usage: afterglaze render [OPTIONS] INPUT\n", nullptr},
        {{"render", "a.png", "--depth", "32", "-h", "--version"},
         "Usage: afterglaze render ",
         nullptr},
        {{"demo", "--size", "big", "--help"}, "Usage: afterglaze demo [OPTIONS]\n", nullptr},
        {{"validate", "-h"}, "Usage: afterglaze validate [OPTIONS] MODULE\n", nullptr},
        {{"--version"}, nullptr, ""},
        {{"--version", "--module", "m.so"}, nullptr, "m.so"},
        {{"render", "a.png", "--version", "--module=m.so"}, nullptr, "m.so"},
        {{"render", "a.png", "--depth", "32", "--module", "m.so", "--version"}, nullptr, "m.so"},
        {{"demo", "--version", "--length", "1"}, nullptr, ""},
        {{"info", "x.so", "--version"}, nullptr, "x.so"},
        {{"validate", "x.so", "--version", "--level", "9"}, nullptr, "x.so"},
    };
    for (const Case& c : cases) {
        const Command command = Parse(c.args);
        if (c.helpStart) {
            // The kind is asserted first, since std::get on the wrong alternative would throw. A
            // failed ASSERT leaves the test function, so the rows after it do not run.
            ASSERT_TRUE(std::holds_alternative<HelpRequest>(command)) << c.args[0];
            // Only the beginning is compared, which leaves the rest of the help text free to
            // change.
            EXPECT_TRUE(std::get<HelpRequest>(command).text.starts_with(c.helpStart))
                << std::get<HelpRequest>(command).text;
        } else {
            ASSERT_TRUE(std::holds_alternative<VersionRequest>(command)) << c.args[0];
            EXPECT_EQ(std::get<VersionRequest>(command).module, c.module);
        }
    }
}

struct BadCommandLine {
    std::vector<std::string> args;
    const char* message;  // the whole message, or its start when it ends in "..."
};

// GoogleTest finds this overload through the parameter's namespace and uses it to print a row as
// the words typed. Without it a failure would show the struct as raw bytes. It has to stay in the
// same namespace as BadCommandLine.
void PrintTo(const BadCommandLine& c, std::ostream* os) {
    for (const auto& arg : c.args) *os << arg << ' ';
}

// Holds no state; it only ties the parameter type to the test, and the rows arrive through the
// instantiation below the table.
class CommandLineMistake : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(CommandLineMistake, IsOneLineNamingTheProblem) {
    try {
        Parse(GetParam().args);
        // FAIL returns from the test instead of throwing, so the handler below does not see it. An
        // exception of another type is not caught here either, and GoogleTest reports it as a
        // failure.
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        std::string expected = GetParam().message;
        std::string message = error.what();
        // Looked for before the message is cut, so a line break is found even beyond the part that
        // a row with "..." compares.
        EXPECT_EQ(message.find('\n'), std::string::npos);
        if (expected.ends_with("...")) {
            // Drops the dots and cuts the message to the same length: "--fps -25: must be a
            // number..." is compared up to "number". std::min leaves a shorter message as it is,
            // where resize would pad it with null characters.
            expected.resize(expected.size() - 3);
            message.resize(std::min(message.size(), expected.size()));
        }
        EXPECT_EQ(message, expected);
    }
}

// The texts are compared character by character, so rewording a message in the parser means
// changing its row here. Messages repeat the option as it was spelled (-o or --output) and the
// value as it was typed. Values with a leading dash, such as -5, must reach the option's own check
// instead of being taken for options. An attached empty value (--compression=) and a separate
// empty argument give different messages.
const BadCommandLine kMistakes[] = {
    {{}, "no command given; afterglaze --help lists them"},
    {{"paint"}, "unknown command \"paint\"; the commands are render, demo, info, validate"},
    {{"render", "in.png"}, "render needs -o OUTPUT"},
    {{"render", "-o", "out.png"}, "render needs an INPUT"},
    {{"render", "a.png", "b.png", "-o", "c.png"}, "unexpected argument \"b.png\" for render"},
    {{"render", "a.png", "-o"}, "-o needs a value"},
    {{"render", "a.png", "-o", "b.png", "--speed", "2"},
     "unknown option --speed for render; afterglaze --help lists them"},
    {{"render", "a.png", "-o", "b.png", "--accumulation", "101"},
     "--accumulation 101: 101 is above 100"},
    {{"render", "a.png", "-o", "b.png", "--accumulation", "-5"},
     "--accumulation -5: \"-5\" is not a percentage (0 to 100)"},
    {{"render", "a.png", "-o", "b.png", "--accumulation", "lots"},
     "--accumulation lots: \"lots\" is not a percentage (0 to 100)"},
    {{"render", "a.png", "-o", "b.png", "--accumulation", "0=75,48"},
     "--accumulation 0=75,48: \"48\" is not FRAME=PERCENT"},
    {{"render", "a.png", "-o", "b.png", "--accumulation", "10=75,5=95"},
     "--accumulation 10=75,5=95: keyframes must be in increasing order"},
    {{"render", "a.png", "-o", "b.png", "--accumulation", "0=75,48=120"},
     "--accumulation 0=75,48=120: 120 is above 100"},
    {{"render", "a.png", "-o", "b.png", "--depth", "32"}, "--depth 32: must be 8 or 16"},
    {{"render", "a.png", "-o", "b.png", "--frames", "9-3"},
     "--frames 9-3: the last frame comes before the first"},
    {{"render", "a.png", "-o", "b.png", "--frames", "all"},
     "--frames all: expected FIRST-LAST, for example 1-48"},
    {{"render", "a.png", "-o", "b.png", "--chunk", "60-31"},
     "--chunk 60-31: the last frame comes before the first"},
    {{"render", "a.png", "-o", "b.png", "--chunk", "31"},
     "--chunk 31: expected FIRST-LAST, for example 1-48"},
    {{"render", "a.png", "-o", "b.png", "--chunk", "1-30", "--frames", "1-30"},
     "--chunk and --frames cannot go together: --chunk renders a part of the whole shot, "
     "--frames a shot of its own"},
    {{"render", "a.png", "-o", "b.png", "--preroll", "10"}, "--preroll needs --chunk"},
    {{"render", "a.png", "-o", "b.png", "--preroll", "auto"}, "--preroll needs --chunk"},
    {{"render", "a.png", "-o", "b.png", "--chunk", "1-30", "--preroll", "-3"},
     "--preroll -3: must be a number of frames or auto"},
    {{"render", "a.png", "-o", "b.png", "--chunk", "1-30", "--preroll", "long"},
     "--preroll long: must be a number of frames or auto"},
    {{"render", "a.png", "-o", "b.png", "--fps", "0"},
     "--fps 0: must be a number of frames per second above 0, such as 25, 29.97 or 30000/1001"},
    {{"render", "a.png", "-o", "b.png", "--fps", "30000/0"}, "--fps 30000/0: must be a number..."},
    {{"render", "a.png", "-o", "b.png", "--fps", "-25"}, "--fps -25: must be a number..."},
    {{"render", "a.png", "-o", "b.png", "--quality", "high"},
     "--quality high: must be a whole number from 0 to 100"},
    {{"render", "a.png", "-o", "b.mp4", "--no-alpha=1"}, "--no-alpha takes no value"},
    {{"render", "a.png", "-o", "b.png", "--quiet=yes"}, "--quiet takes no value"},
    {{"render", "a.png", "-o", "b.png", "--compression="}, "--compression needs a value"},
    {{"render", "a.png", "-o", "b.png", "--compression", ""}, "--compression needs a name"},
    {{"render", "a.png", "--output"}, "--output needs a value"},
    {{"render", "a.png", "-o", ""}, "render needs -o OUTPUT"},
    // CLI11 alone would read these as octal, hexadecimal or a flag's "false".
    {{"render", "a.png", "-o", "b.png", "--threads", "0x10"},
     "--threads 0x10: must be a whole number from 1 to 256"},
    {{"render", "a.png", "-o", "b.png", "--quality", " 5"},
     "--quality  5: must be a whole number from 0 to 100"},
    {{"demo", "--quiet=false"}, "--quiet takes no value"},
    {{"demo", "-o", ""}, "-o needs a directory"},
    {{"demo", "--size", "big"}, "--size big: expected WIDTHxHEIGHT, for example 320x180"},
    {{"demo", "--size", "8x8"}, "--size width 8: must be a whole number from 16 to 4096"},
    {{"demo", "--length", "1"}, "--length 1: must be a whole number from 2 to 10000"},
    {{"demo", "extra"}, "unexpected argument \"extra\" for demo"},
    {{"info", "a.so", "b.so"}, "unexpected argument \"b.so\" for info"},
    {{"info", "--module", "a.so"},
     "unknown option --module for info; afterglaze --help lists them"},
    {{"validate"}, "validate needs a MODULE"},
    {{"validate", "a.so", "--speed", "3"},
     "unknown option --speed for validate; afterglaze --help lists them"},
    {{"validate", "a.so", "--level", "4"}, "--level 4: must be 1, 2 or 3"},
    {{"--module", "a.so"}, "--module needs --version"},
    {{"--quiet"}, "unknown command \"--quiet\"; the commands are render, demo, info, validate"},
};

// Makes one test per row, numbered from 0 in table order, so a row inserted in the middle shifts
// the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Mistakes, CommandLineMistake, ::testing::ValuesIn(kMistakes));

// A popup's items in the shape the module declares them: a separator line among the choices.
const std::vector<std::string> kItems = {
    "Blend",      "Composite Over",  "Composite Under", "(-",
    "Soft Light", "Blend - Classic", "(Disabled",       "Composite Under - Classic"};

TEST(ChoiceNames, MatchWithoutRegardToCaseOrSeparators) {
    struct Case {
        const char* typed;
        int value;
    };
    // The value is the item's position in kItems counted from 1, with separators and disabled
    // items included: "(-" takes 4, so Soft Light is 5, and "(Disabled" takes 7, so the last item
    // is 8.
    for (Case c : {Case{"Blend", 1}, Case{"blend", 1}, Case{"Composite Over", 2},
                   Case{"COMPOSITE-UNDER", 3}, Case{"soft_light", 5}, Case{"Blend - Classic", 6},
                   Case{"blend-classic", 6}, Case{"  Composite  Under -- Classic ", 8}}) {
        const Choice choice = ParseChoice(kItems, "--transfer", c.typed);
        EXPECT_EQ(choice.value, c.value) << c.typed;
        // Minus one turns the position into an index. The name that comes back is the declared
        // spelling, not the typed one.
        EXPECT_EQ(choice.name, kItems[c.value - 1]) << c.typed;
    }
}

TEST(ChoiceNames, SeparatorsAndDisabledItemsAreNoChoices) {
    const auto choices = OfferedChoices(kItems);
    // Eight items less one separator and one disabled item. ASSERT guards the indexing below.
    ASSERT_EQ(choices.size(), 6u);
    EXPECT_EQ(choices[3].name, "Soft Light");
    // Leaving items out does not renumber the rest: index 3 among the offered choices still has
    // value 5.
    EXPECT_EQ(choices[3].value, 5);
    EXPECT_EQ(choices.back().value, 8);
    for (const char* typed : {"(-", "", "(Disabled", "disabled", "glow"}) {
        try {
            ParseChoice(kItems, "--transfer", typed);
            // ADD_FAILURE records the failure and lets the loop go on to the remaining inputs.
            ADD_FAILURE() << typed << " accepted";
        } catch (const UsageError& error) {
            // The message quotes the input unchanged and lists the choices in a form that can be
            // typed without quoting: "Blend - Classic" appears as blend-classic.
            EXPECT_EQ(std::string(error.what()),
                      "--transfer \"" + std::string(typed) +
                          "\": unknown; choose one of blend, composite-over, composite-under, "
                          "soft-light, blend-classic, composite-under-classic");
        }
    }
}

TEST(FrameRates, KeepTheRatioAsGivenAndReadNtscDecimalsAsThe1001Family) {
    struct Case {
        const char* text;
        FrameRate rate;
    };
    // A plain decimal becomes a fraction and is reduced: 12.5 = 125/10 = 25/2. 23.976 equals
    // 2997/125, yet only the ratio spelling keeps that value; the decimal spelling means
    // 24000/1001. Zeros at either end do not hinder the match, as 059.940 shows.
    for (Case c : {// Ratios and plain decimals as written, reduced.
                   Case{"24", {24, 1}}, Case{"30000/1001", {30000, 1001}}, Case{"50/2", {25, 1}},
                   Case{"0.5", {1, 2}}, Case{"12.5", {25, 2}}, Case{"2997/125", {2997, 125}},
                   Case{"2997/100", {2997, 100}},
                   // The NTSC spellings, also with trailing zeros.
                   Case{"23.976", {24000, 1001}}, Case{"29.97", {30000, 1001}},
                   Case{"47.952", {48000, 1001}}, Case{"59.94", {60000, 1001}},
                   Case{"119.88", {120000, 1001}}, Case{"29.970", {30000, 1001}},
                   Case{"059.940", {60000, 1001}},
                   // Near them but other decimals: as written.
                   Case{"23.98", {1199, 50}}, Case{"23.976001", {23976001, 1000000}},
                   Case{"29.9", {299, 10}}, Case{"59.97", {5997, 100}}, Case{"119.8", {599, 5}}}) {
        EXPECT_EQ(ParseFrameRate(c.text), c.rate) << c.text;
    }
    // Covers a zero rate, a zero denominator, an exponent, a dot without digits after it, empty
    // text and trailing letters. 1001/1 is refused as well, though it is well formed and above 0.
    for (const char* bad : {"0", "0/1", "1/0", "1001/1", "1e3", "25.", "", "24fps"}) {
        EXPECT_FALSE(ParseFrameRate(bad)) << bad;
    }
    // 30 * 1001 / 30000 = 1.001 seconds, written with six decimals.
    EXPECT_EQ((FrameRate{30000, 1001}).SecondsAt(30), "1.001000");
    // 1/24 is 0.0416666..., so the last digit is rounded, not cut off.
    EXPECT_EQ((FrameRate{24, 1}).SecondsAt(1), "0.041667");
}

TEST(AccumulationCurve, PercentBecomesTheSlidersFixedValue) {
    struct Case {
        const char* text;
        PF_Fixed fixed;
    };
    // The fixed value is percent / 100 * 65536, so 37.5 gives 24576 = 0x6000 and 100 gives
    // 0x10000, which is 1.0.
    for (Case c : {Case{"0", 0}, Case{"25", 0x4000}, Case{"50", 0x8000}, Case{"75", 0xC000},
                   Case{"100", 0x10000}, Case{"37.5", 0x6000}, Case{"100.0", 0x10000}}) {
        EXPECT_EQ(AccumulationCurve::Parse(c.text).FixedAt(7), c.fixed) << c.text;
    }
}

TEST(AccumulationCurve, KeyframesStepLinearlyAndHoldBeyondTheEnds) {
    const auto curve = AccumulationCurve::Parse("10=50,20=100,30=0");
    EXPECT_TRUE(curve.IsAnimated());
    // Frame 0 lies before the first key, so that key's 50 holds.
    EXPECT_DOUBLE_EQ(curve.PercentAt(0), 50);
    EXPECT_DOUBLE_EQ(curve.PercentAt(10), 50);
    // Halfway between the keys at 10 and 20: 50 + 5/10 * (100 - 50) = 75.
    EXPECT_DOUBLE_EQ(curve.PercentAt(15), 75);
    EXPECT_DOUBLE_EQ(curve.PercentAt(20), 100);
    // One frame past the middle key the next segment applies: 100 + 1/10 * (0 - 100) = 90.
    EXPECT_DOUBLE_EQ(curve.PercentAt(21), 90);
    EXPECT_DOUBLE_EQ(curve.PercentAt(30), 0);
    EXPECT_DOUBLE_EQ(curve.PercentAt(1000), 0);
    EXPECT_EQ(curve.FixedAt(15), 0xC000);
    // Frame 24 is halfway from 75 to 95, thus 85 percent. 0.85 * 65536 = 55705.6, so this also
    // tells rounding (55706) from truncation (55705).
    EXPECT_EQ(AccumulationCurve::Parse("0=75,48=95").FixedAt(24), std::lround(0.85 * 65536));
}

}  // namespace
}  // namespace afterglaze::cli
