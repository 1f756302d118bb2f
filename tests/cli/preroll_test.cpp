// The automatic pre-roll of a chunk: the frames after which the trail before them is below half
// a code value, for both survival rules and depths, and the cases that take the whole shot.
#include "cli/preroll.h"

#include <gtest/gtest.h>

namespace afterglaze::cli {
namespace {

constexpr TrailArithmetic kBlend{SurvivalRule::SquareRoot, false, false};
constexpr TrailArithmetic kHostMode{SurvivalRule::SquareRoot, true, false};
constexpr TrailArithmetic kClassic{SurvivalRule::AsIs, false, false};
constexpr TrailArithmetic kUnderClassic{SurvivalRule::AsIs, false, true};

struct PrerollCase {
    const char* what;
    const char* curve;
    TrailArithmetic arithmetic;
    int depth;
    int chunkFirst;  // frames after the shot's first
    int frames;
    Preroll::Reason reason;
};

using R = Preroll::Reason;

// The frames follow from share^(frames + 1) < 0.5 / largest code (255 or 32768), the share
// being the value (Classic) or its square root (Blend and the host modes), and the square of
// that bound for the host modes, which divide the trail by its alpha.
const PrerollCase kCases[] = {
    {"Classic 40 %: 0.4^7 < 0.5/255", "40", kClassic, 8, 500, 6, R::Forgotten},
    {"Classic 40 % at 16 bits: 0.4^13 < 0.5/32768", "40", kClassic, 16, 500, 12, R::Forgotten},
    {"Classic 50 %: 0.5^9 < 0.5/255", "50", kClassic, 8, 500, 8, R::Forgotten},
    {"Classic 50 % at 16 bits: 0.5^16 is the bound itself, not below it", "50", kClassic, 16, 500,
     16, R::Forgotten},
    {"Blend 20 %: sqrt(0.2)^8 < 0.5/255", "20", kBlend, 8, 500, 7, R::Forgotten},
    {"Blend 20 % at 16 bits: sqrt(0.2)^14 < 0.5/32768", "20", kBlend, 16, 500, 13, R::Forgotten},
    {"a host mode at 16 %: 0.4^13 < (0.5/255)^2", "16", kHostMode, 8, 500, 12, R::Forgotten},
    {"nothing survives at 0 %", "0", kBlend, 8, 500, 0, R::Forgotten},
    {"a chunk at the shot's first frame has no pre-roll", "40", kClassic, 8, 0, 0, R::ShotStart},
    {"the shot's start comes first", "40", kClassic, 8, 3, 3, R::ShotStart},
    {"only the frames the walk passes count: high values long before are forgotten",
     "0=95,20=95,30=30", kClassic, 8, 60, 5, R::Forgotten},
    {"Blend 75 % keeps 87 %, which the rounding holds", "75", kBlend, 8, 500, 500, R::Rounding},
    {"Classic 60 % keeps more than half", "60", kClassic, 16, 90, 90, R::Rounding},
    {"a host mode at 25 % keeps half, which holds a code value of alpha", "25", kHostMode, 8, 90,
     90, R::Rounding},
    {"a curve that was high meets more than half on the way back", "0=90,10=90,12=20", kClassic, 8,
     13, 13, R::Rounding},
    {"a falling curve forgets faster than its value at the chunk says", "0=90,60=10", kClassic, 8,
     60, 2, R::Forgotten},
    {"a curve held at 100 % keeps everything", "0=100,60=100,61=40", kClassic, 8, 62, 62,
     R::HeldAtFull},
    {"Blend frozen at 100 %", "100", kBlend, 16, 40, 40, R::HeldAtFull},
    {"100 % before the chunk comes first, though the rising curve before it keeps more than half",
     "0=50,50=100", kClassic, 8, 89, 89, R::HeldAtFull},
    {"Composite Under - Classic keeps colour under no alpha", "10", kUnderClassic, 8, 40, 40,
     R::KeepsColour},
};

class AutoPrerollCase : public ::testing::TestWithParam<PrerollCase> {};

TEST_P(AutoPrerollCase, IsTheShortestThatForgets) {
    const PrerollCase& c = GetParam();
    const Preroll preroll =
        AutoPreroll(AccumulationCurve::Parse(c.curve), c.chunkFirst, c.arithmetic, c.depth);
    EXPECT_EQ(preroll.frames, c.frames) << c.what;
    EXPECT_EQ(preroll.reason, c.reason) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoPrerollCase, ::testing::ValuesIn(kCases));

TEST(SurvivingShare, IsTheRootForBlendAndTheValueForClassic) {
    const AccumulationCurve curve = AccumulationCurve::Parse("0=25,10=81");
    EXPECT_NEAR(SurvivingShare(curve, 0, SurvivalRule::SquareRoot), 0.5, 1e-4);
    EXPECT_NEAR(SurvivingShare(curve, 0, SurvivalRule::AsIs), 0.25, 1e-4);
    EXPECT_NEAR(SurvivingShare(curve, 20, SurvivalRule::SquareRoot), 0.9, 1e-4);
}

}  // namespace
}  // namespace afterglaze::cli
