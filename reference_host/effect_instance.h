// One instance of an effect, as applied to one layer: its own parameter values and its own
// sequence data, driven frame by frame.
#pragma once

#include <string_view>

#include "pixel_services/image.h"
#include "reference_host/effect.h"

namespace afterglaze::refhost {

class EffectInstance {
  public:
    // Sends SEQUENCE_SETUP, then UPDATE_PARAMS_UI if the effect asked for it. Throws
    // CommandError when either fails. The effect must outlive the instance.
    explicit EffectInstance(Effect& effect, Timeline timeline = {});
    // Sends SEQUENCE_SETDOWN unless Close() has.
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // SEQUENCE_SETDOWN now; throws CommandError. No command can be sent afterwards.
    void Close();

    const ParameterSet& parameters() const { return params_; }
    const Timeline& timeline() const { return timeline_; }
    // The handle the effect keeps in sequence_data, as it last left it.
    PF_Handle sequenceData() const { return sequenceData_; }

    // Sets a parameter as the user would (see ParameterSet), then tells the effect:
    // USER_CHANGED_PARAM if the parameter is supervised, UPDATE_PARAMS_UI if the effect asked for
    // it. Throws ParameterError for a value the host refuses, CommandError when the effect fails.
    void SetChoice(std::string_view label, std::string_view choice);
    void SetSlider(std::string_view label, double value);

    // PF_Cmd_RENDER of input into output at currentTime, in the timeline's units (frame n is at
    // n * timeStep). The effect gets copies of both world records. Throws CommandError.
    void Render(const pixels::Image& input, pixels::Image& output, A_long currentTime);
    void Render(const PF_EffectWorld& input, PF_EffectWorld& output, A_long currentTime);

    // SEQUENCE_FLATTEN, as before a project is saved, and SEQUENCE_RESETUP, as after it is
    // opened. Throw CommandError.
    void Flatten();
    void Resetup();

  private:
    void Send(PF_Cmd cmd, void* extra = nullptr);
    void CloseQuietly() noexcept;
    void Changed(PF_ParamIndex index);

    Effect& effect_;
    Timeline timeline_;
    ParameterSet params_;
    PF_Handle sequenceData_ = nullptr;
    A_long currentTime_ = 0;  // of the last render: the frame the user is looking at
    bool closed_ = false;
};

}  // namespace afterglaze::refhost
