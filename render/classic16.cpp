#include "render/classic_kernels.h"
#include "render/classic_pixel16.h"
#include "render/world_rows.h"

namespace afterglaze {

void BlendClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum, PF_EffectWorld& output,
                   float amount) {
    CombineEachPixel<PF_Pixel16>(input, accum, output, [amount](PF_Pixel16 in, PF_Pixel16 acc) {
        return classic16::Blend(in, acc, amount);
    });
}

void CompositeOverClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum,
                           PF_EffectWorld& output, float amount) {
    CombineEachPixel<PF_Pixel16>(input, accum, output, [amount](PF_Pixel16 in, PF_Pixel16 acc) {
        return classic16::CompositeOver(in, acc, amount);
    });
}

void CompositeUnderClassic16(const PF_EffectWorld& input, PF_EffectWorld& accum,
                            PF_EffectWorld& output, float amount) {
    CombineEachPixel<PF_Pixel16>(input, accum, output, [amount](PF_Pixel16 in, PF_Pixel16 acc) {
        return classic16::CompositeUnder(in, acc, amount);
    });
}

}  // namespace afterglaze
