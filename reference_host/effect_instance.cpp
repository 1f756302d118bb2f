/*
 * Drives one applied effect through its sequence commands, from set-up through parameter changes
 * and renders to set-down. Each command carries the instance's parameters, sequence handle,
 * timeline and current time through Effect::Send, and the handle the effect leaves behind is
 * stored for the next command. A nonzero answer becomes a CommandError, and once Close has begun
 * every other command is refused with HostError.
 */
#include "reference_host/effect_instance.h"

namespace afterglaze::refhost {

EffectInstance::EffectInstance(Effect& effect, Timeline timeline)
    : effect_(effect), timeline_(timeline), params_(effect.parameters()) {
    // An exception that leaves the constructor means the destructor never runs, so the set-down
    // has to be sent from here.
    try {
        Send(PF_Cmd_SEQUENCE_SETUP);
        if (effect_.outFlags() & PF_OutFlag_SEND_UPDATE_PARAMS_UI) Send(PF_Cmd_UPDATE_PARAMS_UI);
    } catch (...) {
        // Whatever sequence data the effect made is still its to dispose.
        if (sequenceData_ != nullptr) CloseQuietly();
        throw;
    }
}

EffectInstance::~EffectInstance() {
    CloseQuietly();
}

void EffectInstance::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
        // Nobody to tell: Close() is the way to learn of a failed set-down.
    }
}

void EffectInstance::Close() {
    if (closed_) return;
    // Set before sending, so that a set-down that fails is not sent a second time by the
    // destructor.
    closed_ = true;
    CommandArgs args{&params_, sequenceData_, timeline_, currentTime_};
    const CommandResult result = effect_.Send(PF_Cmd_SEQUENCE_SETDOWN, args);
    sequenceData_ = args.sequenceData;
    if (result.err != PF_Err_NONE) throw CommandError(PF_Cmd_SEQUENCE_SETDOWN, result.err);
}

void EffectInstance::Send(PF_Cmd cmd, void* extra) {
    if (closed_) throw HostError("no command can follow PF_Cmd_SEQUENCE_SETDOWN");
    CommandArgs args{&params_, sequenceData_, timeline_, currentTime_};
    args.extra = extra;
    const CommandResult result = effect_.Send(cmd, args);
    // Taken back before the error check: the effect may have replaced its handle even in a command
    // it failed, and the set-down must carry the current one.
    sequenceData_ = args.sequenceData;
    if (result.err != PF_Err_NONE) throw CommandError(cmd, result.err);
}

void EffectInstance::Changed(PF_ParamIndex index) {
    if (params_.At(index).flags & PF_ParamFlag_SUPERVISE) {
        PF_UserChangedParamExtra extra{index};
        Send(PF_Cmd_USER_CHANGED_PARAM, &extra);
    }
    if (effect_.outFlags() & PF_OutFlag_SEND_UPDATE_PARAMS_UI) Send(PF_Cmd_UPDATE_PARAMS_UI);
}

void EffectInstance::SetChoice(std::string_view label, std::string_view choice) {
    Changed(params_.SetChoice(label, choice));
}

void EffectInstance::SetSlider(std::string_view label, double value) {
    Changed(params_.SetSlider(label, value));
}

void EffectInstance::Render(const pixels::Image& input, pixels::Image& output, A_long currentTime) {
    Render(input.world(), output.world(), currentTime);
}

void EffectInstance::Render(const PF_EffectWorld& input, PF_EffectWorld& output,
                            A_long currentTime) {
    if (closed_) throw HostError("no command can follow PF_Cmd_SEQUENCE_SETDOWN");
    currentTime_ = currentTime;
    // What the effect changes in this record ends with the call; the pixels it writes through the
    // data pointer still reach the caller's world.
    PF_EffectWorld outputRecord = output;
    CommandArgs args{&params_, sequenceData_, timeline_, currentTime_, &input, &outputRecord};
    const CommandResult result = effect_.Send(PF_Cmd_RENDER, args);
    sequenceData_ = args.sequenceData;
    if (result.err != PF_Err_NONE) throw CommandError(PF_Cmd_RENDER, result.err);
}

void EffectInstance::Flatten() {
    Send(PF_Cmd_SEQUENCE_FLATTEN);
}

void EffectInstance::Resetup() {
    Send(PF_Cmd_SEQUENCE_RESETUP);
}

}  // namespace afterglaze::refhost
