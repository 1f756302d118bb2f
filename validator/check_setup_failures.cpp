// The host calls the effect makes before it has any instance, failed in turn: the
// registration callback, and each add_param of PARAMS_SETUP alone and with the ones after it.
#include "reference_host/reference_host.h"
#include "validator/checks.h"
#include "validator/step.h"

namespace afterglaze::validator {
namespace {

using refhost::HostCall;

// Each failure point gets a host of its own, so the call counts and leftovers of one attempt
// cannot be taken for those of the next.
class SetupFailures {
  public:
    explicit SetupFailures(CheckContext& context) : context_(context) {}

    // An undisturbed setup comes first to learn how many add_param calls there are. Five of them
    // lead to ten failing setups, two for each position.
    void Run() {
        FailRegistration();
        refhost::HostServices host;
        { refhost::Effect effect(context_.options.module, host); }
        const int declared = host.calls().Count(HostCall::AddParam);
        for (int nth = 1; nth <= declared; ++nth) {
            FailAddParam(nth, false);
            FailAddParam(nth, true);
        }
        context_.report.log() << "  registration and " << declared << " add_param calls\n";
    }

  private:
    void Fail(const refhost::CallFault& fault, const std::string& what) {
        context_.report.Finding(
            {"setup failures", "effect setup", context_.options.seed, Describe(fault)}, what);
    }

    // Calls the entry point directly rather than through refhost::Effect, so that the answer
    // itself can be compared with the injected code.
    void FailRegistration() {
        const refhost::CallFault fault{HostCall::Registration, 1, kInjectedError, false};
        ++context_.report.totals().failurePoints;
        const refhost::EffectModule module(context_.options.module);
        refhost::HostServices host;
        refhost::ParameterSet params;
        host.calls().Fail(fault);
        auto active = host.Activate(params);
        const auto record =
            refhost::CallRegistration(module.registrationEntry(), host.basicSuite());
        if (record.result != fault.code) {
            Fail(fault, "PluginDataEntryFunction2 answered " + std::to_string(record.result));
        }
    }

    // nth counts from 1. For nth 3, the single fault lets a fourth call succeed, while
    // everyLaterCall fails that one too; either way the count below must stop at 3.
    void FailAddParam(int nth, bool everyLaterCall) {
        const refhost::CallFault fault{HostCall::AddParam, nth, kInjectedError, everyLaterCall};
        ++context_.report.totals().failurePoints;
        refhost::HostServices host;
        // Set before the effect is constructed, because the constructor is what sends
        // PF_Cmd_PARAMS_SETUP.
        host.calls().Fail(fault);
        try {
            refhost::Effect effect(context_.options.module, host);
            Fail(fault, "PF_Cmd_PARAMS_SETUP succeeded");
        } catch (const refhost::CommandError& error) {
            // One outcome passes: the injected code, unchanged, from PF_Cmd_PARAMS_SETUP. Another
            // code, or the same code from another command, is a finding.
            if (error.command() != PF_Cmd_PARAMS_SETUP || error.code() != fault.code) {
                Fail(fault, error.what());
            }
        } catch (const std::exception& error) {
            Fail(fault, error.what());
        } catch (...) {
            Fail(fault, "an exception escaped MainEntry");
        }
        // The parameters after the failing one are not declared.
        if (host.calls().Count(HostCall::AddParam) != nth) {
            Fail(fault, "add_param was called " +
                            std::to_string(host.calls().Count(HostCall::AddParam)) + " times");
        }
        // The effect is out of scope by now, so what it gives back on its way out is not counted.
        // One failed setup adds one leak, however many objects are left.
        if (host.handles().LiveCount() + host.LiveWorlds() != 0) {
            ++context_.report.totals().leaks;
            Fail(fault, "handles or worlds are left after the failed setup");
        }
    }

    CheckContext& context_;
};

}  // namespace

// Catches what Run lets through, such as a failure of the undisturbed setup. The failure points
// not yet reached are then skipped.
void CheckSetupFailures(CheckContext& context) {
    try {
        SetupFailures(context).Run();
    } catch (const std::exception& error) {
        context.report.Finding({"setup failures", "effect setup", context.options.seed, ""},
                               error.what());
    }
}

}  // namespace afterglaze::validator
