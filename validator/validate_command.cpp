/*
 * Turns the words after "validate" into a ValidateRequest and runs it. RunValidateCommand supplies
 * a random seed, which parsing keeps unless --seed replaces it, then either prints the usage or
 * starts the validation. The number parsers refuse bad text by throwing ValidateUsageError, which
 * becomes a message on err and exit status 2.
 */
#include "validator/validate_command.h"

#include <charconv>
#include <random>

#include "validator/crash_report.h"
#include "validator/run_validation.h"

namespace afterglaze::validator {
namespace {

// One day, 86400 seconds, which also fits the int used to print the limit in the error message.
constexpr double kMostSeconds = 24 * 60 * 60;

// Accepts text only if the number takes up all of it: "12x" stops early and is refused. Leading
// spaces, a plus sign and values too large for Number fail too, as does a minus sign when Number
// is unsigned.
template <typename Number>
bool ParseWhole(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

uint64_t ParseSeed(const std::string& text) {
    uint64_t seed = 0;
    if (!ParseWhole(text, seed)) {
        throw ValidateUsageError("--seed " + text + ": must be a whole number from 0 to " +
                                 std::to_string(UINT64_MAX));
    }
    return seed;
}

double ParseSeconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    // Written as !(seconds >= 0) so that "nan", which from_chars accepts, is refused along with
    // negatives; "inf" falls to the upper limit. Fractions and exponents pass, so "1e3" means 1000
    // seconds.
    if (text.empty() || error != std::errc() || stop != end || !(seconds >= 0) ||
        seconds > kMostSeconds) {
        throw ValidateUsageError("--seconds " + text + ": must be a number of seconds from 0 to " +
                                 std::to_string(static_cast<int>(kMostSeconds)));
    }
    return seconds;
}

int ParseLevel(const std::string& text) {
    int level = 0;
    if (!ParseWhole(text, level) || level < kMinLevel || level > kMaxLevel) {
        // The message spells the levels out, so it has to change together with kMinLevel and
        // kMaxLevel.
        throw ValidateUsageError("--level " + text + ": must be 1, 2 or 3");
    }
    return level;
}

}  // namespace

// Options and the module may come in any order, and when an option is repeated the last value
// wins.
ValidateRequest ParseValidateArguments(const std::vector<std::string>& args, uint64_t randomSeed) {
    ValidateRequest request;
    request.options.seed = randomSeed;
    bool haveModule = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first '=', so "--seed=7" becomes "--seed" and "7". Words without the
        // leading dashes stay whole, which lets a module path contain '='. The value must be
        // copied before name is cut short.
        if (name.starts_with("--") && name.find('=') != std::string::npos) {
            value = name.substr(name.find('=') + 1);
            name.resize(name.find('='));
            inlineValue = true;
        }
        // Advances i when the value is the following word, so a branch may call it only once. That
        // word is taken even if it starts with a dash: "--seconds -5" reaches ParseSeconds and is
        // refused there. "--seed=" yields an empty value and does not consume the next word.
        const auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 == args.size()) throw ValidateUsageError(name + " needs a value");
            return args[++i];
        };
        if (name == "-h" || name == "--help") {
            request.help = true;
        } else if (name == "--seed") {
            request.options.seed = ParseSeed(next());
        } else if (name == "--seconds") {
            request.options.seconds = ParseSeconds(next());
        } else if (name == "--level") {
            request.options.level = ParseLevel(next());
        } else if (name.starts_with("-")) {
            // Tested before the module branch, so a path starting with a dash has to be given as
            // "./-name".
            throw ValidateUsageError("unknown option " + name + " for validate");
        } else if (haveModule) {
            throw ValidateUsageError("unexpected argument \"" + name + "\" for validate");
        } else {
            request.options.module = name;
            haveModule = true;
        }
    }
    if (!haveModule && !request.help) throw ValidateUsageError("validate needs a MODULE");
    return request;
}

// The defaults quoted here, 10 seconds and level 2, repeat the initial values in ValidationOptions
// and must be kept equal to them.
std::string ValidateUsage() {
    return R"(Usage: afterglaze validate MODULE [--seed N] [--seconds S] [--level 1-3]

Proves an effect module under host failures, odd hosts and bad input, through the reference
host: its identity, lifecycle scenarios with every output checked, every host call failed in
turn, and random command sequences. Prints each finding with its scenario, seed and call, then
a summary; exits with 1 when anything was found.

  --seed N       where every pattern and random choice starts (default: a random seed, logged)
  --seconds S    how long to run random sequences (default 10; 0 runs none)
  --level 1-3    1: identity, lifecycle, odd hosts, random sequences without host failures;
                 2: and every failure point, random host failures (default);
                 3: and the 1920x1080 scenario's failure points, more error codes, larger
                    frames, and hosts that break the protocol
Each check runs in a process of its own where the system allows, so that a crash in the
effect is reported as a finding and the run goes on.
)";
}

int RunValidateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ValidateRequest request;
    try {
        // Only usage mistakes are caught; any other exception, including one from RunValidation
        // below, goes on to the caller.
        request = ParseValidateArguments(args, std::random_device{}());
    } catch (const ValidateUsageError& error) {
        err << "afterglaze validate: " << error.what() << "\n";
        return 2;
    }
    if (request.help) {
        out << ValidateUsage();
        return 0;
    }
    // Comes after the early returns and before the run, so usage mistakes and help never install
    // it.
    InstallCrashReport();
    return RunValidation(request.options, out);
}

}  // namespace afterglaze::validator
