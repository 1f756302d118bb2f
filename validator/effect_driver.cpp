/*
 * Plays a host: it applies steps to the effect one by one and reports a finding wherever a rule is
 * broken. Apply notes the step, arms its fault and picks a handler; the handlers reach the effect
 * through Send, which compares the answer with the one the host calls predict, keeps track of each
 * instance's worlds and ends in CheckHost. The counts taken at construction are the baseline, so
 * that a shared session's earlier runs are not blamed on this one. Finish sets down what is still
 * live and compares with that baseline.
 */
#include "validator/effect_driver.h"

#include <cstring>

#include "pixel_services/world_access.h"
#include "validator/crash_report.h"
#include "validator/effect_rules.h"
#include "validator/input_frames.h"
#include "validator/input_world.h"
#include "validator/world_checks.h"

namespace afterglaze::validator {
namespace {

using pixels::IsDeep;
using refhost::CommandName;

std::string Code(PF_Err err) {
    return std::to_string(err);
}

// The item a popup's value selects, as the host shows it.
std::string ChoiceOf(const refhost::ParameterSet& params, const char* label) {
    // Popup values count from 1. With three items, 3 selects items[2], while 0 or 4 selects
    // nothing and comes back as the number itself, so that a finding can still show it.
    const PF_ParamIndex index = params.IndexOf(label);
    const std::vector<std::string> items = params.Choices(index);
    const A_long value = params.At(index).u.pd.value;
    return value >= 1 && value <= static_cast<A_long>(items.size()) ? items[value - 1]
                                                                    : std::to_string(value);
}

// Commands the effect answers with 0 and nothing else: PF_OutData is left as the host made it.
bool WritesNothing(const PF_OutData& out) {
    // The fields are compared one by one, so padding in the record plays no part. global_data and
    // sequence_data are not among them: a value there does not count as a write.
    const auto zero = [](const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (bytes[i] != 0) return false;
        }
        return true;
    };
    return out.my_version == 0 && zero(out.name, sizeof out.name) && out.num_params == 0 &&
           out.flat_sdata_size == 0 && out.frame_data == nullptr && out.width == 0 &&
           out.height == 0 && out.origin.h == 0 && out.origin.v == 0 && out.out_flags == 0 &&
           zero(out.return_msg, sizeof out.return_msg) && out.start_sampL == 0 &&
           out.dur_sampL == 0 &&
           zero(reinterpret_cast<const char*>(&out.dest_snd), sizeof out.dest_snd) &&
           out.out_flags2 == 0;
}

}  // namespace

EffectDriver::EffectDriver(const std::filesystem::path& module, Report& report,
                           FindingContext context)
    : EffectDriver(std::make_unique<EffectSession>(module), nullptr, report, std::move(context)) {}

// The session stays the caller's: it must outlive the driver, and Finish does not close it.
EffectDriver::EffectDriver(EffectSession& session, Report& report, FindingContext context)
    : EffectDriver(nullptr, &session, report, std::move(context)) {}

// One of own and shared must be set. The initialisers read ownSession_, as own has been moved from
// by then, and the baseline counts read host_; the class must therefore declare ownSession_ before
// host_ and effect_, and host_ before the counts.
EffectDriver::EffectDriver(std::unique_ptr<EffectSession> own, EffectSession* shared,
                           Report& report, FindingContext context)
    : report_(report),
      context_(std::move(context)),
      ownSession_(std::move(own)),
      host_(&(ownSession_ ? *ownSession_ : *shared).host()),
      effect_(&(ownSession_ ? *ownSession_ : *shared).effect()),
      handlesBefore_(host_->handles().LiveCount()),
      worldsBefore_(host_->LiveWorlds()),
      problemsSeen_(host_->problems().size()),
      hostGuardsBroken_(!host_->WorldGuardsIntact()) {
    // The run's calls are counted from its start, as its faults are.
    host_->calls().ResetCounts();
    host_->calls().StartJournal();
    // Older problems and broken guards are already in the baseline, so what this can report is a
    // suite still held from before the run.
    CheckHost(nullptr);
}

EffectDriver::~EffectDriver() {
    // On a shared session a fault left armed would fire in the next driver's run.
    host_->calls().ClearFaults();
}

// Replaces whatever was armed, so one fault is active at a time. The number already fired is kept,
// so that a later count can be compared with it.
void EffectDriver::Arm(const refhost::CallFault& fault) {
    host_->calls().ClearFaults();
    host_->calls().Fail(fault);
    firedBeforeArming_ = host_->calls().FaultsFired();
}

