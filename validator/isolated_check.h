// Runs a check in a process of its own where the system allows it (POSIX), its log streamed
// into this one's: should the effect crash, the crash is one more finding, and the run goes on.
// Elsewhere the check runs in this process, where a crash ends the run.
#pragma once

#include "validator/checks.h"

namespace afterglaze::validator {

void RunIsolated(const Check& check, CheckContext& context);

}  // namespace afterglaze::validator
