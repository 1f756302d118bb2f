/*
 * Builds the table of checks on the first call and hands out the same one afterwards. Levels do
 * not rise with position, so choosing by level means testing each row.
 */
#include "validator/checks.h"

namespace afterglaze::validator {

const std::vector<Check>& AllChecks() {
    static const std::vector<Check> checks = {
        {"identity", 1, CheckIdentity},
        {"lifecycle", 1, CheckLifecycle},
        {"odd hosts", 1, CheckOddHosts},
        {"setup failures", 2, CheckSetupFailures},
        {"failure points", 2, CheckFailurePoints},
        {"random sequences", 1, CheckRandomSequences},
        {"protocol breaks", 3, CheckProtocolBreaks},
    };
    return checks;
}

}  // namespace afterglaze::validator
