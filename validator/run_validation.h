// The validator's one entry: every check of the level against one module, findings as they
// come and a summary at the end.
#pragma once

#include <ostream>

#include "validator/validation_options.h"

namespace afterglaze::validator {

// 0 when nothing was found, 1 otherwise (a module that cannot be loaded included).
int RunValidation(const ValidationOptions& options, std::ostream& log);

}  // namespace afterglaze::validator
