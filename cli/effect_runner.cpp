/*
 * Puts the tool's own terms on top of the reference host: paths become a loaded module, labels
 * become parameter indices, and frame numbers become host times. Failures to load are reported as
 * CliError with the module's path.
 */
#include "cli/effect_runner.h"

#include "cli/cli_error.h"
#include "cli/module_file.h"

namespace afterglaze::cli {
namespace {

const std::filesystem::path& ExistingModule(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw CliError(path.string() +
                       ": no such effect module; build it, or name one with --module");
    }
    RefuseNonModuleFile(path);
    return path;
}

}  // namespace

std::filesystem::path DefaultModulePath() {
#ifdef _WIN32
    const char* name = "Afterglaze.aex";
#else
    const char* name = "Afterglaze.so";
#endif
    std::error_code ec;
    // If the link cannot be read, the bare file name is returned, which then resolves against the
    // current directory.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(name) : self.parent_path() / name;
}

// The try covers the member initialisers, where loading happens. host_ is declared before effect_,
// so it exists when effect_ receives it and outlives it.
HostedEffect::HostedEffect(const std::filesystem::path& path, int serviceThreads) try
    : host_(refhost::HostSettings{.serviceThreads = serviceThreads}),
      effect_(ExistingModule(path), host_) {
} catch (const refhost::HostError& error) {
    throw CliError(path.string() + ": cannot be used as the effect: " + error.what());
}

std::vector<std::string> HostedEffect::PopupItems(const std::string& label) const {
    const refhost::ParameterSet& params = effect_.parameters();
    // Starts at 1 because parameter 0 is the effect's input layer.
    for (PF_ParamIndex i = 1; i < params.Count(); ++i) {
        if (params.Label(i) == label && params.At(i).param_type == PF_Param_POPUP) {
            return params.Choices(i);
        }
    }
    throw CliError("the module has no popup \"" + label + "\"");
}

void HostedLayer::SetAccumulation(PF_Fixed value) {
    if (value == accumulation_) return;
    // PF_Fixed has 16 fractional bits, so 4915200 becomes 75.0. The value is remembered only after
    // the slider accepts it.
    instance_.SetSlider("Accumulation", value / 65536.0);
    accumulation_ = value;
}

void HostedLayer::Render(const PF_EffectWorld& input, PF_EffectWorld& output, int frame) {
    instance_.Render(input, output, frame * instance_.timeline().timeStep);
}

}  // namespace afterglaze::cli
