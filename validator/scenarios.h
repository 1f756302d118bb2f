// The lifecycle scenarios: the ways a host uses an effect, one varying thing each.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "validator/step.h"

namespace afterglaze::validator {

// The scenarios for a module whose Transfer popup shows these items, separators included:
// some go through every choice it offers.
std::vector<Scenario> LifecycleScenarios(const std::vector<std::string>& transferItems);

// The same for the module at path, whose popup is read by loading it. Throws
// refhost::HostError when it cannot be loaded and set up.
std::vector<Scenario> LifecycleScenarios(const std::filesystem::path& module);

}  // namespace afterglaze::validator
