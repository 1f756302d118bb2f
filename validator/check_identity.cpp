// Who the module says it is, in each of the places a host looks: the PiPL, the registration
// call, Global Setup and the About text must tell the same story, and the exports must be
// where the host looks for them.
#include <cstdio>
#include <optional>

#include "reference_host/reference_host.h"
#include "validator/checks.h"
#include "validator/export_ordinals.h"

namespace afterglaze::validator {
namespace {

// Takes the module's PiPL as the reference and compares it with what registration, Global Setup
// and the About text report. Each comparison first needs the property to be present; a missing one
// is a finding and skips that comparison. Mismatches are reported and the run continues, while an
// exception ends it and becomes a finding itself.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Holds the context and the labels that its findings share. Built for a single Run, it must not
// outlive the CheckContext it refers to.
class IdentityCheck {
  public:
    explicit IdentityCheck(CheckContext& context)
        : context_(context), where_{"identity", "module identity", context.options.seed, ""} {}

    void Run() {
        const refhost::EffectModule module(context_.options.module);
        // A reference into module, which therefore has to stay alive until the end of Run.
        const refhost::Pipl& pipl = module.pipl();
        CheckRegistration(pipl, module);
        CheckGlobalSetup(pipl);
        if (PlatformHasExportOrdinals()) {
            if (auto problem = ExportOrdinalProblem(context_.options.module)) Fail(*problem);
        }
        // The summary needs all three values, so it is left out when one is missing; Present has
        // reported that by then.
        if (pipl.name && pipl.effectVersion && pipl.outFlags) {
            context_.report.log() << "  " << *pipl.name << ", version " << Hex(*pipl.effectVersion)
                                  << ", out-flags " << Hex(*pipl.outFlags)
                                  << (PlatformHasExportOrdinals() ? ", exports at ordinals 1 and 2"
                                                                  : "")
                                  << "\n";
        }
    }

  private:
    void Fail(const std::string& what) { context_.report.Finding(where_, what); }

    // Reports a missing property and returns null; otherwise returns a pointer into the optional,
    // valid as long as the Pipl is.
    template <typename T>
    const T* Present(const std::optional<T>& fact, const char* key) {
        if (!fact) Fail(std::string("the PiPL has no '") + key + "' property");
        return fact ? &*fact : nullptr;
    }

    // Logs a finding when the values differ, with show turning each into text. For example, a name
    // that differs gives: the name is "Afterglaze" in the PiPL but "Afterglow" in the registration
    // call. Callers spell out T because it cannot be deduced from a lambda, and the lambda must
    // capture nothing to convert to a function pointer.
    template <typename T>
    void Agree(const char* what, const T& pipl, const T& other, const char* where,
               std::string (*show)(const T&)) {
        if (pipl != other) {
            Fail(std::string(what) + " is " + show(pipl) + " in the PiPL but " + show(other) +
                 " in " + where);
        }
    }

