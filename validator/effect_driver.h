// The command sequence driver: a loaded effect whose host journals and fails its calls,
// the instances of one run, and the invariants checked after every command it sends.
// Scenarios, random sequences and the fuzzer all drive the effect through it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reference_host/reference_host.h"
#include "validator/effect_rules.h"
#include "validator/effect_session.h"
#include "validator/report.h"
#include "validator/step.h"

namespace afterglaze::validator {

class EffectDriver {
  public:
    // A run in a session of its own, closed by Finish. Throws refhost::HostError when the
    // module cannot be loaded or set up.
    EffectDriver(const std::filesystem::path& module, Report& report, FindingContext context);
    // A run in a session that outlives it. What the runs before left is not this run's.
    EffectDriver(EffectSession& session, Report& report, FindingContext context);
    ~EffectDriver();
    EffectDriver(const EffectDriver&) = delete;
    EffectDriver& operator=(const EffectDriver&) = delete;

    // A fault for the rest of the run, counted from now. A step's own fault replaces it.
    void Arm(const refhost::CallFault& fault);
    // Whether the fault armed last has been reported.
    bool faultFired() const { return host_->calls().FaultsFired() > firedBeforeArming_; }

    // Runs one step. A step on an instance that is gone, or never was, does nothing.
    void Apply(const Step& step);
    // Sets down every instance that is left and checks that nothing the effect made in this
    // run is left behind; the host then takes back the worlds it refused to dispose. Sends
    // GLOBAL_SETDOWN when the session is the run's own.
    void Finish();

    // Every host call that could fail, in the order the effect made them.
    const std::vector<refhost::CallRecord>& journal() const { return host_->calls().journal(); }
    // Instances made so far, and whether one is still there.
    int instanceCount() const { return static_cast<int>(instances_.size()); }
    bool IsLive(int instance) const;
    // The Transfer choice an instance renders with, as its popup shows it.
    std::string TransferChoice(int instance) const;
    // A popup's items as the module declared them, "(-" separators included.
    std::vector<std::string> PopupItems(const char* label) const;

  private:
    struct Instance {
        refhost::ParameterSet params;
        PF_Handle sequenceData = nullptr;
        bool live = true;
        // Worlds new_world made during the instance's commands and not disposed since.
        std::set<const void*> worlds;
    };
    struct Sent {
        bool answered;  // false when an exception left MainEntry
        PF_Err result;
        PF_OutData out;
    };

    EffectDriver(std::unique_ptr<EffectSession> own, EffectSession* shared, Report& report,
                 FindingContext context);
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

    // The instance's accumulation image, as the host sees it: the one world the effect made
    // for the instance and still holds, not counting any whose disposal the host refused.
    std::optional<PF_EffectWorld> AccumWorld(const Instance& instance) const;

    Report& report_;
    FindingContext context_;
    std::unique_ptr<EffectSession> ownSession_;  // null when the session outlives the run
    refhost::HostServices* host_;
    refhost::Effect* effect_;
    // What the host held before this run: what earlier runs left is not this run's to answer for.
    std::size_t handlesBefore_;
    std::size_t worldsBefore_;
    std::size_t problemsSeen_;
    bool hostGuardsBroken_;
    std::vector<Instance> instances_;
    int firedBeforeArming_ = 0;
    int stepNumber_ = 0;
    Step step_;
    bool finished_ = false;
    bool atEnd_ = false;  // past the last step: findings are about what is left
};

}  // namespace afterglaze::validator
