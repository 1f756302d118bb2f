#include "render/classic_kernels.h"
#include "render/world_rows.h"

namespace afterglaze {

void BlendClassic16On(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                      float amount, KernelIsa isa) {
    CombineEachRow(input, accum, output, amount, ClassicRowsFor16(isa).blend);
}

void CompositeOverClassic16On(const PF_EffectWorld& input, PF_EffectWorld& accum,
                              PF_EffectWorld& output, float amount, KernelIsa isa) {
    CombineEachRow(input, accum, output, amount, ClassicRowsFor16(isa).compositeOver);
}

void CompositeUnderClassic16On(const PF_EffectWorld& input, PF_EffectWorld& accum,
                               PF_EffectWorld& output, float amount, KernelIsa isa) {
    CombineEachRow(input, accum, output, amount, ClassicRowsFor16(isa).compositeUnder);
}

void BlendClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                    float amount) {
    BlendClassic16On(input, accum, output, amount, PreferredKernelIsa());
}

void CompositeOverClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum,
                            PF_EffectWorld& output, float amount) {
    CompositeOverClassic16On(input, accum, output, amount, PreferredKernelIsa());
}

void CompositeUnderClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum,
                             PF_EffectWorld& output, float amount) {
    CompositeUnderClassic16On(input, accum, output, amount, PreferredKernelIsa());
}

}  // namespace afterglaze
