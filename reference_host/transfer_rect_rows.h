// The pixel rows of a transfer, one form per instruction set: each composites span's source
// rows onto its destination rows by one mode at one depth. Every form gives the scalar form's
// bits.
#pragma once

#include "hostapi/pf_effect_api.h"
#include "reference_host/world_access.h"

namespace afterglaze::refhost {

// opacity scales the source's alpha, 0..1.
using TransferRows = void (*)(const PF_EffectWorld& src, PF_EffectWorld& dst, const Span& span,
                              double opacity);

// The rows for an implemented mode (null for any other), 16 bits per channel when deep.
TransferRows ScalarTransferRows(PF_TransferMode mode, bool deep);
#if AFTERGLAZE_AVX2_SERVICES
TransferRows Avx2TransferRows(PF_TransferMode mode, bool deep);
#endif

}  // namespace afterglaze::refhost
