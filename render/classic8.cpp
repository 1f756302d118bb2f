#include "render/classic_kernels.h"
#include "render/classic_pixel8.h"
#include "render/world_rows.h"

namespace afterglaze {

void BlendClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                   float amount) {
    CombineEachPixel<PF_Pixel8>(input, accum, output, [amount](PF_Pixel8 in, PF_Pixel8 acc) {
        return classic8::Blend(in, acc, amount);
    });
}

void CompositeOverClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum,
                           PF_EffectWorld& output, float amount) {
    CombineEachPixel<PF_Pixel8>(input, accum, output, [amount](PF_Pixel8 in, PF_Pixel8 acc) {
        return classic8::CompositeOver(in, acc, amount);
    });
}

void CompositeUnderClassic8(const PF_EffectWorld& input, PF_EffectWorld& accum,
                            PF_EffectWorld& output, float amount) {
    CombineEachPixel<PF_Pixel8>(input, accum, output, [amount](PF_Pixel8 in, PF_Pixel8 acc) {
        return classic8::CompositeUnder(in, acc, amount);
    });
}

}  // namespace afterglaze
