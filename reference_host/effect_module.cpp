/*
 * Loads a module, accepts it only if its PiPL describes an effect with a 64-bit Windows entry
 * point, and resolves two functions. The command entry is looked up under the name the PiPL gives,
 * the registration entry under a fixed one.
 */
#include "reference_host/effect_module.h"

namespace afterglaze::refhost {
namespace {

constexpr char kRegistrationExport[] = "PluginDataEntryFunction2";

template <typename Function>
Function Resolve(const ModuleLibrary& library, const std::string& name) {
    void* symbol = library.Symbol(name.c_str());
    if (symbol == nullptr) {
        throw HostError(library.path().string() + " does not export " + name);
    }
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

// Members are initialised in declaration order, so library_ must stay declared before pipl_, which
// is decoded from its bytes.
EffectModule::EffectModule(const std::filesystem::path& path)
    : library_(path), pipl_(DecodePipl(library_.PiplBytes())) {
    if (pipl_.kind != kPiplKindEffect) {
        throw HostError(path.string() + ": its PiPL does not describe an effect (kind 'eFKT')");
    }
    if (!pipl_.entryPointX64Windows) {
        throw HostError(path.string() + ": its PiPL names no entry point ('8664')");
    }
    mainEntry_ = Resolve<PF_MainEntryFunc>(library_, *pipl_.entryPointX64Windows);
    registrationEntry_ = Resolve<PF_PluginDataEntryFunc2>(library_, kRegistrationExport);
}

}  // namespace afterglaze::refhost
