// The lifecycle scenarios: the ways a host uses an effect, one varying thing each.
#pragma once

#include <vector>

#include "validator/step.h"

namespace afterglaze::validator {

std::vector<Scenario> LifecycleScenarios();

}  // namespace afterglaze::validator
