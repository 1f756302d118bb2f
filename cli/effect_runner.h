// The effect as the tool drives it: the module loaded into the reference host, and instances
// of it that render frames in order, as a host renders a layer from its start.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/image.h"
#include "hostapi/pf_effect_api.h"

namespace afterglaze::cli {

// Afterglaze.so (Afterglaze.aex on Windows) in the directory of the running tool.
std::filesystem::path DefaultModulePath();

class EffectInstance {
  public:
    virtual ~EffectInstance() = default;
    // Parameters by their labels and choice texts, as the user sets them in the host.
    virtual void SetChoice(const std::string& label, const std::string& choice) = 0;
    virtual void SetAccumulation(PF_Fixed value) = 0;
    // Renders the next frame at `frame` frames from the layer's start (time 0).
    virtual Image Render(const Image& input, int frame) = 0;
};

class EffectModule {
  public:
    virtual ~EffectModule() = default;
    virtual std::unique_ptr<EffectInstance> NewInstance() = 0;
    // The items of the popup `label` as the module declared it, "(-" separators included.
    // Throws CliError when the module has no such popup.
    virtual std::vector<std::string> PopupItems(const std::string& label) const = 0;
};

// Loads the module and runs its global and parameter setup. Throws CliError naming the module,
// and saying so when the file is not a loadable module at all.
std::unique_ptr<EffectModule> LoadEffectModule(const std::filesystem::path& path);

}  // namespace afterglaze::cli
