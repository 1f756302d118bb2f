// The row loops of the AVX2 Classic kernels. Include only from files built for AVX2.
//
// Everything here has internal linkage on purpose: an inline function compiled for AVX2 must
// never become the copy that code built for the baseline instruction set links to.
#pragma once

#include <immintrin.h>

#include "host/host_api.h"

namespace afterglaze {
namespace {

// Lanes below count set: the pixels a row's last, partial vector holds. Masked loads do not
// touch the memory of cleared lanes, and masked stores do not write it.
inline __m256i FirstLanes32(A_long count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
inline __m256i FirstLanes64(A_long count) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), _mm256_setr_epi64x(0, 1, 2, 3));
}

inline __m256i Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
inline void Store(void* p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Eight 8-bit pixels per step, one per 32-bit lane: combine(in, acc) gives the new pixels. The
// row's remainder runs through the same combine on a masked vector, so the end of a row gets
// exactly the steps of its middle; the lanes past the end hold zeros, which combine must
// tolerate without faulting.
template <typename Combine>
inline void CombineRow8(const PF_Pixel8* in, PF_Pixel8* acc, PF_Pixel8* out, A_long width,
                        const Combine& combine) {
    A_long x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i result = combine(Load(in + x), Load(acc + x));
        Store(acc + x, result);
        Store(out + x, result);
    }
    if (x < width) {
        const __m256i mask = FirstLanes32(width - x);
        const __m256i inPixels = _mm256_maskload_epi32(reinterpret_cast<const int*>(in + x), mask);
        const __m256i accPixels =
            _mm256_maskload_epi32(reinterpret_cast<const int*>(acc + x), mask);
        const __m256i result = combine(inPixels, accPixels);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(acc + x), mask, result);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + x), mask, result);
    }
}

// Eight 16-bit pixels as two vectors of four (pixels 0..3 and 4..7).
struct Pixels16 {
    __m256i first, second;
};

// The 16-bit counterpart of CombineRow8: combine(in, acc) on eight pixels at a time, the
// remainder masked per pixel.
template <typename Combine>
inline void CombineRow16(const PF_Pixel16* in, PF_Pixel16* acc, PF_Pixel16* out, A_long width,
                         const Combine& combine) {
    A_long x = 0;
    for (; x + 8 <= width; x += 8) {
        const Pixels16 result = combine(Pixels16{Load(in + x), Load(in + x + 4)},
                                        Pixels16{Load(acc + x), Load(acc + x + 4)});
        Store(acc + x, result.first);
        Store(acc + x + 4, result.second);
        Store(out + x, result.first);
        Store(out + x + 4, result.second);
    }
    if (x < width) {
        // Up to seven pixels: the second vector's pointer is formed only when it has any.
        const A_long rest = width - x;
        const __m256i first = FirstLanes64(rest), second = FirstLanes64(rest - 4);
        const auto load = [&](const PF_Pixel16* p) {
            const auto* q = reinterpret_cast<const long long*>(p);
            return Pixels16{
                _mm256_maskload_epi64(q, first),
                rest > 4 ? _mm256_maskload_epi64(q + 4, second) : _mm256_setzero_si256()};
        };
        const auto store = [&](PF_Pixel16* p, const Pixels16& v) {
            auto* q = reinterpret_cast<long long*>(p);
            _mm256_maskstore_epi64(q, first, v.first);
            if (rest > 4) _mm256_maskstore_epi64(q + 4, second, v.second);
        };
        const Pixels16 result = combine(load(in + x), load(acc + x));
        store(acc + x, result);
        store(out + x, result);
    }
}

}  // namespace
}  // namespace afterglaze
