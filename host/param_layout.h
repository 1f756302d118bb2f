// The effect's parameters as the host holds them: their positions in the parameter array and
// the popup values that projects store. Shared by the handlers that declare them and the render.
#pragma once

#include "host/host_api.h"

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

}  // namespace afterglaze
