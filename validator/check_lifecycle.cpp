// Every lifecycle scenario with nothing injected: nothing may fail, and every render's output
// must be written, or left alone where the effect is defined to leave it.
#include "validator/checks.h"
#include "validator/scenario_run.h"
#include "validator/scenarios.h"

namespace afterglaze::validator {

void CheckLifecycle(CheckContext& context) {
    int run = 0;
    for (const Scenario& scenario : ScenariosToRun(context, "lifecycle")) {
        if (scenario.breaksProtocol) continue;
        RunScenario(context, scenario, "lifecycle");
        ++run;
    }
    context.report.log() << "  " << run << " scenarios\n";
}

}  // namespace afterglaze::validator
