// Hosts that break the protocol, such as an input at another depth than the output. The effect
// need not render anything sensible, but it must not read or write outside the worlds it is
// given, fail in ways the host cannot tell, or leave anything behind.
#include "validator/checks.h"
#include "validator/scenario_run.h"
#include "validator/scenarios.h"

namespace afterglaze::validator {

void CheckProtocolBreaks(CheckContext& context) {
    int run = 0;
    for (const Scenario& scenario : ScenariosToRun(context, "protocol breaks")) {
        if (!scenario.breaksProtocol) continue;
        RunScenario(context, scenario, "protocol breaks");
        ++run;
    }
    context.report.log() << "  " << run << " scenarios\n";
}

}  // namespace afterglaze::validator
