// The Classic Transfer modes, computed by the effect itself rather than by a host service.
//
// A kernel combines the input frame with the accumulation image pixel by pixel, stores the
// result back into the accumulation image and writes the same pixels to the output. amount is
// the Accumulation value V / 65536 (0 to 1): how much of the accumulation survives. The output
// is never read. Results are defined bit for bit, so every build compiles the kernels with
// floating-point contraction off.
#pragma once

#include "host/host_api.h"
#include "render/kernel_isa.h"

namespace afterglaze {

enum class ClassicMode { kBlend, kCompositeOver, kCompositeUnder };
inline constexpr ClassicMode kClassicModes[] = {ClassicMode::kBlend, ClassicMode::kCompositeOver,
                                                ClassicMode::kCompositeUnder};

// The kernel of mode at the worlds' depth: 16 bits per channel (PF_Pixel16, 0..32768) when
// PF_WorldFlag_DEEP is set, 8 bits (PF_Pixel8, 0..255) otherwise. When the output or the
// accumulation differs from the input in width, height or depth, nothing is written.
//
// It runs on isa, or on the scalar form where this build or CPU lacks isa; every form gives
// the scalar form's bits. Only tests and benchmarks name an isa.
void RunClassicKernel(ClassicMode mode, const PF_EffectWorld& input, PF_EffectWorld& accum,
                      PF_EffectWorld& output, float amount, KernelIsa isa = PreferredKernelIsa());

}  // namespace afterglaze
