/*
 * Calls the check directly, with the caller's own context and report.
 */
#include "validator/isolated_check.h"

namespace afterglaze::validator {

void RunIsolated(const Check& check, CheckContext& context) {
    check.run(context);
}

}  // namespace afterglaze::validator