// The bounds are tested before the element is read, so a step may name an instance that was never
// made.
bool EffectDriver::IsLive(int instance) const {
    return instance >= 0 && instance < instanceCount() && instances_[instance].live;
}

std::string EffectDriver::TransferChoice(int instance) const {
    return ChoiceOf(instances_.at(instance).params, kTransfer);
}

std::vector<std::string> EffectDriver::PopupItems(const char* label) const {
    const refhost::ParameterSet& params = effect_->parameters();
    return params.Choices(params.IndexOf(label));
}

void EffectDriver::Finding(const std::string& what) {
    // After the last setdown no single step is to blame, so the step is left out of the text.
    if (atEnd_) {
        report_.Finding(context_, "at the end, " + what);
        return;
    }
    report_.Finding(context_,
                    "step " + std::to_string(stepNumber_) + " (" + Describe(step_) + "): " + what);
}

void EffectDriver::GuardViolation(const std::string& what) {
    ++report_.totals().guardViolations;
    Finding(what);
}

// A step for an instance that is not live sends nothing but is still counted, so the step numbers
// in findings match positions in the sequence.
void EffectDriver::Apply(const Step& step) {
    ++stepNumber_;
    step_ = step;
    // A step's own fault covers every command the step sends and is cleared on the early return as
    // well as at the end. A step without one leaves a fault armed earlier through Arm in place.
    if (step.fault) Arm(*step.fault);
    const bool onInstance = step.kind != StepKind::NewInstance && step.kind != StepKind::About &&
                            step.kind != StepKind::Options && step.kind != StepKind::OtherCommand;
    if (onInstance && !IsLive(step.instance)) {
        if (step.fault) host_->calls().ClearFaults();
        return;
    }
    // NewInstance, which appends to instances_, gets no pointer here, so none in use can be
    // invalidated by the container growing.
    Instance* instance = onInstance ? &instances_[step.instance] : nullptr;
    refhost::ParameterSet* params = instance ? &instance->params : nullptr;
    switch (step.kind) {
        case StepKind::NewInstance:
            NewInstance();
            break;
        case StepKind::SetupAgain:
            SetupAgain(*instance);
            break;
        case StepKind::Render:
            Render(*instance, step.instance, step.frame);
            break;
        case StepKind::Flatten:
            // Unlike Setdown, this keeps the instance live: later steps can still be sent to it,
            // now without sequence data.
            Dispose(*instance, PF_Cmd_SEQUENCE_FLATTEN);
            break;
        case StepKind::Resetup: {
            // Send overwrites the instance's handle, so the old one is kept for the comparison.
            const PF_Handle before = instance->sequenceData;
            Send(PF_Cmd_SEQUENCE_RESETUP, instance);
            if (instance->sequenceData != before) Finding("the sequence data handle changed");
            break;
        }
        case StepKind::Setdown:
            Dispose(*instance, PF_Cmd_SEQUENCE_SETDOWN);
            instance->live = false;
            break;
        case StepKind::SetTransfer:
            Changed(*instance, params->SetChoice(kTransfer, step.choice));
            break;
        case StepKind::SetAccumulation:
            // The step holds a fixed-point number with 65536 for one: 98304 sets the slider to
            // 1.5. Dividing by a double keeps the fraction.
            Changed(*instance, params->SetSlider(kAccumulation, step.value / 65536.0));
            break;
        case StepKind::SetClearTo:
            Changed(*instance, params->SetChoice(kClearTo, step.choice));
            break;
        case StepKind::UpdateParamsUi:
            UpdateParamsUi(*instance);
            break;
        case StepKind::About:
            Text(PF_Cmd_ABOUT);
            break;
        case StepKind::Options:
            Text(PF_Cmd_DO_DIALOG);
            break;
        case StepKind::OtherCommand:
            OtherCommand(step.value);
            break;
    }
    if (step.fault) host_->calls().ClearFaults();
}

