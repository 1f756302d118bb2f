// Rows of half samples to and from the host's straight RGBA, as OpenEXR files hold them. Each
// conversion has a scalar form, the reference, and on x86-64 with AVX2 and F16C a vector form
// that gives the same bits (held by tests/cli/stills/stills_test.cpp): the rounding of
// UnitToHost is done exactly, and floats become halves rounded to nearest even as OpenEXR's
// own conversion does.
#pragma once

#include <Imath/half.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cli/stills/still_samples.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace afterglaze::cli {

// Exact, every half being a float; without Imath's table, which is in its library.
inline float HalfToFloat(uint16_t bits) {
    const uint32_t sign = uint32_t(bits & 0x8000u) << 16;
    const uint32_t exponent = (bits >> 10) & 0x1fu;
    const uint32_t mantissa = bits & 0x3ffu;
    if (exponent == 0) {  // zero and the subnormals, mantissa * 2^-24
        const float magnitude = float(mantissa) * 0x1p-24f;
        return sign ? -magnitude : magnitude;
    }
    const uint32_t word = exponent == 0x1f ? sign | 0x7f800000u | (mantissa << 13)
                                           : sign | ((exponent + 112) << 23) | (mantissa << 13);
    return std::bit_cast<float>(word);
}
// Rounded to nearest even, as OpenEXR and OpenImageIO round.
inline uint16_t FloatToHalf(float value) {
    return imath_float_to_half(value);
}

// One pixel of half samples to the host's RGBA: `at` says where among the pixel's samples R,
// G, B and A are (-1: none, left as it is in `rgba`); with `associated` the colour is divided
// by alpha. Returns whether a sample fell outside 0..1 (or was NaN).
inline bool HalfPixelToHost(const uint16_t* samples, const int* at, bool associated, int hostMax,
                            uint16_t* rgba) {
    const float alpha = at[3] >= 0 ? HalfToFloat(samples[at[3]]) : 1.0f;
    bool clamped = false;
    for (int c = 0; c < 4; ++c) {
        if (at[c] < 0) continue;
        float value = HalfToFloat(samples[at[c]]);
        if (associated && c < 3) value = alpha > 0.0f ? value / alpha : 0.0f;
        if (!(value >= 0.0f && value <= 1.0f)) clamped = true;
        rgba[c] = UnitToHost(value, hostMax);
    }
    return clamped;
}

// One pixel of the host's RGBA to `channels` (3 or 4) half samples, alpha multiplied into
// the colour with `premultiply`.
inline void HostPixelToHalf(const uint16_t* rgba, int channels, bool premultiply, float hostMax,
                            uint16_t* samples) {
    for (int c = 0; c < channels; ++c) {
        const float value = float(rgba[c]) / hostMax;
        samples[c] = FloatToHalf(premultiply && c < 3 ? value * (float(rgba[3]) / hostMax) : value);
    }
}

inline bool HalfRgbaToHostScalar(const uint16_t* samples, size_t pixels, bool associated,
                                 int hostMax, uint16_t* rgba) {
    static constexpr int kRgba[4] = {0, 1, 2, 3};
    bool clamped = false;
    for (size_t i = 0; i < pixels * 4; i += 4) {
        clamped |= HalfPixelToHost(samples + i, kRgba, associated, hostMax, rgba + i);
    }
    return clamped;
}

inline void HostRgbaToHalfScalar(const uint16_t* rgba, size_t pixels, bool premultiply,
                                 float hostMax, uint16_t* samples) {
    for (size_t i = 0; i < pixels * 4; i += 4) {
        HostPixelToHalf(rgba + i, 4, premultiply, hostMax, samples + i);
    }
}

#if defined(__x86_64__)
#define AFTERGLAZE_HALF_VECTOR 1

inline bool CpuConvertsHalves() {
    static const bool supported = [] {
        // Not every compiler's __builtin_cpu_supports knows F16C; CPUID's leaf 1 says it. The
        // AVX2 check also makes sure the system saves the YMM registers.
        __builtin_cpu_init();
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __builtin_cpu_supports("avx2") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) &&
               (ecx & bit_F16C) != 0;
    }();
    return supported;
}

