// The Classic kernels one row at a time, one set per depth and instruction set. A row function
// combines width pixels: acc[x] becomes the combination of in[x] and acc[x], and out[x] the
// same pixel. It writes no byte after the row's last pixel and never reads out.
#pragma once

#include <array>

#include "host/host_api.h"
#include "render/classic_kernels.h"

namespace afterglaze {

template <typename Pixel>
using ClassicRow = void (*)(const Pixel* in, Pixel* acc, Pixel* out, A_long width, float amount);

// Indexed by ClassicMode.
template <typename Pixel>
using ClassicRows = std::array<ClassicRow<Pixel>, std::size(kClassicModes)>;

// The reference: the per-pixel definitions, pixel after pixel (classic8.cpp, classic16.cpp).
extern const ClassicRows<PF_Pixel8> kScalarRows8;
extern const ClassicRows<PF_Pixel16> kScalarRows16;

#if AFTERGLAZE_AVX2_KERNELS
// Built for AVX2: call them only when KernelIsaSupported(KernelIsa::kAvx2).
extern const ClassicRows<PF_Pixel8> kAvx2Rows8;
extern const ClassicRows<PF_Pixel16> kAvx2Rows16;
#endif

namespace {

// The scalar row: combine(in, acc, amount) for each pixel in turn. Internal linkage, like
// everything the vector files include.
template <typename Pixel, Pixel (*Combine)(Pixel in, Pixel acc, float amount)>
void EachPixel(const Pixel* in, Pixel* acc, Pixel* out, A_long width, float amount) {
    for (A_long x = 0; x < width; ++x) {
        acc[x] = Combine(in[x], acc[x], amount);
        out[x] = acc[x];
    }
}

}  // namespace
}  // namespace afterglaze
