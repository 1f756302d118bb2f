// An effect module as a host finds it: loaded by path, identified by its PiPL, its entry
// points resolved. Nothing is called yet.
#pragma once

#include <filesystem>

#include "hostapi/pf_effect_api.h"
#include "reference_host/module_library.h"
#include "reference_host/pipl_decoder.h"

namespace afterglaze::refhost {

class EffectModule {
  public:
    // Loads the module, reads and decodes its PiPL, and resolves the command entry point named
    // there (for 64-bit Windows, '8664') and PluginDataEntryFunction2. Throws HostError when any
    // of these is missing or the PiPL does not describe an effect.
    explicit EffectModule(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return library_.path(); }
    const Pipl& pipl() const { return pipl_; }
    PF_MainEntryFunc mainEntry() const { return mainEntry_; }
    PF_PluginDataEntryFunc2 registrationEntry() const { return registrationEntry_; }

  private:
    ModuleLibrary library_;
    Pipl pipl_;
    PF_MainEntryFunc mainEntry_;
    PF_PluginDataEntryFunc2 registrationEntry_;
};

}  // namespace afterglaze::refhost
