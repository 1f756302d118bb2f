// The validate command as a program runs it:
//     afterglaze validate MODULE [--seed N] [--seconds S] [--level 1-3]
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "validator/validation_options.h"

namespace afterglaze::validator {

// A mistake on the command line; its text names the option and what is wrong with it.
class ValidateUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ValidateRequest {
    ValidationOptions options;
    bool help = false;
};

// args: what follows "validate". randomSeed is the seed when none is given. Throws
// ValidateUsageError.
ValidateRequest ParseValidateArguments(const std::vector<std::string>& args, uint64_t randomSeed);

std::string ValidateUsage();

// The exit status: 0 when nothing was found, 1 for findings, 2 for a mistake on the command
// line.
int RunValidateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace afterglaze::validator
