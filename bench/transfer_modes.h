// The transfer modes the host benchmarks time, by the names they are reported under.
#pragma once

#include "hostapi/pf_effect_api.h"

namespace afterglaze::bench {

struct NamedMode {
    const char* name;
    PF_TransferMode xfer;
};
inline constexpr NamedMode kTransferModes[] = {{"behind", PF_Xfer_BEHIND},
                                               {"in_front", PF_Xfer_IN_FRONT},
                                               {"add", PF_Xfer_ADD},
                                               {"multiply", PF_Xfer_MULTIPLY},
                                               {"screen", PF_Xfer_SCREEN},
                                               {"overlay", PF_Xfer_OVERLAY},
                                               {"soft_light", PF_Xfer_SOFT_LIGHT},
                                               {"hard_light", PF_Xfer_HARD_LIGHT},
                                               {"darken", PF_Xfer_DARKEN},
                                               {"lighten", PF_Xfer_LIGHTEN},
                                               {"difference", PF_Xfer_DIFFERENCE},
                                               {"color", PF_Xfer_COLOR},
                                               {"luminosity", PF_Xfer_LUMINOSITY}};

// The accumulation over (or, for behind, behind) the frame at 75 %, as the Transfer choices
// transfer it.
inline PF_CompositeMode TrailMode(PF_TransferMode xfer) {
    PF_CompositeMode mode{};
    mode.xfer = xfer;
    mode.rand_seed = 0x7FFF;
    mode.opacity = 191;
    mode.opacitySu = 24576;
    return mode;
}

}  // namespace afterglaze::bench
