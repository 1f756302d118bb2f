/*
 * Declares the effect's three parameters to the host and keeps Clear To enabled or disabled to
 * suit the Transfer choice. SetupParameters passes one reused record through the Describe
 * functions and adds each result in ParamIndex order. That order matters, because
 * UpdateClearToEnable later finds Transfer and Clear To by their index in the host's array.
 */
#include "host/parameters.h"

#include <cstring>

namespace afterglaze {
namespace {

// 1.0 in 16.16 fixed point.
constexpr PF_Fixed kFixedOne = 0x10000;

void SetLabel(PF_ParamDef& def, const char* label) {
    // strncpy leaves no terminator when the label fills the field, so the last byte is set by
    // hand.
    std::strncpy(def.name, label, sizeof def.name);
    def.name[sizeof def.name - 1] = '\0';
}

void DescribeTransfer(PF_ParamDef& def) {
    def.uu.id = PARAM_TRANSFER;
    def.param_type = PF_Param_POPUP;
    SetLabel(def, "Transfer");
    // Not animatable, and supervised so that every change reaches UpdateClearToEnable.
    def.flags = PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_SUPERVISE;
    def.u.pd.value = TRANSFER_BLEND;
    // Popup values count from 1 and the separator takes a number too, so this must equal the
    // entries in kTransferChoices.
    def.u.pd.num_choices = TRANSFER_CHOICE_COUNT;
    def.u.pd.dephault = TRANSFER_BLEND;
    def.u.pd.u.namesptr = kTransferChoices;
}

void DescribeAccumulation(PF_ParamDef& def) {
    def.uu.id = PARAM_ACCUMULATION;
    def.param_type = PF_Param_FIX_SLIDER;
    SetLabel(def, "Accumulation");
    PF_FixedSliderDef& slider = def.u.fd;
    // 65536 * 3 / 4 = 49152, or 75 percent.
    slider.value = kFixedOne * 3 / 4;
    slider.valid_min = 0;
    slider.valid_max = kFixedOne;
    slider.slider_min = 0;
    slider.slider_max = kFixedOne;
    slider.dephault = kFixedOne * 3 / 4;
    slider.precision = 1;
    slider.display_flags = PF_ValueDisplayFlag_PERCENT;
}

void DescribeClearTo(PF_ParamDef& def) {
    def.uu.id = PARAM_CLEAR_TO;
    def.param_type = PF_Param_POPUP;
    SetLabel(def, "Clear To");
    def.flags = PF_ParamFlag_COLLAPSE_TWIRLY;
    def.u.pd.value = CLEAR_TO_TRANSPARENT;
    def.u.pd.num_choices = 2;
    def.u.pd.dephault = CLEAR_TO_TRANSPARENT;
    def.u.pd.u.namesptr = kClearToChoices;
}

}  // namespace

PF_Err SetupParameters(EffectCallContext& context) {
    PF_InData& in = *context.inData;
    PF_ParamDef def;
    for (auto describe : {DescribeTransfer, DescribeAccumulation, DescribeClearTo}) {
        // Each Describe function sets only its own fields; without clearing, Transfer's flags
        // would carry over into Accumulation.
        std::memset(&def, 0, sizeof def);
        describe(def);
        // Index -1 appends the parameter after those already added.
        if (PF_Err err = in.inter.add_param(in.effect_ref, -1, &def)) return err;
    }
    // The count includes the input layer, which is not added here.
    context.outData->num_params = PARAM_COUNT;
    return PF_Err_NONE;
}

PF_Err UpdateClearToEnable(EffectCallContext& context) {
    const A_long transfer = context.params[PARAM_TRANSFER]->u.pd.value;
    // Works on a copy, so only the disabled bit differs from the host's record.
    PF_ParamDef clearTo = *context.params[PARAM_CLEAR_TO];
    if (transfer == TRANSFER_BLEND || transfer == TRANSFER_BLEND_CLASSIC) {
        clearTo.ui_flags &= ~PF_PUI_DISABLED;
    } else {
        clearTo.ui_flags |= PF_PUI_DISABLED;
    }
    const PF_ParamUtilsSuite1& paramUtils = context.suites.ParamUtilsSuite1();
    return paramUtils.PF_UpdateParamUI(context.inData->effect_ref, PARAM_CLEAR_TO, &clearTo);
}

}  // namespace afterglaze
