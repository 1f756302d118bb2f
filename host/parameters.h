// The effect's parameters: their positions in the host's parameter array, the popup values
// that projects store, and the two handlers that declare them and keep Clear To's state right.
#pragma once

#include "host/call_context.h"

namespace afterglaze {

// Positions in the parameter array; each declared parameter's id equals its index.
enum ParamIndex {
    PARAM_INPUT = 0,  // the input layer, supplied by the host
    PARAM_TRANSFER = 1,
    PARAM_ACCUMULATION = 2,
    PARAM_CLEAR_TO = 3,
    PARAM_COUNT = 4
};

// Values of the Transfer popup. Saved projects hold these numbers: never reorder them.
enum TransferChoice : A_long {
    TRANSFER_BLEND = 1,
    TRANSFER_COMPOSITE_OVER = 2,
    TRANSFER_COMPOSITE_UNDER = 3,
    TRANSFER_SCREEN = 4,
    TRANSFER_ADD = 5,
    TRANSFER_SOFT_LIGHT = 6,
    TRANSFER_HARD_LIGHT = 7,
    TRANSFER_LIGHTEN = 8,
    TRANSFER_DARKEN = 9,
    TRANSFER_MULTIPLY = 10,
    TRANSFER_DIFFERENCE = 11,
    TRANSFER_COLOR = 12,
    TRANSFER_OVERLAY = 13,
    TRANSFER_LUMINOSITY = 14,
    TRANSFER_SEPARATOR = 15,  // the "(-" line; the host never offers it
    TRANSFER_BLEND_CLASSIC = 16,
    TRANSFER_COMPOSITE_OVER_CLASSIC = 17,
    TRANSFER_COMPOSITE_UNDER_CLASSIC = 18,
    TRANSFER_CHOICE_COUNT = 18
};

enum ClearToMode : A_long { CLEAR_TO_TRANSPARENT = 1, CLEAR_TO_CURRENT_FRAME = 2 };

inline constexpr char kTransferChoices[] =
    "Blend|Composite Over|Composite Under|Screen|Add|Soft Light|Hard Light|Lighten|Darken|"
    "Multiply|Difference|Color|Overlay|Luminosity|(-|Blend - Classic|Composite Over - Classic|"
    "Composite Under - Classic";
inline constexpr char kClearToChoices[] = "Transparent|Current Frame";

// PF_Cmd_PARAMS_SETUP: declares Transfer, Accumulation and Clear To.
PF_Err SetupParameters(EffectCallContext& context);

// PF_Cmd_USER_CHANGED_PARAM and PF_Cmd_UPDATE_PARAMS_UI: Clear To is enabled only for
// "Blend" and "Blend - Classic".
PF_Err UpdateClearToEnable(EffectCallContext& context);

}  // namespace afterglaze
