/*
 * Takes a validation from command-line words to an exit status, putting crash reporting in place
 * before the run starts.
 */
#include "validator/validate_command.h"

#include <random>

#include "validator/crash_report.h"
#include "validator/run_validation.h"

namespace afterglaze::validator {

int RunValidate(const ValidationOptions& options, std::ostream& out) {
    InstallCrashReport();
    return RunValidation(options, out);
}

int RunValidateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ValidateRequest request;
    try {
        // random_device yields an unsigned int, so a default seed spans less than the 64 bits
        // --seed accepts.
        request = ParseValidateArguments(args, std::random_device{}());
    } catch (const ValidateUsageError& error) {
        err << "afterglaze validate: " << error.what() << "\n";
        return 2;
    }
    // Comes before the run because module may be empty when help was asked for.
    if (request.help) {
        out << ValidateUsage();
        return 0;
    }
    return RunValidate(request.options, out);
}

}  // namespace afterglaze::validator