EffectDriver::Sent EffectDriver::Send(PF_Cmd cmd, Instance* instance, A_long time,
                                      const PF_EffectWorld* input, PF_EffectWorld* output,
                                      void* extra) {
    refhost::CommandArgs args;
    args.params = instance ? &instance->params : nullptr;
    args.sequenceData = instance ? instance->sequenceData : nullptr;
    args.currentTime = time;
    args.input = input;
    args.output = output;
    args.extra = extra;
    // Set before the command goes out, because after a crash nothing here runs any more.
    SetCrashContext(
        context_.check + " \"" + context_.scenario + "\", seed " + std::to_string(context_.seed) +
        (context_.fault.empty() ? "" : ", " + context_.fault) + ", step " +
        std::to_string(stepNumber_) + " (" + Describe(step_) + "): " + CommandName(cmd));
    // Drops the calls recorded so far, so that the expected answer further down is worked out from
    // this command's calls alone.
    host_->calls().TakeCalls();
    const std::set<const void*> worldsBefore = host_->LiveWorldPixels();
    ++report_.totals().commands;
    Sent sent{true, PF_Err_NONE, {}};
    try {
        const refhost::CommandResult result = effect_->Send(cmd, args);
        sent.result = result.err;
        sent.out = result.out;
        // Taken over even when the command answered an error; that is how NewInstance sees data
        // left by a failed setup. After an exception the instance keeps its earlier handle.
        if (instance) instance->sequenceData = args.sequenceData;
    } catch (...) {
        sent.answered = false;
    }
    if (instance) {
        // A world the command made is the instance's; one it disposed is gone.
        const std::set<const void*> worldsAfter = host_->LiveWorldPixels();
        // Ownership is worked out by difference. With A live before and only B after, B is added
        // to this instance and A is dropped from it.
        for (const void* pixels : worldsAfter) {
            if (worldsBefore.count(pixels) == 0) instance->worlds.insert(pixels);
        }
        std::erase_if(instance->worlds,
                      [&](const void* pixels) { return worldsAfter.count(pixels) == 0; });
    }
    const ExpectedResult expected = ExpectedAnswer(host_->calls().TakeCalls());
    if (!sent.answered) {
        Finding("an exception escaped MainEntry for " + CommandName(cmd));
    } else if (sent.result != expected.code) {
        Finding(CommandName(cmd) + " answered " + Code(sent.result) + ", expected " +
                expected.Describe());
    }
    // Runs after an exception or a wrong answer too, since the host's state must hold in either
    // case.
    CheckHost(instance);
    return sent;
}

// What must hold after every command, whatever it was and however it ended.
void EffectDriver::CheckHost(const Instance* target) {
    const auto& problems = host_->problems();
    // problemsSeen_ is a cursor into the host's growing list: with 3 seen and 5 present, entries 3
    // and 4 are reported, once each.
    for (; problemsSeen_ < problems.size(); ++problemsSeen_) {
        Finding("the host noticed: " + problems[problemsSeen_].what);
    }
    if (!host_->WorldGuardsIntact()) {
        // Broken guard bytes stay broken, so without this flag the same damage would be reported
        // again after every later command.
        if (!hostGuardsBroken_)
            GuardViolation("a world made by new_world was written outside its pixels");
        hostGuardsBroken_ = true;
    }
    if (host_->OutstandingSuites() != 0) {
        Finding(std::to_string(host_->OutstandingSuites()) + " suite(s) acquired and not released");
    }
    // All live instances are examined, not only the command's own, because a command can free a
    // handle that belongs to another. A flattened instance has no handle and is passed over.
    for (const Instance& instance : instances_) {
        if (!instance.live || instance.sequenceData == nullptr) continue;
        if (!host_->handles().Holds(instance.sequenceData)) {
            Finding(std::string(&instance == target ? "the" : "another") +
                    " instance's sequence_data names a handle the host does not hold");
        }
    }
}

// The accumulation image is known only as the one world of the instance that the host does not
// call abandoned. An abandoned A beside B gives B; B and C together give nothing.
std::optional<PF_EffectWorld> EffectDriver::AccumWorld(const Instance& instance) const {
    std::optional<PF_EffectWorld> found;
    for (const void* pixels : instance.worlds) {
        if (host_->IsAbandoned(pixels)) continue;
        if (found) return std::nullopt;  // more than one: none of them is the image
        found = host_->WorldRecord(pixels);
    }
    return found;
}

void EffectDriver::NewInstance() {
    instances_.push_back({effect_->parameters(), nullptr, true, {}});
    Instance& instance = instances_.back();
    const Sent sent = Send(PF_Cmd_SEQUENCE_SETUP, &instance);
    if (!sent.answered || sent.result != PF_Err_NONE) {
        // The host gives up on the instance; whatever the effect made is still its to dispose.
        if (instance.sequenceData != nullptr) {
            Finding("a failed PF_Cmd_SEQUENCE_SETUP left sequence data behind");
            Dispose(instance, PF_Cmd_SEQUENCE_SETDOWN);
        }
        instance.live = false;
        return;
    }
    if (instance.sequenceData == nullptr || !host_->handles().Holds(instance.sequenceData)) {
        Finding("PF_Cmd_SEQUENCE_SETUP succeeded without a handle the host holds");
        return;
    }
    if (!instance.worlds.empty()) {
        Finding("PF_Cmd_SEQUENCE_SETUP made a world: a new instance starts without one");
    }
    // The update is sent only if the effect asked for it in its flags, here and after a parameter
    // change.
    if (effect_->outFlags() & PF_OutFlag_SEND_UPDATE_PARAMS_UI) UpdateParamsUi(instance);
}

