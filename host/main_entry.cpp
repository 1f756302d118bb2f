// The command entry point: one guarded dispatch that turns every failure, returned or thrown,
// into a host error code.
#include <new>

#include "accum/accum_sequence_data.h"
#include "host/call_context.h"
#include "host/global_commands.h"
#include "host/parameters.h"
#include "host/pf_error.h"
#include "render/frame_render.h"

namespace afterglaze {
namespace {

using ContextHandler = PF_Err (*)(EffectCallContext&);

// The context, and with it every suite it acquired, ends before this returns, whichever way.
PF_Err WithContext(ContextHandler handler, PF_InData* in_data, PF_OutData* out_data,
                   PF_ParamDef** params, PF_LayerDef* output) {
    EffectCallContext context(in_data, out_data, params, output);
    return handler(context);
}

PF_Err Dispatch(A_u_long cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params,
                PF_LayerDef* output) {
    switch (cmd) {
        case PF_Cmd_ABOUT:
            return ShowAbout(*in_data, *out_data);
        case PF_Cmd_GLOBAL_SETUP:
            return SetupGlobal(*out_data);
        case PF_Cmd_PARAMS_SETUP:
            return WithContext(SetupParameters, in_data, out_data, params, nullptr);
        case PF_Cmd_SEQUENCE_SETUP:
            return SetupSequenceData(in_data, out_data);
        case PF_Cmd_SEQUENCE_FLATTEN:
        case PF_Cmd_SEQUENCE_SETDOWN:
            return DisposeSequenceData(in_data, out_data);
        case PF_Cmd_DO_DIALOG:
            return ShowOptions(*in_data, *out_data);
        case PF_Cmd_RENDER:
            return WithContext(RenderFrame, in_data, out_data, params, output);
        case PF_Cmd_USER_CHANGED_PARAM:
        case PF_Cmd_UPDATE_PARAMS_UI:
            return WithContext(UpdateClearToEnable, in_data, out_data, params, nullptr);
        default:
            // PF_Cmd_UNUSED_0, GLOBAL_SETDOWN, SEQUENCE_RESETUP, FRAME_SETUP, FRAME_SETDOWN and
            // any command this effect does not know, negative numbers included.
            return PF_Err_NONE;
    }
}

}  // namespace
}  // namespace afterglaze

extern "C" AFTERGLAZE_EXPORT PF_Err MainEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                              PF_ParamDef* params[], PF_LayerDef* output,
                                              void* /*extra*/) {
    try {
        return afterglaze::Dispatch(static_cast<A_u_long>(cmd), in_data, out_data, params, output);
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (const afterglaze::PFError& error) {
        return error.code();
    } catch (...) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
}
