// The validate command as a program runs it:
//     afterglaze validate MODULE [--seed N] [--seconds S] [--level 1-3]
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "validator/validate_arguments.h"
#include "validator/validation_options.h"

namespace afterglaze::validator {

// A validation run as the command makes it, with a crash reported as it happens: 0 when
// nothing was found, 1 for findings.
int RunValidate(const ValidationOptions& options, std::ostream& out);

// afterglaze-validate: the exit status is 0 when nothing was found, 1 for findings, 2 for a
// mistake on the command line.
int RunValidateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace afterglaze::validator
