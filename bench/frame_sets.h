// Frames for the benchmarks: rings of input, accumulation and output worlds that together far
// exceed the last-level cache, so that stepping through them measures memory, not cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::bench {

// The bytes a ring must exceed: twice the larger of the cache the system reports and 64 MiB.
size_t NotCachedBytes();

struct FrameSet {
    PF_EffectWorld input, accum, output;
};

// Tightly packed worlds (rowbytes = width x pixel size) holding random pixels: channels
// uniform in 0..255 or 0..32768.
class FrameRing {
  public:
    FrameRing(A_long width, A_long height, bool deep);

    // The next set, round the ring.
    FrameSet& Next() {
        FrameSet& set = sets_[next_];
        next_ = (next_ + 1) % sets_.size();
        return set;
    }

    A_long width() const { return width_; }
    A_long height() const { return height_; }
    bool deep() const { return deep_; }
    size_t worldBytes() const { return worldBytes_; }
    size_t ringBytes() const { return 3 * worldBytes_ * sets_.size(); }

  private:
    struct AlignedFree {
        void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    using Memory = std::unique_ptr<uint8_t[], AlignedFree>;

    PF_EffectWorld MakeWorld(uint32_t seed);

    A_long width_, height_;
    bool deep_;
    size_t worldBytes_;
    std::vector<Memory> memory_;
    std::vector<FrameSet> sets_;
    size_t next_ = 0;
};

// The ring for the given size and depth. One ring is kept at a time: asking for another
// frees the previous one.
FrameRing& RingFor(A_long width, A_long height, bool deep);

}  // namespace afterglaze::bench
