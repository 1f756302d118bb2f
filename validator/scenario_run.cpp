/*
 * Gets the scenarios for a module and plays one of them through an EffectDriver, turning
 * exceptions into findings so that the caller can go on to the next run.
 */
#include "validator/scenario_run.h"

#include "validator/effect_driver.h"
#include "validator/scenarios.h"

namespace afterglaze::validator {

std::vector<Scenario> ScenariosToRun(CheckContext& context, const char* check) {
    try {
        return LifecycleScenarios(context.options.module);
    } catch (const std::exception& error) {
        context.report.Finding({check, "the module's scenarios", context.options.seed, ""},
                               std::string("the module could not be loaded: ") + error.what());
        return {};
    }
}

ScenarioRun RunScenario(CheckContext& context, const Scenario& scenario, const char* check,
                        EffectSession* session, const std::optional<refhost::CallFault>& fault) {
    const FindingContext where{check, scenario.name, context.options.seed,
                               fault ? Describe(*fault) : ""};
    // Counted before the run starts, so a run that throws is in the totals too.
    ++context.report.totals().scenarioRuns;
    if (fault) ++context.report.totals().failurePoints;
    ScenarioRun run;
    try {
        // Without a session, the driver is built from the module's path.
        auto driver =
            session ? std::make_unique<EffectDriver>(*session, context.report, where)
                    : std::make_unique<EffectDriver>(context.options.module, context.report, where);
        // Armed before the first step, so that the steps' commands all run with the failure in
        // place.
        if (fault) driver->Arm(*fault);
        for (const Step& step : scenario.steps) driver->Apply(step);
        driver->Finish();
        // Set once Finish has returned: after an exception the result keeps completed false and an
        // empty journal.
        run.completed = true;
        run.faultFired = driver->faultFired();
        run.journal = driver->journal();
    } catch (const std::exception& error) {
        context.report.Finding(where, std::string("the run could not go on: ") + error.what());
    }
    return run;
}

}  // namespace afterglaze::validator
