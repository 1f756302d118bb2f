/*
 * Computes each pixel from the seed, instance, time and position alone, so a frame can be painted
 * again identically. PaintInput mixes the first three into a key, and PaintRows mixes in the
 * coordinates and takes each channel from bits 16 places further up.
 */
#include "validator/input_frames.h"

namespace afterglaze::validator {
namespace {

template <typename Channel>
Channel PatternChannel(uint64_t bits, unsigned maximum) {
    // The low three bits choose the case and the rest give the value: with maximum 255, bits 42
    // leave 2, so the channel is 42 >> 3 = 5.
    switch (bits & 7) {
        case 0:
            return 0;
        case 1:
            return static_cast<Channel>(maximum);
        default:
            return static_cast<Channel>((bits >> 3) % (maximum + 1));
    }
}

template <typename Pixel, typename Channel>
void PaintRows(PF_EffectWorld& world, uint64_t frameKey, unsigned maximum) {
    for (A_long y = 0; y < world.height; ++y) {
        Pixel* row = reinterpret_cast<Pixel*>(reinterpret_cast<unsigned char*>(world.data) +
                                              int64_t{y} * world.rowbytes);
        for (A_long x = 0; x < world.width; ++x) {
            // y fills the upper half and x the lower, so no two pixels of a frame share an input.
            const uint64_t bits = Mix(frameKey ^ (uint64_t(y) << 32 | uint64_t(x)));
            row[x] = {PatternChannel<Channel>(bits, maximum),
                      PatternChannel<Channel>(bits >> 16, maximum),
                      PatternChannel<Channel>(bits >> 32, maximum),
                      PatternChannel<Channel>(bits >> 48, maximum)};
        }
    }
}

}  // namespace

uint64_t Mix(uint64_t value) {
    // splitmix64's finaliser.
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

void PaintInput(PF_EffectWorld& world, uint64_t seed, int instance, A_long time) {
    // The shift binds before the exclusive or. The cast keeps a negative time from spreading its
    // sign into the upper half.
    const uint64_t frameKey = Mix(Mix(seed ^ uint64_t(instance) << 40) ^ uint32_t(time));
    if (world.world_flags & PF_WorldFlag_DEEP) {
        PaintRows<PF_Pixel16, A_u_short>(world, frameKey, PF_MAX_CHAN16);
    } else {
        PaintRows<PF_Pixel8, A_u_char>(world, frameKey, PF_MAX_CHAN8);
    }
}

}  // namespace afterglaze::validator
