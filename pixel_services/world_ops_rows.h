// The pixel rows of blend and fill, one form per instruction set. Blend treats every channel,
// alpha included, alike, so its rows are runs of channels. Every form gives the scalar form's
// bits.
#pragma once

#include <cstdint>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::pixels {

// Internal linkage, as in blend_functions.h.
namespace {

inline constexpr int64_t kFixedOne = 0x10000;

// The definition: a + (b - a) x ratio / 65536, rounded to nearest (ties up), ratio in 0..65536.
template <typename Channel>
Channel Mix(Channel a, Channel b, int64_t ratio) {
    return static_cast<Channel>((a * (kFixedOne - ratio) + b * ratio + kFixedOne / 2) >> 16);
}

// out[i] = Mix(a[i], b[i], ratio) for count channels; out may be a or b.
template <typename Channel>
using MixRow = void (*)(const Channel* a, const Channel* b, Channel* out, int64_t count,
                        int64_t ratio);

template <typename Channel>
void MixRowScalar(const Channel* a, const Channel* b, Channel* out, int64_t count, int64_t ratio) {
    for (int64_t i = 0; i < count; ++i) out[i] = Mix(a[i], b[i], ratio);
}

// count pixels from out on set to value.
template <typename Pixel>
void FillRowScalar(Pixel* out, int64_t count, Pixel value) {
    for (int64_t i = 0; i < count; ++i) out[i] = value;
}

}  // namespace

#if AFTERGLAZE_AVX2_SERVICES
void MixRowAvx2(const A_u_char* a, const A_u_char* b, A_u_char* out, int64_t count, int64_t ratio);
void MixRowAvx2(const A_u_short* a, const A_u_short* b, A_u_short* out, int64_t count,
                int64_t ratio);
void FillRowAvx2(PF_Pixel8* out, int64_t count, PF_Pixel8 value);
void FillRowAvx2(PF_Pixel16* out, int64_t count, PF_Pixel16 value);
#endif

}  // namespace afterglaze::pixels
