// transfer_rect in AVX2: the formulas of transfer_rect_pixel.h over four pixels at a time, one
// channel of the four per register of doubles, so that every lane computes what the scalar form
// computes for its pixel. The end of a row goes through the scalar form. At 8 bits a filter in
// single precision (transfer_rect_avx2_float8.h) goes first, eight pixels at a time, and the
// double form redoes only the groups whose rounding the filter cannot prove.
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "pixel_services/transfer_rect_avx2_float8.h"
#include "pixel_services/transfer_rect_pixel.h"
#include "pixel_services/transfer_rect_rows.h"

namespace afterglaze::pixels {
namespace {

// Four doubles with the operations the formulas use (see blend_functions.h).
struct Vec4d {
    __m256d v;
    Vec4d() = default;
    Vec4d(__m256d value) : v(value) {}
    explicit Vec4d(double value) : v(_mm256_set1_pd(value)) {}
};
struct Mask4d {
    __m256d bits;
};

inline Vec4d operator+(Vec4d a, Vec4d b) {
    return _mm256_add_pd(a.v, b.v);
}
inline Vec4d operator-(Vec4d a, Vec4d b) {
    return _mm256_sub_pd(a.v, b.v);
}
inline Vec4d operator*(Vec4d a, Vec4d b) {
    return _mm256_mul_pd(a.v, b.v);
}
inline Vec4d operator/(Vec4d a, Vec4d b) {
    return _mm256_div_pd(a.v, b.v);
}
inline Mask4d operator<(Vec4d a, Vec4d b) {
    return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)};
}
inline Mask4d operator<=(Vec4d a, Vec4d b) {
    return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)};
}
inline Mask4d operator>(Vec4d a, Vec4d b) {
    return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)};
}
inline Vec4d Select(Mask4d condition, Vec4d whenTrue, Vec4d whenFalse) {
    return _mm256_blendv_pd(whenFalse.v, whenTrue.v, condition.bits);
}
inline bool Any(Mask4d condition) {
    return _mm256_movemask_pd(condition.bits) != 0;
}
// minpd(x, y) is x < y ? x : y, so minpd(b, a) is std::min(a, b), which is b < a ? b : a; and
// maxpd(b, a) is std::max(a, b), a < b ? b : a.
inline Vec4d Min(Vec4d a, Vec4d b) {
    return _mm256_min_pd(b.v, a.v);
}
inline Vec4d Max(Vec4d a, Vec4d b) {
    return _mm256_max_pd(b.v, a.v);
}
// std::clamp(v, lo, hi) is v < lo ? lo : (hi < v ? hi : v).
inline Vec4d Clamp(Vec4d value, Vec4d low, Vec4d high) {
    return _mm256_max_pd(low.v, _mm256_min_pd(high.v, value.v));
}
inline Vec4d Abs(Vec4d value) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), value.v);
}
inline Vec4d Sqrt(Vec4d value) {
    return _mm256_sqrt_pd(value.v);
}

// Four pixels of one depth: loading each channel as a unit value, exactly the scalar form's
// channel / max, and storing whole channel values.
struct Pixels8 {
    using Pixel = PF_Pixel8;
    using Block = __m128i;

    static Block Load(const Pixel* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void Store(Pixel* p, Block block) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block);
    }

    // n / 255 rounded once, as the scalar division is: 1/255 as the sum of two doubles, high
    // and low, and n x high + RN(n x low) rounded once by a fused multiply-add. The product with
    // high alone can be one unit in the last place off (for 24 of the 256 values); with the low
    // part every n in 0..255 comes out exact, as the tests check. n itself comes from the low
    // mantissa bits of 2^52 + n, cheaper on this kind of core than converting integer lanes.
    static Vec4d Unit(Block block, int channel) {
        const char c = static_cast<char>(channel), z = -1;  // z: a zero byte
        const __m256i byteOfEachPixel =
            _mm256_setr_epi8(c, z, z, z, z, z, z, z, char(c + 4), z, z, z, z, z, z, z, char(c + 8),
                             z, z, z, z, z, z, z, char(c + 12), z, z, z, z, z, z, z);
        const __m256d twoTo52 = _mm256_set1_pd(4503599627370496.0);
        const __m256i value =
            _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(block), byteOfEachPixel);
        const __m256d n = _mm256_sub_pd(_mm256_or_pd(_mm256_castsi256_pd(value), twoTo52), twoTo52);
        const __m256d high = _mm256_set1_pd(1.0 / 255.0);
        const __m256d low = _mm256_set1_pd(0x1.010101010101p-64);  // 1/255 - high, rounded
        return _mm256_fmadd_pd(n, high, _mm256_mul_pd(n, low));
    }

    // Units into four pixels. Truncation is the floor of these non-negative values; the
    // saturating packs keep 0..255 as it is.
    static Block Pack(Vec4d alpha, Vec4d red, Vec4d green, Vec4d blue) {
        const auto value = [](Vec4d unit) {
            return _mm256_cvttpd_epi32(
                _mm256_add_pd(_mm256_mul_pd(unit.v, _mm256_set1_pd(255.0)), _mm256_set1_pd(0.5)));
        };
        const __m128i alphaRed = _mm_packus_epi32(value(alpha), value(red));    // a0..a3 r0..r3
        const __m128i greenBlue = _mm_packus_epi32(value(green), value(blue));  // g0..g3 b0..b3
        const __m128i channels = _mm_packus_epi16(alphaRed, greenBlue);         // a0..a3 r0..r3 ..
        return _mm_shuffle_epi8(
            channels, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    }

    // keep's pixels from kept, the others from block.
    static Block Keep(Mask4d keep, Block kept, Block block) {
        const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        const __m128i mask = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(keep.bits), pick));
        return _mm_blendv_epi8(block, kept, mask);
    }
};