    void CheckRegistration(const refhost::Pipl& pipl, const refhost::EffectModule& module) {
        refhost::HostServices host;
        refhost::ParameterSet params;
        refhost::RegistrationRecord record;
        {
            // The activation covers only the call itself and ends with this block; the record is
            // declared outside so that it survives.
            auto active = host.Activate(params);
            record = refhost::CallRegistration(module.registrationEntry(), host.basicSuite());
        }
        // An error result alone does not stop the comparisons, since the callback may still have
        // delivered its data.
        if (record.result != PF_Err_NONE) {
            Fail("PluginDataEntryFunction2 answered " + std::to_string(record.result));
        }
        // Without exactly one call there is no single set of registration data to compare, so the
        // method stops here.
        if (record.callbackCalls != 1) {
            Fail("the registration callback was called " + std::to_string(record.callbackCalls) +
                 " times, not once");
            return;
        }
        constexpr const char* kWhere = "the registration call";
        const auto text = [](const std::string& value) { return Quoted(value); };
        if (auto* name = Present(pipl.name, "name")) {
            Agree<std::string>("the name", *name, record.name, kWhere, text);
        }
        if (auto* name = Present(pipl.matchName, "eMNA")) {
            Agree<std::string>("the match name", *name, record.matchName, kWhere, text);
        }
        if (auto* category = Present(pipl.category, "catg")) {
            Agree<std::string>("the category", *category, record.category, kWhere, text);
        }
        if (auto* entry = Present(pipl.entryPointX64Windows, "8664")) {
            Agree<std::string>("the entry point", *entry, record.entryPointName, kWhere, text);
        }
        if (auto* url = Present(pipl.supportUrl, "eURL")) {
            Agree<std::string>("the support URL", *url, record.supportUrl, kWhere, text);
        }
        if (auto* kind = Present(pipl.kind, "kind")) {
            Agree<uint32_t>("the kind", *kind, static_cast<uint32_t>(record.kind), kWhere,
                            [](const uint32_t& code) { return refhost::FourCharText(code); });
        }
        if (auto* version = Present(pipl.interfaceVersion, "eSVR")) {
            // Undoes the packing used below: 13 and 28 become 0x000D001C, which is shown as
            // "13.28".
            const auto pair = [](const uint32_t& value) {
                return std::to_string(value >> 16) + "." + std::to_string(value & 0xFFFF);
            };
            // Packing major and minor into one word lets a single comparison cover both. The mask
            // keeps a large or negative registered minor out of the major half.
            Agree<uint32_t>(
                "the interface version", uint32_t(version->major) << 16 | version->minor,
                uint32_t(record.apiVersionMajor) << 16 | uint32_t(record.apiVersionMinor & 0xFFFF),
                kWhere, pair);
        }
    }

    // Building the Effect with its own host supplies the version and flags compared here. The
    // About text is checked only when the PiPL has an effect version, as the expected text is made
    // from it.
    void CheckGlobalSetup(const refhost::Pipl& pipl) {
        refhost::HostServices host;
        refhost::Effect effect(context_.options.module, host);
        constexpr const char* kWhere = "Global Setup";
        const auto hex = [](const uint32_t& value) { return Hex(value); };
        if (auto* version = Present(pipl.effectVersion, "eVER")) {
            Agree<uint32_t>("the effect version", *version, effect.version(), kWhere, hex);
            // The About text gives the same version as major.minor.
            const std::string about = effect.About();
            // For 0x000C0600 the shifts give 1 and 8, so "Afterglaze, v1.8" is looked for. Without
            // a name in the PiPL only ", v1.8" is.
            const std::string expected = pipl.name.value_or("") + ", v" +
                                         std::to_string(*version >> 19 & 0x7) + "." +
                                         std::to_string(*version >> 15 & 0xF);
            if (about.find(expected) == std::string::npos) {
                Fail("the About text does not name " + Quoted(expected) + ": " + Quoted(about));
            }
        }
        if (auto* flags = Present(pipl.outFlags, "eGLO")) {
            // The cast gives both sides the same unsigned type, so a set top bit cannot upset the
            // comparison or the hex text.
            Agree<uint32_t>("the out-flags", *flags, static_cast<uint32_t>(effect.outFlags()),
                            kWhere, hex);
        }
        if (auto* flags = Present(pipl.outFlags2, "eGL2")) {
            Agree<uint32_t>("the second out-flags word", *flags,
                            static_cast<uint32_t>(effect.outFlags2()), kWhere, hex);
        }
    }

    CheckContext& context_;
    FindingContext where_;
};

}  // namespace

// Whatever standard exception the run throws, such as one from loading the module, becomes a
// finding, so the caller can carry on.
void CheckIdentity(CheckContext& context) {
    try {
        IdentityCheck(context).Run();
    } catch (const std::exception& error) {
        context.report.Finding({"identity", "module identity", context.options.seed, ""},
                               error.what());
    }
}

}  // namespace afterglaze::validator