void EffectDriver::SetupAgain(Instance& instance) {
    const PF_Handle before = instance.sequenceData;
    const Sent sent = Send(PF_Cmd_SEQUENCE_SETUP, &instance);
    if (!sent.answered) return;
    // An instance with a block must keep that same block and lose its world, even if the command
    // answered an error. One without a block, as after Flatten, needs a handle only when the
    // command succeeded.
    if (before != nullptr) {
        // Even when the old world cannot be disposed, the block stays, without a world.
        if (instance.sequenceData != before) {
            Finding("PF_Cmd_SEQUENCE_SETUP did not keep the block it was given");
        } else if (AccumWorld(instance)) {
            Finding("PF_Cmd_SEQUENCE_SETUP left the instance with its world");
        }
    } else if (sent.result == PF_Err_NONE && instance.sequenceData == nullptr) {
        Finding("PF_Cmd_SEQUENCE_SETUP succeeded without a handle");
    }
}

void EffectDriver::Render(Instance& instance, int number, const FrameSpec& frame) {
    // The two flags act as an exclusive or: a deep frame whose input has the other depth gets an
    // 8-bit input and a 16-bit output.
    InputWorld input(frame.width, frame.height, frame.deep != frame.inputOfOtherDepth,
                     frame.inputRows);
    PaintInput(input.world(), context_.seed, number, frame.time);
    const std::vector<unsigned char> inputBefore = PixelBytes(input.world());
    pixels::Image output(frame.OutputWidth(), frame.OutputHeight(),
                         frame.deep ? pixels::PixelDepth::Bits16 : pixels::PixelDepth::Bits8,
                         frame.outputRows);
    // The marker is what lets the checks after the render tell an untouched pixel from a written
    // one.
    FillWithMarker(output);

    // Given an output of another size than the input, a Classic choice writes nothing into an
    // accumulation image that fits the input and is not started afresh.
    const bool sameShape = SameShape(input.world(), output.world());
    // Read before the command, since the render may replace the image.
    const std::optional<PF_EffectWorld> accumBefore = AccumWorld(instance);
    const bool leftAlone = !sameShape && !frame.inputOfOtherDepth &&
                           IsClassic(TransferChoice(number)) &&
                           !TrailStartsAfresh(frame.time, accumBefore ? &*accumBefore : nullptr,
                                              input.world(), output.world());
    // The bytes are copied now, to be compared after the render. Reading *accumBefore relies on
    // TrailStartsAfresh answering true for a null image, which makes leftAlone false when there is
    // none.
    const std::vector<unsigned char> accumBytes =
        leftAlone ? PixelBytes(*accumBefore) : std::vector<unsigned char>();

    // The effect gets a copy of the record, so changes to its fields do not mislead the checks on
    // output.
    PF_EffectWorld outputRecord = output.world();
    ++report_.totals().renders;
    const Sent sent = Send(PF_Cmd_RENDER, &instance, frame.time, &input.world(), &outputRecord);

    // Stray writes are looked for first, whether the render succeeded, failed or threw; the pixels
    // themselves are judged only after a success.
    if (!input.GuardsIntact() || PixelBytes(input.world()) != inputBefore) {
        GuardViolation("the input frame was written");
    }
    if (!output.GuardsIntact()) GuardViolation("bytes outside the output's pixels were written");
    if (!sent.answered || sent.result != PF_Err_NONE) return;

    // An output of another shape that is not to be left alone meets neither branch, so its pixels
    // are not compared.
    if (leftAlone) {
        if (auto written = FirstOverwritten(output.world())) Finding(*written);
        const std::optional<PF_EffectWorld> accum = AccumWorld(instance);
        if (!accum || PixelBytes(*accum) != accumBytes) {
            Finding("the accumulation image changed although the output did not fit it");
        }
    } else if (sameShape) {
        // Looked up afresh: a first render makes the image, and a later one may replace it.
        const std::optional<PF_EffectWorld> accum = AccumWorld(instance);
        if (!accum) {
            Finding("no accumulation image after a successful render");
        } else if (!SameShape(*accum, output.world())) {
            Finding("the accumulation image is " + std::to_string(accum->width) + "x" +
                    std::to_string(accum->height) + (IsDeep(*accum) ? " 16-bit" : " 8-bit") +
                    ", unlike the output");
        } else if (auto difference = FirstDifference(output.world(), *accum)) {
            Finding(*difference);
        }
        // A separate test, because output and image can agree on a value that is out of range,
        // such as 32769.
        if (auto outOfRange = FirstOutOfRange(output.world())) Finding("output " + *outOfRange);
    }
}

