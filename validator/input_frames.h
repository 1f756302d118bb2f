// The frames the validator renders: a pattern from the run's seed that changes from frame to
// frame and from instance to instance, rich in the channel values the kernels treat specially.
#pragma once

#include <cstdint>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::validator {

// A well-mixed 64-bit value of one input; the same input always gives the same value.
uint64_t Mix(uint64_t value);

// A quarter of the channels are 0 or the depth's maximum, the rest spread over the range.
void PaintInput(PF_EffectWorld& world, uint64_t seed, int instance, A_long time);

}  // namespace afterglaze::validator
