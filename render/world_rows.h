// Row addressing and the per-pixel frame shared by every Classic kernel.
#pragma once

#include <cstdint>

#include "hostapi/pf_effect_api.h"

namespace afterglaze {

// Row y of a world; the offset is formed in 64 bits, so large or negative strides are safe.
template <typename Pixel>
Pixel* WorldRow(const PF_EffectWorld& world, A_long y) {
    return reinterpret_cast<Pixel*>(reinterpret_cast<char*>(world.data) +
                                    static_cast<int64_t>(y) * world.rowbytes);
}

// The kernels write nothing unless the output and the accumulation match the input, compared
// in this order.
inline bool KernelSizesMatch(const PF_EffectWorld& input, const PF_EffectWorld& accum,
                             const PF_EffectWorld& output) {
    return output.width == input.width && output.height == input.height &&
           accum.width == input.width && accum.height == input.height;
}

// new = combine(in, acc) for every pixel, stored into the accumulation, then into the output.
template <typename Pixel, typename Combine>
void CombineEachPixel(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                      Combine combine) {
    if (!KernelSizesMatch(input, accum, output)) return;
    // An empty world may come without pixels: address no row of it.
    if (input.width <= 0 || input.height <= 0) return;
    for (A_long y = 0; y < input.height; ++y) {
        const Pixel* in = WorldRow<const Pixel>(input, y);
        Pixel* acc = WorldRow<Pixel>(accum, y);
        Pixel* out = WorldRow<Pixel>(output, y);
        for (A_long x = 0; x < input.width; ++x) {
            acc[x] = combine(in[x], acc[x]);
            out[x] = acc[x];
        }
    }
}

}  // namespace afterglaze
