// The validator's checks: small named units, each with the strictness level from which it runs.
#pragma once

#include <vector>

#include "validator/report.h"
#include "validator/validation_options.h"

namespace afterglaze::validator {

struct CheckContext {
    const ValidationOptions& options;
    Report& report;
};

struct Check {
    const char* name;
    int level;
    void (*run)(CheckContext& context);
};

// In the order they run.
const std::vector<Check>& AllChecks();

void CheckIdentity(CheckContext& context);
void CheckLifecycle(CheckContext& context);
void CheckOddHosts(CheckContext& context);
void CheckSetupFailures(CheckContext& context);
void CheckFailurePoints(CheckContext& context);
void CheckRandomSequences(CheckContext& context);
void CheckProtocolBreaks(CheckContext& context);

}  // namespace afterglaze::validator
