/*
 * Picks the row set of one depth for the requested instruction set, falling back to the scalar
 * rows when the CPU or the build lacks AVX2.
 */
#include "render/classic_rows.h"

namespace afterglaze {

const ClassicRows<PF_Pixel8>& ClassicRowsFor8(KernelIsa isa) {
    if (isa == KernelIsa::kAvx2 && KernelIsaSupported(isa)) {
#if AFTERGLAZE_AVX2_KERNELS
        return kAvx2Rows8;
#endif
    }
    return kScalarRows8;
}

const ClassicRows<PF_Pixel16>& ClassicRowsFor16(KernelIsa isa) {
    if (isa == KernelIsa::kAvx2 && KernelIsaSupported(isa)) {
#if AFTERGLAZE_AVX2_KERNELS
        return kAvx2Rows16;
#endif
    }
    return kScalarRows16;
}

}  // namespace afterglaze