struct Pixels16 {
    using Pixel = PF_Pixel16;
    using Block = __m256i;

    static Block Load(const Pixel* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void Store(Pixel* p, Block block) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), block);
    }

    // n / 32768 is exact. A double whose exponent is that of 2^37 has units in the last place
    // of 2^-15, so with n in its low mantissa bits it is 2^37 + n x 2^-15 exactly; taking away
    // 2^37 leaves n / 32768.
    static Vec4d Unit(Block block, int channel) {
        const char c = static_cast<char>(2 * channel), z = -1;  // z: a zero byte
        const __m256i wordOfEachPixel = _mm256_setr_epi8(
            c, char(c + 1), z, z, z, z, z, z, char(c + 8), char(c + 9), z, z, z, z, z, z, c,
            char(c + 1), z, z, z, z, z, z, char(c + 8), char(c + 9), z, z, z, z, z, z);
        const __m256d twoTo37 = _mm256_set1_pd(137438953472.0);
        const __m256i value = _mm256_shuffle_epi8(block, wordOfEachPixel);
        return _mm256_sub_pd(_mm256_or_pd(_mm256_castsi256_pd(value), twoTo37), twoTo37);
    }

    // Units into four pixels. Truncation is the floor of these non-negative values; the
    // saturating pack keeps 0..32768 as it is.
    static Block Pack(Vec4d alpha, Vec4d red, Vec4d green, Vec4d blue) {
        const auto value = [](Vec4d unit) {
            return _mm256_cvttpd_epi32(
                _mm256_add_pd(_mm256_mul_pd(unit.v, _mm256_set1_pd(32768.0)), _mm256_set1_pd(0.5)));
        };
        const __m128i alphaRed = _mm_packus_epi32(value(alpha), value(red));    // a0..a3 r0..r3
        const __m128i greenBlue = _mm_packus_epi32(value(green), value(blue));  // g0..g3 b0..b3
        const __m128i alphaGreen = _mm_unpacklo_epi16(alphaRed, greenBlue);     // a0 g0 a1 g1 ..
        const __m128i redBlue = _mm_unpackhi_epi16(alphaRed, greenBlue);        // r0 b0 r1 b1 ..
        const __m128i first = _mm_unpacklo_epi16(alphaGreen, redBlue);          // a0 r0 g0 b0 ..
        const __m128i second = _mm_unpackhi_epi16(alphaGreen, redBlue);         // a2 r2 g2 b2 ..
        return _mm256_set_m128i(second, first);
    }

    static Block Keep(Mask4d keep, Block kept, Block block) {
        return _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(block), _mm256_castsi256_pd(kept), keep.bits));
    }
};

// Inlined into the row loop, so that the four pixels' registers need not pass through memory.
// Pack rounds each unit u to floor(u x max + 0.5) without the scalar form's clamp to 0..max,
// which never changes a result the pixel keeps: every weight, colour and blended value is at
// least 0, so u is; and u is at most 1. For the alpha, ao = RN(as + RN(ab x RN(1 - as))) is at
// most RN(as + RN(1 - as)), which is 1. For a colour, the numerator adds the same weights
// (as and RN(RN(1 - as) x ab), or for behind ab and RN(RN(1 - ab) x as)) scaled by colours of
// at most 1, so rounding, being monotonic, keeps it at most ao; the blended top colour
// RN(RN(1 - ab) x Cs) + RN(ab x B) is at most RN(RN(1 - ab) + ab), which is 1 too.
template <PF_TransferMode M, typename Form>
[[gnu::always_inline]] inline typename Form::Block CompositeFour(typename Form::Block src,
                                                                 typename Form::Block dst,
                                                                 Vec4d opacity) {
    const RgbOf<Vec4d> cs{Form::Unit(src, 1), Form::Unit(src, 2), Form::Unit(src, 3)};
    const RgbOf<Vec4d> cb{Form::Unit(dst, 1), Form::Unit(dst, 2), Form::Unit(dst, 3)};
    const StraightPixel<Vec4d> out =
        Composite<M>(Form::Unit(src, 0) * opacity, Form::Unit(dst, 0), cs, cb);
    const typename Form::Block blended =
        Form::Pack(out.alpha, out.colour.red, out.colour.green, out.colour.blue);
    return Form::Keep(out.alpha <= Vec4d(0.0), dst, blended);
}

