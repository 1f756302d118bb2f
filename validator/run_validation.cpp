#include "validator/run_validation.h"

#include <algorithm>
#include <optional>

#include "reference_host/reference_host.h"
#include "validator/checks.h"
#include "validator/crash_report.h"
#include "validator/isolated_check.h"

namespace afterglaze::validator {
namespace {

bool Selected(const ValidationOptions& options, const Check& check) {
    if (options.checks.empty()) return check.level <= options.level;
    return std::find(options.checks.begin(), options.checks.end(), check.name) !=
           options.checks.end();
}

// " --checks NAME,..." when the run named its checks, so that a replay runs the same.
std::string ChecksArgument(const ValidationOptions& options) {
    std::string names;
    for (const std::string& name : options.checks) {
        names += (names.empty() ? "" : ",") + name;
    }
    std::replace(names.begin(), names.end(), ' ', '-');
    return names.empty() ? "" : " --checks " + names;
}

}  // namespace

int RunValidation(const ValidationOptions& given, std::ostream& log) {
    // A path, never a name for the system to look up among its libraries.
    ValidationOptions options = given;
    options.module = std::filesystem::absolute(given.module);
    log << "afterglaze validate " << given.module.string() << ": level " << options.level
        << ", seed " << options.seed << ", " << options.seconds << " s of random sequences\n";
    // Held for the whole run, so that every fresh host below finds the module loaded.
    std::optional<refhost::EffectModule> module;
    try {
        module.emplace(options.module);
    } catch (const std::exception& error) {
        log << "FINDING: " << error.what() << "\n";
        return 1;
    }
    Report report(log);
    CheckContext context{options, report};
    for (const Check& check : AllChecks()) {
        if (!Selected(options, check)) continue;
        log << "[" << check.name << "]\n" << std::flush;
        SetCrashContext(std::string("the ") + check.name + " check");
        RunIsolated(check, context);
    }
    report.PrintSummary();
    if (report.totals().findings == 0) {
        log << "passed\n";
        return 0;
    }
    log << "FAILED; replay with: afterglaze validate " << given.module.string() << " --seed "
        << options.seed << " --level " << options.level << " --seconds " << options.seconds
        << ChecksArgument(options) << "\n";
    return 1;
}

}  // namespace afterglaze::validator
