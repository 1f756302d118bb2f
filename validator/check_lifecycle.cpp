// Every lifecycle scenario with nothing injected: nothing may fail, and every render's output
// must be written, or left alone where the effect is defined to leave it.
#include "validator/checks.h"
#include "validator/scenario_run.h"
#include "validator/scenarios.h"

namespace afterglaze::validator {

void CheckLifecycle(CheckContext& context) {
    const std::vector<Scenario> scenarios = LifecycleScenarios();
    for (const Scenario& scenario : scenarios) RunScenario(context, scenario, "lifecycle");
    context.report.log() << "  " << scenarios.size() << " scenarios\n";
}

}  // namespace afterglaze::validator
