// One run of a scenario, with or without a host failure injected: in a session of its own, or
// in one that the runs of a scenario share.
#pragma once

#include <optional>
#include <vector>

#include "reference_host/call_ledger.h"
#include "validator/checks.h"
#include "validator/effect_session.h"
#include "validator/step.h"

namespace afterglaze::validator {

struct ScenarioRun {
    bool completed = false;
    bool faultFired = false;
    std::vector<refhost::CallRecord> journal;  // every call that could fail, in order
};

// The lifecycle scenarios for the module under check; none, and a finding of the check, when
// the module cannot be loaded to read them.
std::vector<Scenario> ScenariosToRun(CheckContext& context, const char* check);

ScenarioRun RunScenario(CheckContext& context, const Scenario& scenario, const char* check,
                        EffectSession* session = nullptr,
                        const std::optional<refhost::CallFault>& fault = std::nullopt);

}  // namespace afterglaze::validator
