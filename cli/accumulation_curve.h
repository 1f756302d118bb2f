// The Accumulation value over the frames of a render: one percentage, or keyframes
// "FRAME=PERCENT,..." with linear steps between them, as the animated slider would give.
// Frames count from the first rendered frame (0), which the effect sees at time 0; for a chunk
// of a shot, from the shot's first frame.
#pragma once

#include <string>
#include <vector>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::cli {

class AccumulationCurve {
  public:
    // 75 %, the slider's default.
    AccumulationCurve() : keys_{{0, 75.0}} {}
    // "75", "37.5" or "0=75,48=95"; percentages 0 to 100, keyframes in increasing order.
    // Throws UsageError.
    static AccumulationCurve Parse(const std::string& text);

    double PercentAt(int frame) const;
    // The slider value the host passes: 16.16 fixed point, 0 to 0x10000.
    PF_Fixed FixedAt(int frame) const;

    bool IsAnimated() const { return keys_.size() > 1; }

  private:
    struct Key {
        int frame;
        double percent;
    };
    std::vector<Key> keys_;
};

}  // namespace afterglaze::cli
