#include "render/frame_render.h"

#include <array>

#include "accum/accum_sequence_data.h"
#include "host/param_layout.h"
#include "host/world_depth.h"
#include "render/classic_kernels.h"
#include "render/render_amount.h"

namespace afterglaze {
namespace {

// Host transfer modes of choices 2 to 15. The transfer's source is the accumulation and its
// destination the current frame, so BEHIND puts the trail behind the frame ("Composite Over").
constexpr std::array<PF_TransferMode, 14> kHostTransferModes =
    {
        PF_Xfer_BEHIND,     PF_Xfer_IN_FRONT,   PF_Xfer_SCREEN,  PF_Xfer_ADD,
        PF_Xfer_SOFT_LIGHT, PF_Xfer_HARD_LIGHT, PF_Xfer_LIGHTEN, PF_Xfer_DARKEN,
        PF_Xfer_MULTIPLY,   PF_Xfer_DIFFERENCE, PF_Xfer_COLOR,   PF_Xfer_OVERLAY,
        PF_Xfer_LUMINOSITY, PF_Xfer_BEHIND,  // the separator, should it arrive, acts as Composite
                                             // Over
};

// A value outside the popup's choices (only a damaged project holds one) renders as the
// default, "Blend".
A_long ValidTransfer(A_long transfer) {
    return (transfer >= TRANSFER_BLEND && transfer <= TRANSFER_CHOICE_COUNT) ? transfer
                                                                             : TRANSFER_BLEND;
}

bool AccumulationFits(const AccumSequenceData& block, const PF_EffectWorld& input,
                      const PF_EffectWorld& output) {
    return block.worldAllocated && block.accumWorld.width == input.width &&
           block.accumWorld.height == input.height && IsDeep(block.accumWorld) == IsDeep(output);
}

PF_Err CombineByHostTransfer(const PF_InData& in, PF_EffectWorld& input, PF_EffectWorld& accum,
                             PF_EffectWorld& output, PF_TransferMode xfer,
                             const RenderAmount& amount) {
    const PF_UtilCallbacks& host = *in.utils;
    if (PF_Err err = host.copy(in.effect_ref, &input, &output, nullptr, nullptr)) return err;
    PF_CompositeMode mode{};
    mode.xfer = xfer;
    mode.rand_seed = 0x7FFF;
    mode.opacity = amount.opacity;
    mode.rgb_only = 0;
    mode.opacitySu = amount.opacity16;
    if (PF_Err err =
            host.transfer_rect(in.effect_ref, in.quality, PF_MF_Alpha_STRAIGHT, in.field,
                               &output.extent_hint, &accum, &mode, nullptr, 0, 0, &output)) {
        return err;
    }
    return host.copy(in.effect_ref, &output, &accum, nullptr, nullptr);
}

}  // namespace

PF_Err RenderFrame(EffectCallContext& context) {
    PF_InData* in = context.inData;
    PF_OutData* out = context.outData;
    PF_EffectWorld& input = context.params[PARAM_INPUT]->u.ld;
    PF_EffectWorld& output = *context.output;
    const PF_UtilCallbacks& host = *in->utils;

    const A_long transfer = ValidTransfer(context.params[PARAM_TRANSFER]->u.pd.value);
    const A_long clearTo = context.params[PARAM_CLEAR_TO]->u.pd.value;
    const RenderAmount amount = MakeRenderAmount(context.params[PARAM_ACCUMULATION]->u.fd.value,
                                                 transfer < TRANSFER_SEPARATOR, host.ansi.sqrt);

    if (out->sequence_data == nullptr) {
        if (PF_Err err = RecreateAccumulationWorld(in, out, output)) return err;
    }
    bool startAfresh = in->current_time <= 0;
    if (!AccumulationFits(AccumBlock(out->sequence_data), input, output)) {
        if (PF_Err err = RecreateAccumulationWorld(in, out, output)) return err;
        startAfresh = true;
    }
    PF_EffectWorld& accum = AccumBlock(out->sequence_data).accumWorld;

    if (startAfresh) {
        if (clearTo == CLEAR_TO_TRANSPARENT) {
            if (PF_Err err = host.fill(in->effect_ref, nullptr, nullptr, &output)) return err;
            if (PF_Err err = host.fill(in->effect_ref, nullptr, nullptr, &accum)) return err;
        } else {
            // The frame itself is the new history; there is nothing to combine it with.
            if (PF_Err err = host.copy(in->effect_ref, &input, &output, nullptr, nullptr)) {
                return err;
            }
            return host.copy(in->effect_ref, &input, &accum, nullptr, nullptr);
        }
    }

    if (transfer >= TRANSFER_BLEND_CLASSIC) {
        // An input of the output's size but another depth (a host breaking the protocol) is
        // met like a size mismatch: the kernel combines nothing.
        const auto mode = static_cast<ClassicMode>(transfer - TRANSFER_BLEND_CLASSIC);
        RunClassicKernel(mode, input, accum, output, amount.classic);
    } else if (transfer == TRANSFER_BLEND) {
        if (PF_Err err = host.blend(in->effect_ref, &input, &accum, amount.blendRatio, &accum)) {
            return err;
        }
        if (PF_Err err = host.copy(in->effect_ref, &accum, &output, nullptr, nullptr)) return err;
    } else {
        const PF_TransferMode xfer = kHostTransferModes[transfer - TRANSFER_COMPOSITE_OVER];
        if (PF_Err err = CombineByHostTransfer(*in, input, accum, output, xfer, amount)) {
            return err;
        }
    }
    host.host_unlock_handle(out->sequence_data);
    return PF_Err_NONE;
}

}  // namespace afterglaze
