// blend and fill in AVX2. The end of a row goes through the scalar form.
#include <immintrin.h>

#include <cstring>

#include "pixel_services/world_ops_rows.h"

namespace afterglaze::pixels {
namespace {

// Mix(a, b, r) is (a x 65536 + (b - a) x r + 32768) >> 16, and a x 65536 is a whole multiple
// of 65536, so it is a + floor(P / 65536) + (bit 15 of P) with P = (b - a) x r. Written from b's
// side instead, a x (65536 - r) + b x r = b x 65536 + (a - b) x (65536 - r); taking the side
// whose weight is at most 32768 keeps |P| <= 32768 x 32768 = 2^30, within 32-bit lanes.
struct MixStep {
    __m256i weight;

    __m256i operator()(__m256i base, __m256i other) const {
        const __m256i product = _mm256_mullo_epi32(_mm256_sub_epi32(other, base), weight);
        const __m256i half = _mm256_and_si256(_mm256_srli_epi32(product, 15), _mm256_set1_epi32(1));
        return _mm256_add_epi32(_mm256_add_epi32(base, _mm256_srai_epi32(product, 16)), half);
    }
};

// Sixteen channels widened to 32-bit lanes, low eight and high eight.
struct Wide {
    __m256i low, high;
};

inline Wide Load16(const A_u_short* p) {
    return {_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)))};
}

// Values 0..32768 narrowed back, in order: packus works within 128-bit halves, so the two
// middle quarters are swapped back afterwards.
inline __m256i Narrow(__m256i low, __m256i high) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
}
inline void Store16(A_u_short* p, __m256i low, __m256i high) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), Narrow(low, high));
}

// 16-bit channels: one MixStep on each half of sixteen, in 32-bit lanes.
void MixChannels(const A_u_short* a, const A_u_short* b, A_u_short* out, int64_t count,
                 int64_t ratio) {
    const bool fromA = ratio <= kFixedOne / 2;
    const MixStep mix{_mm256_set1_epi32(static_cast<int>(fromA ? ratio : kFixedOne - ratio))};
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Wide first = Load16(a + i);
        const Wide second = Load16(b + i);
        const Wide base = fromA ? first : second;
        const Wide other = fromA ? second : first;
        Store16(out + i, mix(base.low, other.low), mix(base.high, other.high));
    }
    MixRowScalar(a + i, b + i, out + i, count - i, ratio);
}

// 8-bit channels fit 16-bit lanes: with |b - a| <= 255 and the weight w below 32768, mulhi and
// mullo give the high and low halves of P = (b - a) x w exactly. A weight of exactly 32768 does
// not fit a signed 16-bit lane; then P = (b - a) x 2^15, floor(P / 65536) + (bit 15 of P) is
// floor((b - a) / 2) plus its remainder, (b - a + 1) >> 1.
template <bool kHalf>
__m256i MixWords(__m256i base, __m256i other, __m256i weight) {
    const __m256i difference = _mm256_sub_epi16(other, base);
    if constexpr (kHalf) {
        const __m256i up = _mm256_add_epi16(difference, _mm256_set1_epi16(1));
        return _mm256_add_epi16(base, _mm256_srai_epi16(up, 1));
    } else {
        const __m256i high = _mm256_mulhi_epi16(difference, weight);
        const __m256i low = _mm256_mullo_epi16(difference, weight);
        return _mm256_add_epi16(_mm256_add_epi16(base, high), _mm256_srli_epi16(low, 15));
    }
}

template <bool kHalf>
void MixBytes(const A_u_char* base, const A_u_char* other, A_u_char* out, int64_t count,
              int weight) {
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(weight));
    const auto words = [](const A_u_char* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    for (int64_t i = 0; i + 32 <= count; i += 32) {
        const __m256i low = MixWords<kHalf>(words(base + i), words(other + i), weights);
        const __m256i high = MixWords<kHalf>(words(base + i + 16), words(other + i + 16), weights);
        // packus works within 128-bit halves; the shuffle puts the quarters back in order.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    }
}

void MixChannels(const A_u_char* a, const A_u_char* b, A_u_char* out, int64_t count,
                 int64_t ratio) {
    const bool fromA = ratio <= kFixedOne / 2;
    const int weight = static_cast<int>(fromA ? ratio : kFixedOne - ratio);
    const A_u_char* base = fromA ? a : b;
    const A_u_char* other = fromA ? b : a;
    if (weight == kFixedOne / 2) {
        MixBytes<true>(base, other, out, count, weight);
    } else {
        MixBytes<false>(base, other, out, count, weight);
    }
    const int64_t done = count / 32 * 32;
    MixRowScalar(a + done, b + done, out + done, count - done, ratio);
}

template <typename Pixel>
void FillPixels(Pixel* out, int64_t count, Pixel value, __m256i pattern) {
    constexpr int64_t perStore = 32 / sizeof(Pixel);
    int64_t i = 0;
    for (; i + perStore <= count; i += perStore) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pattern);
    }
    FillRowScalar(out + i, count - i, value);
}

}  // namespace

void MixRowAvx2(const A_u_char* a, const A_u_char* b, A_u_char* out, int64_t count, int64_t ratio) {
    MixChannels(a, b, out, count, ratio);
}
void MixRowAvx2(const A_u_short* a, const A_u_short* b, A_u_short* out, int64_t count,
                int64_t ratio) {
    MixChannels(a, b, out, count, ratio);
}

void FillRowAvx2(PF_Pixel8* out, int64_t count, PF_Pixel8 value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    FillPixels(out, count, value, _mm256_set1_epi32(bits));
}
void FillRowAvx2(PF_Pixel16* out, int64_t count, PF_Pixel16 value) {
    long long bits;
    std::memcpy(&bits, &value, sizeof bits);
    FillPixels(out, count, value, _mm256_set1_epi64x(bits));
}

}  // namespace afterglaze::pixels
