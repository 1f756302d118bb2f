/*
 * Joins each name and level in kCheckNames to its function by position, and builds that list once,
 * on the first call.
 */
#include "validator/checks.h"

#include "validator/check_names.h"

namespace afterglaze::validator {

const std::vector<Check>& AllChecks() {
    // In the order of kCheckNames.
    using Run = void (*)(CheckContext&);
    // Both lists must grow together: a name without its function would leave a null pointer here.
    static constexpr std::array<Run, kCheckNames.size()> runs = {
        CheckIdentity,      CheckLifecycle,       CheckOddHosts,       CheckSetupFailures,
        CheckFailurePoints, CheckRandomSequences, CheckProtocolBreaks,
    };
    static const std::vector<Check> checks = [] {
        std::vector<Check> all;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            all.push_back({kCheckNames[i].name.data(), kCheckNames[i].level, runs[i]});
        }
        return all;
    }();
    return checks;
}

}  // namespace afterglaze::validator
