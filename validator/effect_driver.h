// The command sequence driver: the effect loaded into a fresh reference host with the fault
// injector in front of it, the effect's instances, and the invariants checked after every
// command it sends. Scenarios, random sequences and the fuzzer all drive the effect through it.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "reference_host/reference_host.h"
#include "validator/expected_result.h"
#include "validator/fault_injector.h"
#include "validator/report.h"
#include "validator/step.h"

namespace afterglaze::validator {

class EffectDriver {
  public:
    // Registers the module and sends GLOBAL_SETUP and PARAMS_SETUP. Throws refhost::HostError
    // when the module cannot be loaded or set up.
    EffectDriver(const std::filesystem::path& module, Report& report, FindingContext context);
    ~EffectDriver();
    EffectDriver(const EffectDriver&) = delete;
    EffectDriver& operator=(const EffectDriver&) = delete;

    // A fault for the rest of the run, counted from now. A step's own fault replaces it.
    void Arm(const InjectedFault& fault) { injector_->Arm(fault); }
    bool faultFired() const { return injector_->fired(); }

    // Runs one step. A step on an instance that is gone, or never was, does nothing.
    void Apply(const Step& step);
    // Sets down every instance that is left, checks that nothing the effect made is left
    // behind, then sends GLOBAL_SETDOWN.
    void Finish();

    // Every host call that could fail, in the order the effect made them.
    const std::vector<CallRecord>& journal() const { return injector_->journal(); }
    // Instances made so far, and whether one is still there.
    int instanceCount() const { return static_cast<int>(instances_.size()); }
    bool IsLive(int instance) const;
    // The Transfer choice an instance renders with.
    A_long Transfer(int instance) const;

  private:
    struct Instance {
        refhost::ParameterSet params;
        PF_Handle sequenceData = nullptr;
        bool live = true;
    };
    struct Sent {
        bool answered;  // false when an exception left MainEntry
        PF_Err result;
        PF_OutData out;
    };

    Sent Send(PF_Cmd cmd, Instance* instance, A_long time = 0,
              const PF_EffectWorld* input = nullptr, PF_EffectWorld* output = nullptr,
              void* extra = nullptr);
    void CheckHost(const Instance* target);
    void Finding(const std::string& what);
    void GuardViolation(const std::string& what);

    void NewInstance();
    void SetupAgain(Instance& instance);
    void Render(Instance& instance, int number, const FrameSpec& frame);
    void Changed(Instance& instance, PF_ParamIndex index);
    void UpdateParamsUi(Instance& instance);
    // USER_CHANGED_PARAM or UPDATE_PARAMS_UI; true when the effect answered 0.
    bool SendParamsUi(Instance& instance, PF_Cmd cmd, void* extra);
    void Dispose(Instance& instance, PF_Cmd cmd);
    void Text(PF_Cmd cmd);
    void OtherCommand(PF_Cmd cmd);

    const PF_EffectWorld* AccumWorld(const Instance& instance) const;
    bool AccumulationFits(const Instance& instance, const PF_EffectWorld& input,
                          const PF_EffectWorld& output) const;

    Report& report_;
    FindingContext context_;
    std::unique_ptr<refhost::HostServices> host_;
    std::unique_ptr<refhost::Effect> effect_;
    std::unique_ptr<FaultInjector> injector_;
    std::vector<Instance> instances_;
    std::size_t problemsSeen_ = 0;
    bool hostGuardsBroken_ = false;
    int stepNumber_ = 0;
    Step step_;
    bool finished_ = false;
    bool atEnd_ = false;  // past the last step: findings are about what is left
};

}  // namespace afterglaze::validator
