// The validate command's arguments, declared once for `afterglaze validate` and for
// afterglaze-validate:
//     MODULE [--seed N] [--seconds S] [--level 1-3]
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "validator/validation_options.h"

namespace CLI {
class App;
}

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

// Declares MODULE and the options on `command`, with its description; parsing fills `options`,
// and what is not given keeps the value it has there. The options' checks throw
// ValidateUsageError.
void DeclareValidateArguments(CLI::App& command, ValidationOptions& options);

// afterglaze-validate's arguments (args excludes the program name). randomSeed is the seed
// when none is given. Throws ValidateUsageError.
ValidateRequest ParseValidateArguments(const std::vector<std::string>& args, uint64_t randomSeed);

// afterglaze-validate --help.
std::string ValidateUsage();

}  // namespace afterglaze::validator
