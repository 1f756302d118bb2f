// The effect as the tool drives it: the module loaded into the reference host, and instances
// of it that render frames in order, as a host renders a layer from its start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "reference_host/reference_host.h"

namespace afterglaze::cli {

// Afterglaze.so (Afterglaze.aex on Windows) in the directory of the running tool.
std::filesystem::path DefaultModulePath();

// The module loaded into a reference host of its own, set up for use. Commands to it and its
// layers go from one thread at a time.
class HostedEffect {
  public:
    // Throws CliError naming the module, and saying so when the file is not a loadable module
    // at all. The host runs its pixel services on serviceThreads threads, the calling thread
    // among them.
    explicit HostedEffect(const std::filesystem::path& path, int serviceThreads = 1);

    refhost::Effect& effect() { return effect_; }
    // The items of the popup `label` as the module declared it, "(-" separators included.
    // Throws CliError when the module has no such popup.
    std::vector<std::string> PopupItems(const std::string& label) const;

  private:
    refhost::HostServices host_;
    refhost::Effect effect_;
};

// One instance of the effect, as applied to one layer, rendering its frames in order.
class HostedLayer {
  public:
    explicit HostedLayer(HostedEffect& effect) : instance_(effect.effect()) {}

    // Parameters by their labels and choice texts, as the user sets them in the host.
    void SetChoice(const std::string& label, const std::string& choice) {
        instance_.SetChoice(label, choice);
    }
    // An animated slider changes the value the host passes; a still one is set once.
    void SetAccumulation(PF_Fixed value);
    // Renders the next frame at `frame` frames from the layer's start (time 0).
    void Render(const PF_EffectWorld& input, PF_EffectWorld& output, int frame);

  private:
    refhost::EffectInstance instance_;
    PF_Fixed accumulation_ = -1;
};

}  // namespace afterglaze::cli
