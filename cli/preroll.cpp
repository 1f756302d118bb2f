#include "cli/preroll.h"

#include <algorithm>
#include <cmath>

namespace afterglaze::cli {
namespace {

// The largest code value at the depth: the host's 16-bit range ends at 32768.
double LargestCode(int depth) {
    return depth == 16 ? 32768.0 : 255.0;
}

}  // namespace

double SurvivingShare(const AccumulationCurve& curve, int frame, SurvivalRule rule) {
    // The value the host passes, so that the share is the one the effect renders with.
    const double value = std::clamp(curve.FixedAt(frame) / 65536.0, 0.0, 1.0);
    return rule == SurvivalRule::SquareRoot ? std::sqrt(value) : value;
}

Preroll AutoPreroll(const AccumulationCurve& curve, int chunkFirst, TrailArithmetic arithmetic,
                    int depth) {
    if (chunkFirst <= 0) return {0, Preroll::Reason::ShotStart};
    if (arithmetic.keepsColourUnderNoAlpha) {
        return {chunkFirst, Preroll::Reason::KeepsColour};
    }
    const bool magnifies = arithmetic.magnifies;
    // The trail before the pre-roll reaches the chunk's first frame through every frame from
    // the pre-roll's first to the chunk's first, each keeping its share of it.
    const double code = 1.0 / LargestCode(depth);
    const double forgotten = magnifies ? 0.5 * code * code : 0.5 * code;
    double weight = 1.0;
    bool held = false;
    for (int frames = 0;; ++frames) {
        const double share = SurvivingShare(curve, chunkFirst - frames, arithmetic.rule);
        // Rounded to nearest with ties up, a trail keeping half of itself holds one code value
        // for ever, which is as bad as any value for a mode that divides by the alpha.
        const bool holds = magnifies ? share >= 0.5 : share > 0.5;
        if (holds && share < 1.0) {
            return {chunkFirst, held ? Preroll::Reason::HeldAtFull : Preroll::Reason::Rounding};
        }
        held = held || share >= 1.0;
        weight *= share;
        if (weight < forgotten) return {frames, Preroll::Reason::Forgotten};
        if (frames == chunkFirst) {
            return {chunkFirst, held ? Preroll::Reason::HeldAtFull : Preroll::Reason::ShotStart};
        }
    }
}

}  // namespace afterglaze::cli
