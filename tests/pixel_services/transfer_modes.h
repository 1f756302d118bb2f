// The transfer modes transfer_rect implements, for tests that run every one.
#pragma once

#include "hostapi/pf_effect_api.h"

namespace afterglaze::pixels {

inline constexpr PF_TransferMode kImplementedTransferModes[] = {
    PF_Xfer_BEHIND,     PF_Xfer_IN_FRONT,   PF_Xfer_ADD,        PF_Xfer_MULTIPLY, PF_Xfer_SCREEN,
    PF_Xfer_OVERLAY,    PF_Xfer_SOFT_LIGHT, PF_Xfer_HARD_LIGHT, PF_Xfer_DARKEN,   PF_Xfer_LIGHTEN,
    PF_Xfer_DIFFERENCE, PF_Xfer_COLOR,      PF_Xfer_LUMINOSITY};

}  // namespace afterglaze::pixels
