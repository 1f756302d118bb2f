// The pixel rows of a transfer, one form per instruction set: each composites span's source
// rows onto its destination rows by one mode at one depth. Every form gives the scalar form's
// bits.
#pragma once

#include "hostapi/pf_effect_api.h"
#include "pixel_services/world_access.h"

namespace afterglaze::pixels {

// opacity scales the source's alpha, 0..1.
using TransferRows = void (*)(const PF_EffectWorld& src, PF_EffectWorld& dst, const Span& span,
                              double opacity);

// The rows for an implemented mode (null for any other), 16 bits per channel when deep.
TransferRows ScalarTransferRows(PF_TransferMode mode, bool deep);
#if AFTERGLAZE_AVX2_SERVICES
TransferRows Avx2TransferRows(PF_TransferMode mode, bool deep);
#endif

// The AVX2 form at 8 bits in its two parts, for tests and benchmarks; null for a mode that is
// not implemented, and wherever this build has no AVX2 form (ServiceIsaSupported says whether
// the CPU runs it). Avx2TransferRows at 8 bits filters: it computes each group of eight pixels
// in single precision and redoes in double the groups whose rounding it cannot prove.
// Avx2DoubleTransferRows8 is the double form alone; Avx2FilteredTransferRows8 is the filtered
// form, reporting how many groups it redid.
struct FilterTally {
    int64_t groups = 0;  // groups of eight pixels seen by the filter
    int64_t redone = 0;  // of which redone in double
};
using TalliedTransferRows = FilterTally (*)(const PF_EffectWorld& src, PF_EffectWorld& dst,
                                            const Span& span, double opacity);
TransferRows Avx2DoubleTransferRows8(PF_TransferMode mode);
TalliedTransferRows Avx2FilteredTransferRows8(PF_TransferMode mode);

}  // namespace afterglaze::pixels
