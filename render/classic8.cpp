#include "render/classic_kernels.h"
#include "render/world_rows.h"

namespace afterglaze {

void BlendClassic8On(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                     float amount, KernelIsa isa) {
    CombineEachRow(input, accum, output, amount, ClassicRowsFor8(isa).blend);
}

void CompositeOverClassic8On(const PF_EffectWorld& input, PF_EffectWorld& accum,
                             PF_EffectWorld& output, float amount, KernelIsa isa) {
    CombineEachRow(input, accum, output, amount, ClassicRowsFor8(isa).compositeOver);
}

void CompositeUnderClassic8On(const PF_EffectWorld& input, PF_EffectWorld& accum,
                              PF_EffectWorld& output, float amount, KernelIsa isa) {
    CombineEachRow(input, accum, output, amount, ClassicRowsFor8(isa).compositeUnder);
}

void BlendClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                   float amount) {
    BlendClassic8On(input, accum, output, amount, PreferredKernelIsa());
}

void CompositeOverClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum,
                           PF_EffectWorld& output, float amount) {
    CompositeOverClassic8On(input, accum, output, amount, PreferredKernelIsa());
}

void CompositeUnderClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum,
                            PF_EffectWorld& output, float amount) {
    CompositeUnderClassic8On(input, accum, output, amount, PreferredKernelIsa());
}

}  // namespace afterglaze
