// The blend functions B(Cb, Cs) of W3C Compositing and Blending Level 1, over colour channels
// in 0..1: Cb is the backdrop (the transfer's destination), Cs the source.
#pragma once

#include "hostapi/pf_effect_api.h"

namespace afterglaze::refhost {

struct Rgb {
    double red, green, blue;
};

// Whether transfer_rect implements this mode.
bool IsSupportedTransferMode(PF_TransferMode mode);

// The blended colour for a supported mode other than PF_Xfer_BEHIND, which composites without
// blending. Every channel of the result lies in 0..1.
Rgb BlendColor(PF_TransferMode mode, const Rgb& backdrop, const Rgb& source);

}  // namespace afterglaze::refhost
