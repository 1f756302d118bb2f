// The Classic kernels one row at a time, in one set per instruction set. A row function
// combines width pixels: acc[x] becomes the combination of in[x] and acc[x], and out[x] the
// same pixel. It writes no byte after the row's last pixel and never reads out.
#pragma once

#include "host/host_api.h"
#include "render/kernel_isa.h"

namespace afterglaze {

template <typename Pixel>
using ClassicRow = void (*)(const Pixel* in, Pixel* acc, Pixel* out, A_long width, float amount);

template <typename Pixel>
struct ClassicRows {
    ClassicRow<Pixel> blend;
    ClassicRow<Pixel> compositeOver;
    ClassicRow<Pixel> compositeUnder;
};

// The reference: the per-pixel definitions, pixel after pixel.
extern const ClassicRows<PF_Pixel8> kScalarRows8;
extern const ClassicRows<PF_Pixel16> kScalarRows16;

#if AFTERGLAZE_AVX2_KERNELS
// Built for AVX2: call them only when KernelIsaSupported(KernelIsa::kAvx2).
extern const ClassicRows<PF_Pixel8> kAvx2Rows8;
extern const ClassicRows<PF_Pixel16> kAvx2Rows16;
#endif

// The rows for isa, or the scalar rows where isa is not supported.
const ClassicRows<PF_Pixel8>& ClassicRowsFor8(KernelIsa isa);
const ClassicRows<PF_Pixel16>& ClassicRowsFor16(KernelIsa isa);

}  // namespace afterglaze
