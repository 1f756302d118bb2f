// How many frames before a chunk of a shot its trail must be built over, so that what came
// before them can no longer show in the chunk's frames: the trail left by the frames before the
// pre-roll fades by the surviving share of every frame after it, and once its weight is below
// half a code value at the render depth it cannot change a written value.
//
// The trail is kept rounded to the render depth, and a rounded mix that keeps more than half of
// the trail can stop fading short of the frame: two trails a few code values apart over a still
// picture then stay apart for ever. A pre-roll that reaches over such a frame goes back to the
// shot's first frame.
#pragma once

#include "cli/accumulation_curve.h"

namespace afterglaze::cli {

// How the Transfer choice uses Accumulation: Blend and the host modes keep the square root of
// the value each frame, the Classic modes the value itself.
enum class SurvivalRule { SquareRoot, AsIs };

// What of a Transfer choice's arithmetic decides how long its trail remembers.
struct TrailArithmetic {
    SurvivalRule rule = SurvivalRule::SquareRoot;
    // The result is straight colour, the trail's divided by its alpha: a difference of a code
    // value in a nearly transparent trail can become any colour, so the trail must fall below
    // half a code value of a code value, and a share of one half (which rounds a code value of
    // alpha up to itself) holds it.
    bool magnifies = false;
    // Where the frame is transparent the trail's colour is kept as it is while its alpha fades
    // to nothing: the colour under no alpha remembers every earlier frame.
    bool keepsColourUnderNoAlpha = false;
};

struct Preroll {
    // Why the pre-roll reaches back where it does.
    enum class Reason {
        Forgotten,    // the trail before it can no longer show
        ShotStart,    // the shot is shorter than the trail needs
        HeldAtFull,   // the curve holds at 100 % over frames the trail needs
        Rounding,     // a frame keeps more than half the trail, which the rounding then holds
        KeepsColour,  // the mode keeps colour under no alpha from every earlier frame
    };
    int frames = 0;  // rendered before the chunk's first frame, not written
    Reason reason = Reason::Forgotten;
};

// The surviving share of the trail at `frame`, 0 to 1.
double SurvivingShare(const AccumulationCurve& curve, int frame, SurvivalRule rule);

// The shortest pre-roll for a chunk whose first frame is `chunkFirst` frames after the shot's
// first (time 0), at `depth` bits. Never more than chunkFirst frames: from the shot's first
// frame the chunk is the one-piece render itself.
Preroll AutoPreroll(const AccumulationCurve& curve, int chunkFirst, TrailArithmetic arithmetic,
                    int depth);

}  // namespace afterglaze::cli