// Two pixels at a time; the rest by the scalar form.
__attribute__((target("avx2,f16c"))) inline bool HalfRgbaToHostVector(const uint16_t* samples,
                                                                      size_t pixels,
                                                                      bool associated, int hostMax,
                                                                      uint16_t* rgba) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 scale = _mm256_set1_ps(float(hostMax));
    // Lanes 3 and 7 hold alpha, which is never divided.
    const __m256 colourLanes = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0));
    __m256 outside = zero;
    size_t i = 0;
    for (; i + 2 <= pixels; i += 2) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i * 4));
        __m256 value = _mm256_cvtph_ps(bits);
        if (associated) {
            const __m256 alpha = _mm256_permute_ps(value, 0xFF);
            const __m256 divided =
                _mm256_and_ps(_mm256_div_ps(value, alpha), _mm256_cmp_ps(alpha, zero, _CMP_GT_OQ));
            value = _mm256_blendv_ps(value, divided, colourLanes);
        }
        const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(value, zero, _CMP_GE_OQ),
                                            _mm256_cmp_ps(value, one, _CMP_LE_OQ));
        outside = _mm256_or_ps(outside,
                               _mm256_xor_ps(inside, _mm256_castsi256_ps(_mm256_set1_epi32(-1))));
        // UnitToHost: 0 unless above 0, else lround(min(value, 1) * max), halves rounded up.
        const __m256 scaled = _mm256_mul_ps(_mm256_min_ps(value, one), scale);
        const __m256 whole = _mm256_round_ps(scaled, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256 up =
            _mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(scaled, whole), half, _CMP_GE_OQ), one);
        const __m256 rounded =
            _mm256_and_ps(_mm256_add_ps(whole, up), _mm256_cmp_ps(value, zero, _CMP_GT_OQ));
        const __m256i integers = _mm256_cvttps_epi32(rounded);
        const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(integers),
                                                _mm256_extracti128_si256(integers, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + i * 4), packed);
    }
    bool clamped = _mm256_movemask_ps(outside) != 0;
    if (i < pixels) {
        clamped |=
            HalfRgbaToHostScalar(samples + i * 4, pixels - i, associated, hostMax, rgba + i * 4);
    }
    return clamped;
}

__attribute__((target("avx2,f16c"))) inline void HostRgbaToHalfVector(
    const uint16_t* rgba, size_t pixels, bool premultiply, float hostMax, uint16_t* samples) {
    const __m256 scale = _mm256_set1_ps(hostMax);
    const __m256 colourLanes = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0));
    size_t i = 0;
    for (; i + 2 <= pixels; i += 2) {
        const __m128i host = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + i * 4));
        __m256 value = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(host)), scale);
        if (premultiply) {
            const __m256 alpha = _mm256_permute_ps(value, 0xFF);
            value = _mm256_blendv_ps(value, _mm256_mul_ps(value, alpha), colourLanes);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i * 4),
                         _mm256_cvtps_ph(value, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    }
    if (i < pixels) {
        HostRgbaToHalfScalar(rgba + i * 4, pixels - i, premultiply, hostMax, samples + i * 4);
    }
}
#endif

// RGBA half samples to the host's RGBA; returns whether any fell outside 0..1.
inline bool HalfRgbaToHost(const uint16_t* samples, size_t pixels, bool associated, int hostMax,
                           uint16_t* rgba) {
#if defined(AFTERGLAZE_HALF_VECTOR)
    if (CpuConvertsHalves()) {
        return HalfRgbaToHostVector(samples, pixels, associated, hostMax, rgba);
    }
#endif
    return HalfRgbaToHostScalar(samples, pixels, associated, hostMax, rgba);
}

// The host's RGBA to RGBA half samples.
inline void HostRgbaToHalf(const uint16_t* rgba, size_t pixels, bool premultiply, float hostMax,
                           uint16_t* samples) {
#if defined(AFTERGLAZE_HALF_VECTOR)
    if (CpuConvertsHalves())
        return HostRgbaToHalfVector(rgba, pixels, premultiply, hostMax, samples);
#endif
    HostRgbaToHalfScalar(rgba, pixels, premultiply, hostMax, samples);
}

}  // namespace afterglaze::cli
