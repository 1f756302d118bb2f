// The one entry of the Classic kernels: the checks every kernel shares, then the row set of the
// worlds' depth and the chosen instruction set, one row at a time.
#include "render/classic_kernels.h"

#include <cstddef>
#include <cstdint>

#include "host/world_depth.h"
#include "render/classic_rows.h"

namespace afterglaze {
namespace {

// The sizes in this order, then the depths: a world of another depth has other pixels, and
// reading it at this one would run past its rows.
bool WorldsMatch(const PF_EffectWorld& input, const PF_EffectWorld& accum,
                 const PF_EffectWorld& output) {
    return output.width == input.width && output.height == input.height &&
           accum.width == input.width && accum.height == input.height &&
           IsDeep(output) == IsDeep(input) && IsDeep(accum) == IsDeep(input);
}

// Row y of a world; the offset is formed in 64 bits, so large or negative strides are safe.
template <typename Pixel>
Pixel* WorldRow(const PF_EffectWorld& world, A_long y) {
    return reinterpret_cast<Pixel*>(reinterpret_cast<char*>(world.data) +
                                    static_cast<int64_t>(y) * world.rowbytes);
}

template <typename Pixel>
void EachRow(ClassicRow<Pixel> row, const PF_EffectWorld& input, PF_EffectWorld& accum,
             PF_EffectWorld& output, float amount) {
    for (A_long y = 0; y < input.height; ++y) {
        row(WorldRow<const Pixel>(input, y), WorldRow<Pixel>(accum, y), WorldRow<Pixel>(output, y),
            input.width, amount);
    }
}

// The rows of both depths for isa, or the scalar rows where this build or CPU lacks isa. The
// vector rows are built for the amounts the render passes, 0 to 1, where the faded alpha needs
// no clamp; any other amount (a NaN too) takes the scalar definitions.
struct RowSets {
    const ClassicRows<PF_Pixel8>& rows8;
    const ClassicRows<PF_Pixel16>& rows16;
};

RowSets RowSetsFor([[maybe_unused]] KernelIsa isa, [[maybe_unused]] float amount) {
#if AFTERGLAZE_AVX2_KERNELS
    const bool vectorAmount = amount >= 0.0f && amount <= 1.0f;
    if (isa == KernelIsa::kAvx2 && KernelIsaSupported(isa) && vectorAmount) {
        return {kAvx2Rows8, kAvx2Rows16};
    }
#endif
    return {kScalarRows8, kScalarRows16};
}

}  // namespace

void RunClassicKernel(ClassicMode mode, const PF_EffectWorld& input, PF_EffectWorld& accum,
                      PF_EffectWorld& output, float amount, KernelIsa isa) {
    if (!WorldsMatch(input, accum, output)) return;
    // An empty world may come without pixels: address no row of it.
    if (input.width <= 0 || input.height <= 0) return;
    const auto index = static_cast<size_t>(mode);
    const RowSets rows = RowSetsFor(isa, amount);
    if (IsDeep(input)) {
        EachRow(rows.rows16[index], input, accum, output, amount);
    } else {
        EachRow(rows.rows8[index], input, accum, output, amount);
    }
}

}  // namespace afterglaze
