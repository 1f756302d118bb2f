// The Classic Transfer modes, computed by the effect itself rather than by a host service.
//
// Each kernel combines the input frame with the accumulation image pixel by pixel, stores the
// result back into the accumulation image and writes the same pixels to the output. amount is
// the Accumulation value V / 65536 (0 to 1): how much of the accumulation survives. When the
// output or the accumulation differs from the input in width or height nothing is written.
// The output is never read. Results are defined bit for bit, so every build compiles these with
// floating-point contraction off.
//
// The kernels run on the fastest instruction set the CPU supports; every form gives the same
// bits as the scalar one. The ...On forms run the given instruction set instead (the scalar
// form where it is not supported), so that tests and benchmarks can compare them.
#pragma once

#include "host/host_api.h"
#include "render/kernel_isa.h"

namespace afterglaze {

// 8 bits per channel (PF_Pixel8, 0..255).
void BlendClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                   float amount);
void CompositeOverClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum,
                           PF_EffectWorld& output, float amount);
void CompositeUnderClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum,
                            PF_EffectWorld& output, float amount);

// 16 bits per channel (PF_Pixel16, 0..32768).
void BlendClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                    float amount);
void CompositeOverClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum,
                            PF_EffectWorld& output, float amount);
void CompositeUnderClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum,
                             PF_EffectWorld& output, float amount);

void BlendClassic8On(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                     float amount, KernelIsa isa);
void CompositeOverClassic8On(const PF_EffectWorld& input, PF_EffectWorld& accum,
                             PF_EffectWorld& output, float amount, KernelIsa isa);
void CompositeUnderClassic8On(const PF_EffectWorld& input, PF_EffectWorld& accum,
                              PF_EffectWorld& output, float amount, KernelIsa isa);
void BlendClassic16On(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                      float amount, KernelIsa isa);
void CompositeOverClassic16On(const PF_EffectWorld& input, PF_EffectWorld& accum,
                              PF_EffectWorld& output, float amount, KernelIsa isa);
void CompositeUnderClassic16On(const PF_EffectWorld& input, PF_EffectWorld& accum,
                               PF_EffectWorld& output, float amount, KernelIsa isa);

}  // namespace afterglaze
