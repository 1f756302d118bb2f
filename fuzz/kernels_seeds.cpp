// Seeds for the kernels target: each kernel at both depths with the amounts 0, 1/2, 3/4 and 1,
// over pixels from a fixed generator. The bytes follow the order the target reads them in.
#include "fuzz/fuzz_target.h"

namespace afterglaze::fuzz {
namespace {

uint8_t PixelByte(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state >> 24);
}

}  // namespace

std::vector<std::vector<uint8_t>> SeedInputs() {
    std::vector<std::vector<uint8_t>> seeds;
    uint32_t state = 2026;
    for (uint8_t deep : {0, 1}) {
        for (uint8_t kernel : {0, 1, 2}) {
            for (uint32_t v : {0u, 32768u, 49152u, 65536u}) {
                std::vector<uint8_t> seed = {deep,
                                             kernel,
                                             36,
                                             3,  // 37 x 4 pixels
                                             uint8_t(v >> 16),
                                             uint8_t(v >> 8),
                                             uint8_t(v),  // the amount
                                             1,           // sizes that match
                                             0,
                                             4,
                                             16};                        // three strides
                const int pixelBytes = 37 * 4 * 4 * (deep ? 2 : 1) * 2;  // input and accumulation
                for (int i = 0; i < pixelBytes; ++i) seed.push_back(PixelByte(state));
                seeds.push_back(seed);
            }
        }
    }
    seeds.push_back({});
    return seeds;
}

}  // namespace afterglaze::fuzz
