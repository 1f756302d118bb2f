// The bandwidth loop of two reads and one write per word, the traffic of blend and of
// transfer_rect (source and destination read, destination written); the kernels' loop of two
// reads and two writes is in kernel_bench.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace afterglaze::bench {

inline void TwoReadsOneWrite(const uint64_t* a, const uint64_t* b, uint64_t* out, size_t words) {
    for (size_t i = 0; i < words; ++i) out[i] = a[i] ^ b[i];
}

}  // namespace afterglaze::bench
