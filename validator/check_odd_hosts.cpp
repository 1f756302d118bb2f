// Hosts that do what the reference host never does: records built by hand, sent straight to
// MainEntry. A host without a basic suite, and a return_msg that is full on arrival.
#include <cstring>
#include <random>

#include "reference_host/reference_host.h"
#include "validator/checks.h"
#include "validator/effect_rules.h"
#include "validator/input_frames.h"
#include "validator/world_checks.h"

namespace afterglaze::validator {
namespace {

using refhost::CommandName;

class OddHosts {
  public:
    explicit OddHosts(CheckContext& context)
        : context_(context),
          effect_(context.options.module, host_),
          random_(context.options.seed) {}

    void Run() {
        for (PF_Cmd cmd : {PF_Cmd_PARAMS_SETUP, PF_Cmd_RENDER, PF_Cmd_USER_CHANGED_PARAM,
                           PF_Cmd_UPDATE_PARAMS_UI}) {
            WithoutBasicSuite(cmd);
        }
        for (PF_Cmd cmd : {PF_Cmd_ABOUT, PF_Cmd_DO_DIALOG}) FullReturnMessage(cmd);
        context_.report.log() << "  no basic suite for 4 commands, a full return_msg for 2\n";
    }

  private:
    void Fail(const char* scenario, const std::string& what) {
        context_.report.Finding({"odd hosts", scenario, context_.options.seed, ""}, what);
    }

    // The record a host passes, except that what the effect has no business reading is random
    // (from the seed) rather than set: an effect that leans on a field it should not read
    // shows here.
    PF_InData InData(const refhost::HostServices::Activation& active,
                     const refhost::ParameterSet& params, const PF_EffectWorld* input) {
        refhost::CommandArgs args;
        args.timeline.timeScale = 30;
        args.currentTime = 1;
        args.input = input;
        const PF_InData host = effect_.MakeInData(active.effectRef(), params, args);
        PF_InData in;
        auto* bytes = reinterpret_cast<unsigned char*>(&in);
        for (std::size_t i = 0; i < sizeof in; ++i)
            bytes[i] = static_cast<unsigned char>(random_());
        in.inter.add_param = host.inter.add_param;
        in.utils = host.utils;
        in.effect_ref = host.effect_ref;
        in.quality = host.quality;
        in.current_time = host.current_time;
        in.field = host.field;
        in.global_data = host.global_data;
        in.sequence_data = host.sequence_data;
        in.pica_basicP = host.pica_basicP;
        return in;
    }

    // Sends cmd as the host would, but for the records given; false when an exception left.
    bool Send(PF_Cmd cmd, PF_InData& in, PF_OutData& out, refhost::ParamArray& params,
              PF_LayerDef* output, PF_Err& err, const char* scenario) {
        // As if the user had just changed Transfer.
        PF_UserChangedParamExtra extra{effect_.parameters().IndexOf(kTransfer)};
        ++context_.report.totals().commands;
        try {
            err = effect_.module().mainEntry()(cmd, &in, &out, params.data(), output, &extra);
            return true;
        } catch (...) {
            Fail(scenario, "an exception escaped MainEntry for " + CommandName(cmd));
            return false;
        }
    }

    // Commands that need a suite fail with PF_Err_BAD_CALLBACK_PARAM, before doing anything.
    void WithoutBasicSuite(PF_Cmd cmd) {
        constexpr const char* kScenario = "no basic suite";
        refhost::ParameterSet params = effect_.parameters();
        pixels::Image input(8, 8, pixels::PixelDepth::Bits8);
        PaintInput(input.world(), context_.options.seed, 0, 1);
        pixels::Image output(8, 8, pixels::PixelDepth::Bits8);
        FillWithMarker(output);
        PF_EffectWorld outputRecord = output.world();
        auto active = host_.Activate(params);
        refhost::ParamArray array = params.ForCommand(&input.world());
        PF_InData in = InData(active, params, &input.world());
        in.pica_basicP = nullptr;
        PF_OutData out{};
        const int callsBefore = host_.calls().TotalCount();
        if (cmd == PF_Cmd_RENDER) ++context_.report.totals().renders;
        PF_Err err = PF_Err_NONE;
        if (!Send(cmd, in, out, array, cmd == PF_Cmd_RENDER ? &outputRecord : nullptr, err,
                  kScenario)) {
            return;
        }
        if (err != PF_Err_BAD_CALLBACK_PARAM) {
            Fail(kScenario, CommandName(cmd) + " answered " + std::to_string(err) + ", not 516");
        }
        if (host_.calls().TotalCount() != callsBefore) {
            Fail(kScenario, CommandName(cmd) + " called the host");
        }
        if (auto written = FirstOverwritten(output.world())) Fail(kScenario, *written);
        if (!output.GuardsIntact()) {
            ++context_.report.totals().guardViolations;
            Fail(kScenario, "bytes outside the output's pixels were written");
        }
    }

    // The texts end within return_msg's 256 bytes however much the host left in it.
    void FullReturnMessage(PF_Cmd cmd) {
        constexpr const char* kScenario = "full return_msg";
        refhost::ParameterSet params = effect_.parameters();
        auto active = host_.Activate(params);
        refhost::ParamArray array = params.ForCommand(nullptr);
        PF_InData in = InData(active, params, nullptr);
        // The record sits between guard bytes, so that a write past return_msg shows.
        struct Guarded {
            unsigned char before[64];
            PF_OutData out;
            unsigned char after[64];
        } guarded;
        std::memset(&guarded, 0xFD, sizeof guarded);
        std::memset(&guarded.out, 0, sizeof guarded.out);
        std::memset(guarded.out.return_msg, 'x', sizeof guarded.out.return_msg - 1);
        PF_Err err = PF_Err_NONE;
        if (!Send(cmd, in, guarded.out, array, nullptr, err, kScenario)) return;
        if (err != PF_Err_NONE)
            Fail(kScenario, CommandName(cmd) + " answered " + std::to_string(err));
        const auto& message = guarded.out.return_msg;
        if (strnlen(message, sizeof message) == sizeof message) {
            Fail(kScenario, CommandName(cmd) + " left return_msg unterminated");
        }
        const auto intact = [](const unsigned char* bytes, std::size_t size) {
            for (std::size_t i = 0; i < size; ++i) {
                if (bytes[i] != 0xFD) return false;
            }
            return true;
        };
        if (!intact(guarded.before, sizeof guarded.before) ||
            !intact(guarded.after, sizeof guarded.after) || guarded.out.out_flags2 != 0) {
            ++context_.report.totals().guardViolations;
            Fail(kScenario, CommandName(cmd) + " wrote past return_msg");
        }
    }

    CheckContext& context_;
    refhost::HostServices host_;
    refhost::Effect effect_;
    std::mt19937_64 random_;
};

}  // namespace

void CheckOddHosts(CheckContext& context) {
    try {
        OddHosts(context).Run();
    } catch (const std::exception& error) {
        context.report.Finding({"odd hosts", "odd hosts", context.options.seed, ""}, error.what());
    }
}

}  // namespace afterglaze::validator
