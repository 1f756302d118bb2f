// The effect loaded into a reference host and set up (registration, GLOBAL_SETUP,
// PARAMS_SETUP), as a host keeps a plug-in loaded while instances come and go. Driver runs
// use it one after another; each starts from what the one before left.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "reference_host/reference_host.h"

namespace afterglaze::validator {

class EffectSession {
  public:
    // Throws refhost::HostError when the module cannot be loaded or set up.
    explicit EffectSession(const std::filesystem::path& module);

    refhost::HostServices& host() { return *host_; }
    refhost::Effect& effect() { return *effect_; }

    // Sends GLOBAL_SETDOWN; what went wrong, if anything.
    std::optional<std::string> Close();

  private:
    std::unique_ptr<refhost::HostServices> host_;
    std::unique_ptr<refhost::Effect> effect_;
};

}  // namespace afterglaze::validator
