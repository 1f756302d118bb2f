// An effect loaded into the host and set up for use: registered, then sent GLOBAL_SETUP and
// PARAMS_SETUP. Instances (effect_instance.h) are made from it.
#pragma once

#include <filesystem>
#include <string>

#include "reference_host/effect_module.h"
#include "reference_host/host_services.h"
#include "reference_host/parameter_set.h"
#include "reference_host/pipl_decoder.h"
#include "reference_host/registration.h"

namespace afterglaze::refhost {

// The application id this host reports in PF_InData: that of the compositing host it stands in
// for, so that an effect sees what it sees there.
inline constexpr uint32_t kHostApplicationId = FourCharCode("FXTC");

// The host's clock: timeScale units make one second and a frame lasts timeStep units.
struct Timeline {
    A_long timeStep = 1;
    A_u_long timeScale = 30;
};

// What one command carries besides the records the host fills in itself.
struct CommandArgs {
    ParameterSet* params = nullptr;    // an instance's parameters; null: the declared ones
    PF_Handle sequenceData = nullptr;  // the instance's handle; afterwards the one the effect
                                       // left in out_data->sequence_data
    Timeline timeline;
    A_long currentTime = 0;
    const PF_EffectWorld* input = nullptr;  // the layer at index 0 of the parameters
    PF_EffectWorld* output = nullptr;
    void* extra = nullptr;
};

struct CommandResult {
    PF_Err err;
    PF_OutData out;  // as the effect left it
};

class Effect {
  public:
    // Throws HostError when the module cannot be loaded or registered, CommandError when it
    // fails GLOBAL_SETUP or PARAMS_SETUP, and HostError when its num_params disagrees with
    // the parameters it declared.
    Effect(const std::filesystem::path& modulePath, HostServices& host);
    Effect(EffectModule module, HostServices& host);
    // Sends GLOBAL_SETDOWN unless Close() has. Every instance must be gone by then.
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // GLOBAL_SETDOWN now; throws CommandError. No command can be sent afterwards.
    void Close();

    const EffectModule& module() const { return module_; }
    HostServices& host() const { return host_; }
    const RegistrationRecord& registration() const { return registration_; }
    // What GLOBAL_SETUP reported.
    A_u_long version() const { return version_; }
    PF_OutFlags outFlags() const { return outFlags_; }
    PF_OutFlags2 outFlags2() const { return outFlags2_; }
    // The parameters as declared at PARAMS_SETUP, with their defaults.
    const ParameterSet& parameters() const { return declared_; }

    // The texts PF_Cmd_ABOUT and PF_Cmd_DO_DIALOG leave in return_msg.
    std::string About();
    std::string Options();

    // Sends one command as this host sends every command: fresh PF_InData and PF_OutData,
    // args.sequenceData in both sequence_data fields, copies of the parameters. Returns the
    // effect's answer as it is; args.sequenceData is updated whatever the answer.
    CommandResult Send(PF_Cmd cmd, CommandArgs& args);
    // As Send, and throws CommandError for a nonzero answer.
    PF_OutData SendChecked(PF_Cmd cmd, CommandArgs& args);

    // The PF_InData this host passes with a command of args for params, reached as ref.
    PF_InData MakeInData(PF_ProgPtr ref, const ParameterSet& params, const CommandArgs& args) const;

  private:
    void SetUp();

    HostServices& host_;
    EffectModule module_;
    ParameterSet declared_;
    RegistrationRecord registration_;
    A_u_long version_ = 0;
    PF_OutFlags outFlags_ = 0;
    PF_OutFlags2 outFlags2_ = 0;
    PF_Handle globalData_ = nullptr;
    bool closed_ = false;
    // Arrays of earlier commands, whose memory the next ones reuse; one per command running
    // at once, should a command be sent while another runs.
    std::vector<ParamArray> spareArrays_;
};

}  // namespace afterglaze::refhost
