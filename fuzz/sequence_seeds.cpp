// Seeds for the sequence target: byte strings from a fixed generator, short and long, each a
// different sequence of steps.
#include "fuzz/fuzz_target.h"
#include "validator/input_frames.h"

namespace afterglaze::fuzz {

std::vector<std::vector<uint8_t>> SeedInputs() {
    std::vector<std::vector<uint8_t>> seeds = {{}};
    for (uint64_t n = 0; n < 12; ++n) {
        std::vector<uint8_t> seed(32 << (n % 4));
        for (std::size_t i = 0; i < seed.size(); ++i) {
            seed[i] = static_cast<uint8_t>(validator::Mix(n << 32 | i));
        }
        seeds.push_back(seed);
    }
    return seeds;
}

}  // namespace afterglaze::fuzz
