/*
 * Loops the per-pixel definitions over a row and gathers them, one instantiation per mode, into
 * the scalar tables of both depths.
 */
#include "render/classic_pixel16.h"
#include "render/classic_pixel8.h"
#include "render/classic_rows.h"

namespace afterglaze {
namespace {

template <typename Pixel, Pixel (*Combine)(Pixel in, Pixel acc, float amount)>
void ScalarRow(const Pixel* in, Pixel* acc, Pixel* out, A_long width, float amount) {
    for (A_long x = 0; x < width; ++x) {
        // Combine takes both pixels by value, so the old acc[x] is read before the result replaces
        // it.
        acc[x] = Combine(in[x], acc[x], amount);
        out[x] = acc[x];
    }
}

}  // namespace

// Entries must keep ClassicMode's order: the mode's value is the index.
const ClassicRows<PF_Pixel8> kScalarRows8 = {
    ScalarRow<PF_Pixel8, classic8::Blend>,
    ScalarRow<PF_Pixel8, classic8::CompositeOver>,
    ScalarRow<PF_Pixel8, classic8::CompositeUnder>,
};

const ClassicRows<PF_Pixel16> kScalarRows16 = {
    ScalarRow<PF_Pixel16, classic16::Blend>,
    ScalarRow<PF_Pixel16, classic16::CompositeOver>,
    ScalarRow<PF_Pixel16, classic16::CompositeUnder>,
};

}  // namespace afterglaze
