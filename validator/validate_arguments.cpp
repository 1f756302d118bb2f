/*
 * Turns command-line words into ValidationOptions. DeclareValidateArguments ties each argument to
 * a callback that writes straight into the caller's options, so that object must stay in place
 * until parsing is done. ParseValidateArguments sets the seed, declares, then parses, and brings
 * the CLI library's errors and the callbacks' own down to one exception type, unless help was
 * asked for. ValidateUsage makes the same declarations without parsing, so help and parser stay in
 * step.
 */
#include "validator/validate_arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "arguments/help_layout.h"
#include "arguments/parse_arguments.h"
#include "arguments/whole_number.h"
#include "validator/check_names.h"

namespace afterglaze::validator {
namespace {

// A day, 86400 seconds. Being whole, it comes through the cast to int in the --seconds message
// unchanged.
constexpr double kMostSeconds = 24 * 60 * 60;

// The messages call it "validate" in both programs; afterglaze-validate has no other help to
// point to.
const arguments::CommandWords kWords = {"validate", ""};

uint64_t ParseSeed(const std::string& text) {
    uint64_t seed = 0;
    if (!arguments::ParseWholeNumber(text, seed)) {
        throw ValidateUsageError("--seed " + text + ": must be a whole number from 0 to " +
                                 std::to_string(UINT64_MAX));
    }
    return seed;
}

double ParseSeconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    // from_chars stops at the first character it can't use, so "10s" yields 10 but leaves stop
    // short of end and is refused. It also reads "nan" and "inf": !(seconds >= 0) catches NaN,
    // which seconds < 0 would let through, and infinity is above the upper limit.
    if (text.empty() || error != std::errc() || stop != end || !(seconds >= 0) ||
        seconds > kMostSeconds) {
        throw ValidateUsageError("--seconds " + text + ": must be a number of seconds from 0 to " +
                                 std::to_string(static_cast<int>(kMostSeconds)));
    }
    return seconds;
}

int ParseLevel(const std::string& text) {
    int level = 0;
    // ParseWholeNumber alone would let 0 or 4 through. The message and the option's help spell the
    // limits out, so they must change along with kMinLevel and kMaxLevel.
    if (!arguments::ParseWholeNumber(text, level) || level < kMinLevel || level > kMaxLevel) {
        throw ValidateUsageError("--level " + text + ": must be 1, 2 or 3");
    }
    return level;
}

// The checks' names as typed: hyphens for spaces, "odd-hosts".
std::string TypedName(std::string_view name) {
    std::string typed(name);
    std::replace(typed.begin(), typed.end(), ' ', '-');
    return typed;
}

std::string CheckList() {
    std::string list;
    for (const CheckName& check : kCheckNames) {
        list += (list.empty() ? "" : ", ") + TypedName(check.name);
    }
    return list;
}

// NAME,... with each name as the log shows it or with hyphens for its spaces.
std::vector<std::string> ParseChecks(const std::string& text) {
    std::vector<std::string> checks;
    std::size_t start = 0;
    // With <=, an empty name after a last comma is still looked up: in "odd-hosts," start reaches
    // 10, which is the size. After the last name comma equals the size, so start goes one past it
    // and the loop ends.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string name = text.substr(start, comma - start);
        // Both spellings become the one with spaces, which is also the form stored. A check whose
        // own name held a hyphen could not be matched.
        std::replace(name.begin(), name.end(), '-', ' ');
        const bool known = std::any_of(kCheckNames.begin(), kCheckNames.end(),
                                       [&](const CheckName& check) { return check.name == name; });
        if (!known) {
            throw ValidateUsageError("--checks " + text + ": \"" + TypedName(name) +
                                     "\" is not a check; the checks are " + CheckList());
        }
        // Repeats are dropped and the order of first mention is kept, so "odd-hosts,odd hosts"
        // gives one entry.
        if (std::find(checks.begin(), checks.end(), name) == checks.end()) checks.push_back(name);
        start = comma + 1;
    }
    return checks;
}

void DeclareStandalone(CLI::App& app, ValidationOptions& options) {
    arguments::UseHouseStyle(app);
    DeclareValidateArguments(app, options);
}

}  // namespace

void DeclareValidateArguments(CLI::App& command, ValidationOptions& options) {
    command.description(
        "validate proves an effect module under host failures, odd hosts and bad input, through "
        "the "
        "reference host: its identity, lifecycle scenarios with every output checked, every host "
        "call failed in turn, and random command sequences. Prints each finding with its "
        "scenario, seed and call, then a summary; exits with 1 when anything was found.");
    command.footer(
        "Each check runs in a process of its own where the system allows, so that a crash in "
        "the effect is reported as a finding and the run goes on.");
    command
        .add_option_function<std::string>(
            "MODULE", [&options](const std::string& text) { options.module = text; },
            "the effect module to check")
        ->required();
    command
        .add_option_function<std::string>(
            "--seed", [&options](const std::string& text) { options.seed = ParseSeed(text); },
            "where every pattern and random choice starts (default: a random seed, logged)")
        ->type_name("N");
    // The defaults named in the help texts here are written by hand and must follow those in
    // ValidationOptions.
    command
        .add_option_function<std::string>(
            "--seconds",
            [&options](const std::string& text) { options.seconds = ParseSeconds(text); },
            "how long to run random sequences (default 10; 0 runs none)")
        ->type_name("S");
    command
        .add_option_function<std::string>(
            "--level", [&options](const std::string& text) { options.level = ParseLevel(text); },
            "1: identity, lifecycle, odd hosts, random sequences without host failures;\n"
            "2: and every failure point, random host failures (default);\n"
            "3: and the 1920x1080 scenario's failure points, more error codes, larger frames, "
            "and hosts that break the protocol")
        ->type_name("1-3");
    command
        .add_option_function<std::string>(
            "--checks", [&options](const std::string& text) { options.checks = ParseChecks(text); },
            "only these checks, whatever the level's own list (the level still sets how far "
            "each goes): " +
                CheckList())
        ->type_name("NAME,...");
}

ValidateRequest ParseValidateArguments(const std::vector<std::string>& args, uint64_t randomSeed) {
    ValidateRequest request;
    // Set before parsing, so that a --seed on the command line overwrites it.
    request.options.seed = randomSeed;
    CLI::App app("", "afterglaze-validate");
    DeclareStandalone(app, request.options);
    try {
        arguments::Parse(app, args);
    } catch (const CLI::ParseError& error) {
        // --help needs no MODULE, and a mistake beside it is none.
        request.help = arguments::HelpAskedOf(app) != nullptr;
        // Thrown from inside a handler, this leaves the function at once; the handler below does
        // not catch it.
        if (!request.help)
            throw ValidateUsageError(arguments::MistakeLine(app, kWords, error, args));
    } catch (const ValidateUsageError&) {
        // Errors from ParseSeed and the other callbacks land here, since they are not a
        // CLI::ParseError. When help is set the options may be only partly filled, so callers must
        // look at help first.
        request.help = arguments::HelpAskedOf(app) != nullptr;
        if (!request.help) throw;
    }
    return request;
}

std::string ValidateUsage() {
    ValidationOptions unused;
    CLI::App app("", "afterglaze-validate");
    DeclareStandalone(app, unused);
    return app.help();
}

}  // namespace afterglaze::validator
