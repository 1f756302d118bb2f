/*
 * Takes a loaded module through registration, global setup and set-down, and builds the records
 * that accompany each command. Registration runs with the declared parameter set active, then
 * SetUp keeps what GLOBAL_SETUP reports and checks the parameter count. Commands reach the module
 * through Send, which activates a parameter set, fills an array from it, calls the main entry and
 * hands the sequence handle back through the arguments. Once closed_ is set, Send refuses any
 * further command.
 */
#include "reference_host/effect.h"

#include <cstring>
#include <new>

namespace afterglaze::refhost {
namespace {

std::string ReturnMessage(const PF_OutData& out) {
    // The text may fill return_msg to its last byte with no terminator, so the length is bounded
    // by the array.
    return std::string(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
}

}  // namespace

Effect::Effect(const std::filesystem::path& modulePath, HostServices& host)
    : Effect(EffectModule(modulePath), host) {}

Effect::Effect(EffectModule module, HostServices& host) : host_(host), module_(std::move(module)) {
    {
        // The activation is confined to this block and is over before SetUp, where Send makes one
        // of its own for each command.
        auto active = host_.Activate(declared_);
        registration_ = CallRegistration(module_.registrationEntry(), host_.basicSuite());
    }
    // Throwing here comes before GLOBAL_SETUP, so there is nothing to set down yet and no command
    // is sent.
    if (registration_.result != PF_Err_NONE) {
        throw HostError(module_.path().string() + ": registration failed with error " +
                        std::to_string(registration_.result));
    }
    SetUp();
}

void Effect::SetUp() {
    CommandArgs args;
    const PF_OutData global = SendChecked(PF_Cmd_GLOBAL_SETUP, args);
    version_ = global.my_version;
    outFlags_ = global.out_flags;
    outFlags2_ = global.out_flags2;
    globalData_ = global.global_data;
    // GLOBAL_SETUP has succeeded by now, and the destructor does not run when the constructor
    // throws, so a failure from here on has to send the set-down itself. globalData_ is stored
    // before this point so that the set-down receives it.
    try {
        const PF_OutData params = SendChecked(PF_Cmd_PARAMS_SETUP, args);
        if (params.num_params != declared_.Count()) {
            throw HostError("the effect reports " + std::to_string(params.num_params) +
                            " parameters but declared " + std::to_string(declared_.Count()) +
                            " (the input layer included)");
        }
    } catch (...) {
        // A host that cannot use the effect still lets it set down what it set up.
        Send(PF_Cmd_GLOBAL_SETDOWN, args);
        closed_ = true;
        throw;
    }
}

Effect::~Effect() {
    if (!closed_) {
        CommandArgs args;
        Send(PF_Cmd_GLOBAL_SETDOWN, args);
    }
}

void Effect::Close() {
    CommandArgs args;
    const CommandResult result = Send(PF_Cmd_GLOBAL_SETDOWN, args);
    // Marked closed before the answer is examined, so the destructor does not send a second
    // set-down after a failed one. Calling Close() again throws HostError from Send.
    closed_ = true;
    if (result.err != PF_Err_NONE) throw CommandError(PF_Cmd_GLOBAL_SETDOWN, result.err);
}

std::string Effect::About() {
    CommandArgs args;
    return ReturnMessage(SendChecked(PF_Cmd_ABOUT, args));
}

std::string Effect::Options() {
    CommandArgs args;
    return ReturnMessage(SendChecked(PF_Cmd_DO_DIALOG, args));
}

PF_InData Effect::MakeInData(PF_ProgPtr ref, const ParameterSet& params,
                             const CommandArgs& args) const {
    // Every field as a host fills it, those this host has no use for at their neutral values:
    // full resolution, square pixels, whole frames, no motion blur, no audio.
    PF_InData in{};
    in.inter = host_.inter();
    in.utils = host_.utils();
    in.effect_ref = ref;
    in.quality = PF_Quality_HI;
    in.version = {PF_AE_PLUG_IN_VERSION, PF_AE_PLUG_IN_SUBVERS};
    in.serial_num = 0;
    in.appl_id = static_cast<A_long>(kHostApplicationId);
    in.num_params = params.Count();
    in.current_time = args.currentTime;
    in.time_step = args.timeline.timeStep;
    in.total_time = 0;  // the host drives an open-ended layer
    in.local_time_step = args.timeline.timeStep;
    in.time_scale = args.timeline.timeScale;
    in.field = PF_Field_FRAME;
    in.shutter_angle = 0;
    // Commands sent without an input layer, such as the setup ones, see zero width, height and
    // extent.
    if (args.input != nullptr) {
        in.width = args.input->width;
        in.height = args.input->height;
        in.extent_hint = args.input->extent_hint;
    }
    in.output_origin_x = 0;
    in.output_origin_y = 0;
    in.downsample_x = {1, 1};
    in.downsample_y = {1, 1};
    in.pixel_aspect_ratio = {1, 1};
    in.in_flags = 0;
    in.global_data = globalData_;
    in.sequence_data = args.sequenceData;
    in.frame_data = nullptr;
    in.pica_basicP = host_.basicSuite();
    in.pre_effect_source_origin_x = 0;
    in.pre_effect_source_origin_y = 0;
    in.shutter_phase = 0;
    return in;
}

CommandResult Effect::Send(PF_Cmd cmd, CommandArgs& args) {
    if (closed_) throw HostError("no command can follow PF_Cmd_GLOBAL_SETDOWN");
    // One set serves the whole command: it is activated, fills the array and gives num_params, so
    // the three agree.
    ParameterSet& params = args.params ? *args.params : declared_;
    auto active = host_.Activate(params);
    ParamArray array;
    // The array is moved out of the pool rather than used in place. A command sent while this one
    // runs therefore finds another spare or starts with an empty array, and cannot overwrite the
    // parameters still in use here.
    if (!spareArrays_.empty()) {
        array = std::move(spareArrays_.back());
        spareArrays_.pop_back();
    }
    params.ForCommand(args.input, array);
    // Gives the array back on every way out from here, exceptions included. It is declared after
    // array and so destroyed before it, while there is still memory to hand over.
    struct KeepArray {
        std::vector<ParamArray>& spares;
        ParamArray& array;
        ~KeepArray() {
            try {
                spares.push_back(std::move(array));
            } catch (const std::bad_alloc&) {
                // The next command makes its own.
            }
        }
    } keep{spareArrays_, array};
    PF_InData in = MakeInData(active.effectRef(), params, args);
    PF_OutData out{};
    // Both handles start out as the current ones, so an effect that leaves the fields alone keeps
    // its data. Starting from null, the assignment after the call would lose the instance's
    // sequence handle.
    out.global_data = globalData_;
    out.sequence_data = args.sequenceData;
    const PF_Err err = module_.mainEntry()(cmd, &in, &out, array.data(), args.output, args.extra);
    // The effect may have replaced its handle before it failed: the new one is the live one.
    args.sequenceData = out.sequence_data;
    return {err, out};
}

PF_OutData Effect::SendChecked(PF_Cmd cmd, CommandArgs& args) {
    const CommandResult result = Send(cmd, args);
    if (result.err != PF_Err_NONE) throw CommandError(cmd, result.err);
    return result.out;
}

}  // namespace afterglaze::refhost
