// One run of a scenario in a fresh host, with or without a host failure injected.
#pragma once

#include <optional>
#include <vector>

#include "validator/checks.h"
#include "validator/fault_injector.h"
#include "validator/step.h"

namespace afterglaze::validator {

struct ScenarioRun {
    bool completed = false;
    bool faultFired = false;
    std::vector<CallRecord> journal;  // every call that could fail, in order
};

ScenarioRun RunScenario(CheckContext& context, const Scenario& scenario, const char* check,
                        const std::optional<InjectedFault>& fault = std::nullopt);

}  // namespace afterglaze::validator
