/*
 * Builds the random frames the benchmarks step through. A ring sizes itself from the cache, then
 * fills its sets; it owns the pixel memory, and the worlds only point into it. A reference from
 * RingFor lasts until a call with another size or depth.
 */
#include "bench/frame_sets.h"

#include <algorithm>
#include <random>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace afterglaze::bench {

size_t NotCachedBytes() {
    size_t cache = 0;
#if defined(_SC_LEVEL3_CACHE_SIZE)
    const long reported = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (reported > 0) cache = static_cast<size_t>(reported);
#endif
    // With a 32 MiB cache, or none reported, this gives 128 MiB; with 96 MiB, 192 MiB.
    return 2 * std::max<size_t>(cache, size_t{64} << 20);
}

FrameRing::FrameRing(A_long width, A_long height, bool deep)
    : width_(width),
      height_(height),
      deep_(deep),
      worldBytes_(static_cast<size_t>(width) * height * (deep ? 8 : 4)) {
    // The added set makes up for the truncated division: 1080p at 8 bits takes 24,883,200 bytes a
    // set, so 134,217,728 / 24,883,200 gives 5, plus 1 is 6.
    const size_t count = std::max<size_t>(2, NotCachedBytes() / (3 * worldBytes_) + 1);
    uint32_t seed = 1;
    for (size_t i = 0; i < count; ++i) {
        FrameSet set{MakeWorld(seed), MakeWorld(seed + 1), MakeWorld(seed + 2)};
        sets_.push_back(set);
        seed += 3;
    }
}

PF_EffectWorld FrameRing::MakeWorld(uint32_t seed) {
    Memory memory(new (std::align_val_t{64}) uint8_t[worldBytes_]);
    std::mt19937 rng(seed);
    if (deep_) {
        auto* channels = reinterpret_cast<uint16_t*>(memory.get());
        std::uniform_int_distribution<int> channel(0, PF_MAX_CHAN16);
        for (size_t i = 0; i < worldBytes_ / 2; ++i) channels[i] = uint16_t(channel(rng));
    } else {
        std::uniform_int_distribution<int> channel(0, PF_MAX_CHAN8);
        for (size_t i = 0; i < worldBytes_; ++i) memory[i] = uint8_t(channel(rng));
    }
    PF_EffectWorld world{};
    world.world_flags = deep_ ? PF_WorldFlag_DEEP : 0;
    world.data = reinterpret_cast<PF_PixelPtr>(memory.get());
    world.rowbytes = width_ * (deep_ ? 8 : 4);
    world.width = width_;
    world.height = height_;
    world.extent_hint = {0, 0, width_, height_};
    // Moving the owner leaves the buffer where it is, so world.data stays valid.
    memory_.push_back(std::move(memory));
    return world;
}

FrameRing& RingFor(A_long width, A_long height, bool deep) {
    static std::unique_ptr<FrameRing> ring;
    if (!ring || ring->width() != width || ring->height() != height || ring->deep() != deep) {
        // Frees the old ring first, so that two never occupy memory together.
        ring.reset();
        ring = std::make_unique<FrameRing>(width, height, deep);
    }
    return *ring;
}

}  // namespace afterglaze::bench