// Flattened, so that the formulas of every mode are inlined into the loop.
template <PF_TransferMode M, typename Form>
[[gnu::flatten]] void CompositeRows(const PF_EffectWorld& src, PF_EffectWorld& dst,
                                    const Span& span, double opacity) {
    using Pixel = typename Form::Pixel;
    const Vec4d opacities(opacity);
    for (int64_t y = 0; y < span.height; ++y) {
        const Pixel* in = PixelAt<const Pixel>(src, span.srcX, span.srcY + y);
        Pixel* out = PixelAt<Pixel>(dst, span.dstX, span.dstY + y);
        int64_t x = 0;
        for (; x + 4 <= span.width; x += 4) {
            Form::Store(out + x,
                        CompositeFour<M, Form>(Form::Load(in + x), Form::Load(out + x), opacities));
        }
        for (; x < span.width; ++x) out[x] = CompositePixel<M>(in[x], out[x], opacity);
    }
}

// The 8-bit rows through the single-precision filter, eight pixels at a time, each group the
// filter cannot prove redone by the double form four at a time; the rest of a row as
// CompositeRows does it. The filter needs the opacity as k / 255 with k whole, which is what
// the 8-bit transfer passes; any other opacity goes to the double form whole.
//
// Where the filter fails on group after group (a flat colour at a rounding boundary), trying it
// would only add its cost to the double form's: after the second failure in a row it skips 1,
// then 2, 4 and at most 8 groups before trying again, and any success ends the back-off. Which
// groups it skips cannot change a pixel, the double form giving the same bits.
template <PF_TransferMode M>
[[gnu::flatten]] FilterTally FilteredRows8(const PF_EffectWorld& src, PF_EffectWorld& dst,
                                           const Span& span, double opacity) {
    const double k = std::nearbyint(opacity * 255);
    if (!(k >= 0 && k <= 255 && k / 255 == opacity)) {
        CompositeRows<M, Pixels8>(src, dst, span, opacity);
        return {};
    }
    FilterTally tally;
    const Vec4d opacities(opacity);
    const float8::Vec8f opacityValue(k);
    // Failures in a row, counted up to the fourth, after which every failure skips eight groups;
    // groups left to skip.
    int failures = 0, skip = 0;
    for (int64_t y = 0; y < span.height; ++y) {
        const PF_Pixel8* in = PixelAt<const PF_Pixel8>(src, span.srcX, span.srcY + y);
        PF_Pixel8* out = PixelAt<PF_Pixel8>(dst, span.dstX, span.dstY + y);
        int64_t x = 0;
        for (; x + 8 <= span.width; x += 8) {
            const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
            const __m256i onto = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
            __m256i eight;
            ++tally.groups;
            if (skip > 0) {
                --skip;
            } else if (float8::CompositeEight<M>(from, onto, opacityValue, eight)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), eight);
                failures = 0;
                continue;
            } else {
                skip = failures == 0 ? 0 : 1 << (failures - 1);
                failures = std::min(failures + 1, 4);
            }
            ++tally.redone;
            for (int64_t half : {0, 4}) {
                Pixels8::Store(out + x + half,
                               CompositeFour<M, Pixels8>(Pixels8::Load(in + x + half),
                                                         Pixels8::Load(out + x + half), opacities));
            }
        }
        for (; x + 4 <= span.width; x += 4) {
            Pixels8::Store(out + x, CompositeFour<M, Pixels8>(Pixels8::Load(in + x),
                                                              Pixels8::Load(out + x), opacities));
        }
        for (; x < span.width; ++x) out[x] = CompositePixel<M>(in[x], out[x], opacity);
    }
    return tally;
}

template <PF_TransferMode M>
void FilteredRows8Untallied(const PF_EffectWorld& src, PF_EffectWorld& dst, const Span& span,
                            double opacity) {
    FilteredRows8<M>(src, dst, span, opacity);
}

}  // namespace

TransferRows Avx2TransferRows(PF_TransferMode mode, bool deep) {
    return WithTransferMode(
        mode,
        [deep](auto tag) -> TransferRows {
            return deep ? CompositeRows<tag.value, Pixels16> : FilteredRows8Untallied<tag.value>;
        },
        []() -> TransferRows { return nullptr; });
}

TransferRows Avx2DoubleTransferRows8(PF_TransferMode mode) {
    return WithTransferMode(
        mode, [](auto tag) -> TransferRows { return CompositeRows<tag.value, Pixels8>; },
        []() -> TransferRows { return nullptr; });
}

TalliedTransferRows Avx2FilteredTransferRows8(PF_TransferMode mode) {
    return WithTransferMode(
        mode, [](auto tag) -> TalliedTransferRows { return FilteredRows8<tag.value>; },
        []() -> TalliedTransferRows { return nullptr; });
}

}  // namespace afterglaze::pixels
