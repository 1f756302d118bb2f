// A faulty effect module for the validator's tests: it loads the real module and passes every
// call on, except for one mistake chosen by AFTERGLAZE_MUTATION, so that each kind of fault
// the validator looks for can be shown to be found.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_api.h"

namespace {

struct RealModule {
    RealModule() {
        handle = dlopen(AFTERGLAZE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) std::abort();
        main = reinterpret_cast<PF_MainEntryFunc>(dlsym(handle, "MainEntry"));
        registration =
            reinterpret_cast<PF_PluginDataEntryFunc2>(dlsym(handle, "PluginDataEntryFunction2"));
        if (main == nullptr || registration == nullptr) std::abort();
    }
    void* handle;
    PF_MainEntryFunc main;
    PF_PluginDataEntryFunc2 registration;
};

const RealModule& Real() {
    static const RealModule real;
    return real;
}

bool Mutation(const char* name) {
    const char* chosen = std::getenv("AFTERGLAZE_MUTATION");
    return chosen != nullptr && std::strcmp(chosen, name) == 0;
}

PF_PluginDataCB2 gHostCallback = nullptr;

PF_Err RenamingCallback(PF_PluginDataPtr inPtr, const A_u_char* /*name*/, const A_u_char* matchName,
                        const A_u_char* category, const A_u_char* entryPoint, A_long kind,
                        A_long major, A_long minor, A_long reserved, const A_u_char* url) {
    static const A_u_char kOtherName[] = "Afterglow";
    return gHostCallback(inPtr, kOtherName, matchName, category, entryPoint, kind, major, minor,
                         reserved, url);
}

// The byte just past the output's pixels: row padding if there is any, else the next row.
void ScribblePastOutput(PF_LayerDef& output) {
    const std::size_t pixel = (output.world_flags & PF_WorldFlag_DEEP) ? 8 : 4;
    reinterpret_cast<unsigned char*>(output.data)[output.width * pixel] ^= 0xFF;
}

// dispose_world as a careless effect might call it: reported done, nothing given back.
PF_Err ForgetWorld(PF_ProgPtr /*effect_ref*/, PF_EffectWorld* /*world*/) {
    return PF_Err_NONE;
}

PF_Err RenderMutated(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                     PF_LayerDef* output, void* extra) {
    if (Mutation("throw-in-render")) throw std::runtime_error("mutant");
    if (Mutation("crash-in-render")) {
        // Reads far before the input, as a wrong stride might.
        return reinterpret_cast<volatile unsigned char*>(params[0]->u.ld.data)[-(1L << 40)];
    }
    if (Mutation("render-elsewhere")) {
        // The effect renders, but into memory of its own rather than the host's output.
        std::vector<unsigned char> elsewhere(std::size_t(output->rowbytes) * output->height);
        PF_LayerDef copy = *output;
        copy.data = reinterpret_cast<PF_PixelPtr>(elsewhere.data());
        return Real().main(PF_Cmd_RENDER, in_data, out_data, params, &copy, extra);
    }
    const PF_Err err = Real().main(PF_Cmd_RENDER, in_data, out_data, params, output, extra);
    if (err == PF_Err_NONE && output->width > 0 && output->height > 0) {
        if (Mutation("scribble-past-output")) ScribblePastOutput(*output);
        if (Mutation("write-input")) reinterpret_cast<unsigned char*>(params[0]->u.ld.data)[0] ^= 1;
    }
    return err;
}

}  // namespace

extern "C" AFTERGLAZE_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr,
                                                             PF_PluginDataCB2 callback,
                                                             const SPBasicSuite* basic,
                                                             const char* hostName,
                                                             const char* hostVersion) {
    gHostCallback = callback;
    return Real().registration(inPtr, Mutation("rename") ? RenamingCallback : callback, basic,
                               hostName, hostVersion);
}

extern "C" AFTERGLAZE_EXPORT PF_Err MainEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                              PF_ParamDef* params[], PF_LayerDef* output,
                                              void* extra) {
    switch (cmd) {
        case PF_Cmd_RENDER:
            return RenderMutated(in_data, out_data, params, output, extra);
        case PF_Cmd_SEQUENCE_SETUP:
            // Set up again, the instance's block loses its world without the world being
            // disposed: only the host can see it is still there.
            if (Mutation("keep-world-on-setup-again") && in_data->sequence_data != nullptr) {
                PF_UtilCallbacks utils = *in_data->utils;
                utils.dispose_world = ForgetWorld;
                PF_InData in = *in_data;
                in.utils = &utils;
                return Real().main(cmd, &in, out_data, params, output, extra);
            }
            break;
        case PF_Cmd_SEQUENCE_SETDOWN:
            // Forgets the instance's block and world instead of disposing them.
            if (Mutation("leak-on-setdown")) return PF_Err_NONE;
            break;
        case PF_Cmd_UPDATE_PARAMS_UI:
        case PF_Cmd_USER_CHANGED_PARAM:
            if (Mutation("ignore-params-ui")) return PF_Err_NONE;
            break;
        case PF_Cmd_FRAME_SETUP:
            if (Mutation("write-on-frame-setup")) out_data->out_flags |= PF_OutFlag_REFRESH_UI;
            break;
        case PF_Cmd_FRAME_SETDOWN:
            // A field the effect never writes, past return_msg: the audio block of the record.
            if (Mutation("write-audio-on-frame-setdown")) out_data->dur_sampL = 1;
            break;
    }
    const PF_Err err = Real().main(cmd, in_data, out_data, params, output, extra);
    return Mutation("swallow-errors") ? PF_Err_NONE : err;
}