// The parameter already holds its new value here. The supervised change is sent first, and if it
// fails the general update is not sent.
void EffectDriver::Changed(Instance& instance, PF_ParamIndex index) {
    // As a host tells an effect of a change the user made.
    if (instance.params.At(index).flags & PF_ParamFlag_SUPERVISE) {
        PF_UserChangedParamExtra extra{index};
        if (!SendParamsUi(instance, PF_Cmd_USER_CHANGED_PARAM, &extra)) return;
    }
    if (effect_->outFlags() & PF_OutFlag_SEND_UPDATE_PARAMS_UI) UpdateParamsUi(instance);
}

void EffectDriver::UpdateParamsUi(Instance& instance) {
    SendParamsUi(instance, PF_Cmd_UPDATE_PARAMS_UI, nullptr);
}

// True means the command itself succeeded; a wrong Clear To state is reported but does not change
// the result.
bool EffectDriver::SendParamsUi(Instance& instance, PF_Cmd cmd, void* extra) {
    const Sent sent = Send(cmd, &instance, 0, nullptr, nullptr, extra);
    if (!sent.answered || sent.result != PF_Err_NONE) return false;
    const std::string transfer = ChoiceOf(instance.params, kTransfer);
    const bool enabled = OffersClearTo(transfer);
    const bool disabled =
        instance.params.At(instance.params.IndexOf(kClearTo)).ui_flags & PF_PUI_DISABLED;
    // The two must be opposites. Equal means either disabled although the choice offers Clear To,
    // or enabled although it does not.
    if (disabled == enabled) {
        Finding(std::string("Clear To is ") + (disabled ? "disabled" : "enabled") +
                " with Transfer choice \"" + transfer + "\"");
    }
    return true;
}

void EffectDriver::Dispose(Instance& instance, PF_Cmd cmd) {
    // Send has already judged the answer, so only the handle it copied back is left to check: it
    // must now be null.
    const Sent sent = Send(cmd, &instance);
    // The block goes whatever the host answers, and so does the handle.
    if (sent.answered && instance.sequenceData != nullptr) {
        Finding(CommandName(cmd) + " left sequence_data set");
    }
}

void EffectDriver::Text(PF_Cmd cmd) {
    const Sent sent = Send(cmd, nullptr);
    // strnlen gives the full size when it meets no terminator, so the longest text that passes is
    // 255 bytes.
    if (sent.answered &&
        strnlen(sent.out.return_msg, sizeof sent.out.return_msg) == sizeof sent.out.return_msg) {
        Finding("return_msg is not terminated within its 256 bytes");
    }
}

void EffectDriver::OtherCommand(PF_Cmd cmd) {
    const Sent sent = Send(cmd, nullptr);
    if (sent.answered && !WritesNothing(sent.out)) Finding(CommandName(cmd) + " wrote PF_OutData");
}

void EffectDriver::Finish() {
    // A second call does nothing, so setdowns and leaks are not counted twice.
    if (finished_) return;
    finished_ = true;
    for (int number = 0; number < instanceCount(); ++number) {
        // Going through Apply gives these setdowns step numbers and the usual checks. A fault
        // armed for the whole run is still active while they are sent.
        if (IsLive(number)) Apply(MakeStep(StepKind::Setdown, number));
    }
    atEnd_ = true;
    // Signed, so that fewer than before gives a negative number: 2 now and 3 before is -1, not a
    // huge count.
    const auto count = [](std::size_t n) { return static_cast<long>(n); };
    const long handles = count(host_->handles().LiveCount()) - count(handlesBefore_);
    // Worlds the host lists as abandoned are not held against the effect: 5 live, 2 from before
    // and 1 abandoned leave 2.
    const long worlds =
        count(host_->LiveWorlds()) - count(worldsBefore_) - count(host_->AbandonedWorlds());
    if (handles + worlds != 0) {
        report_.totals().leaks += handles + worlds;
        Finding("when every instance was set down, " + std::to_string(handles) + " handle(s) and " +
                std::to_string(worlds) + " world(s) made by the effect are left");
    }
    // Cleared before the clean-up, so that no armed fault is left for it to meet.
    host_->calls().ClearFaults();
    // Only after the count above, which needs the abandoned worlds still listed.
    host_->ReclaimAbandonedWorlds();
    if (ownSession_) {
        if (auto problem = ownSession_->Close()) Finding(*problem);
    }
}

}  // namespace afterglaze::validator
