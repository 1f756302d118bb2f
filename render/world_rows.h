// Row addressing and the frame shared by every Classic kernel: the size check, then one row
// function call per row.
#pragma once

#include <cstdint>

#include "host/host_api.h"
#include "render/classic_rows.h"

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

// Runs row over every row of the three worlds, each addressed with its own rowbytes.
template <typename Pixel>
void CombineEachRow(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                    float amount, ClassicRow<Pixel> row) {
    if (!KernelSizesMatch(input, accum, output)) return;
    // An empty world may come without pixels: address no row of it.
    if (input.width <= 0 || input.height <= 0) return;
    for (A_long y = 0; y < input.height; ++y) {
        row(WorldRow<const Pixel>(input, y), WorldRow<Pixel>(accum, y), WorldRow<Pixel>(output, y),
            input.width, amount);
    }
}

}  // namespace afterglaze
