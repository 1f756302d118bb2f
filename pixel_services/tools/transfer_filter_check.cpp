// An exhaustive check of the 8-bit transfer's single-precision filter, too long for the default
// test run (a CTest test per mode, labelled exhaustive: ctest --preset exhaustive):
// for each given mode and opacity, every source alpha, destination alpha and every pair of
// source and destination channel values (the red channel takes every pair; green and blue take
// other orders of the same values), it compares the filter's rounding points with the scalar
// form's. It fails if the filter accepts a lane whose channel differs from the scalar form's,
// and reports the largest |t_float - t_double| it saw against the margin and how many lanes it
// left to the double form.
//
//   afterglaze_transfer_filter_check [--threads N] MODE:OPACITY...
//
// MODE is the PF_TransferMode number, OPACITY 0..255.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pixel_services/transfer_rect_avx2_float8.h"
#include "pixel_services/transfer_rect_pixel.h"

namespace afterglaze::pixels {
namespace {

struct Result {
    double worstError = 0;    // largest |t_float - t_double| of a lane not kept
    double worstShare = 0;    // largest |t_float - t_double| over the margin
    long long lanes = 0;      // colour and alpha lanes of pixels not kept
    long long uncertain = 0;  // of which the filter left to the double form
    long long wrongAccepted = 0;
};

PF_Pixel8 SourceOf(int a, int s) {
    return {A_u_char(a), A_u_char(s), A_u_char(255 - s), A_u_char((s * 7) & 255)};
}
PF_Pixel8 DestinationOf(int b, int d) {
    return {A_u_char(b), A_u_char(d), A_u_char(d ^ 0xA5), A_u_char((d * 13 + 5) & 255)};
}

// The scalar form's rounding points: unit x 255 + 0.5, as its rounding computes them.
template <PF_TransferMode M>
bool DoublePoints(const PF_Pixel8& src, const PF_Pixel8& dst, double opacity, double t[4]) {
    const Rgb cs{src.red / 255.0, src.green / 255.0, src.blue / 255.0};
    const Rgb cb{dst.red / 255.0, dst.green / 255.0, dst.blue / 255.0};
    const StraightPixel<double> out =
        Composite<M>(src.alpha / 255.0 * opacity, dst.alpha / 255.0, cs, cb);
    if (out.alpha <= 0) return false;
    const double units[4] = {out.alpha, out.colour.red, out.colour.green, out.colour.blue};
    for (int c = 0; c < 4; ++c) t[c] = units[c] * 255.0 + 0.5;
    return true;
}

template <PF_TransferMode M>
void CheckAlphas(int k, int firstA, int stride, Result& result) {
    const double opacity = k / 255.0;
    alignas(32) PF_Pixel8 src[8], dst[8];
    alignas(32) float t[4][8], margins[8];
    for (int a = firstA; a < 256; a += stride) {
        for (int b = 0; b < 256; ++b) {
            for (int s = 0; s < 256; ++s) {
                for (int d0 = 0; d0 < 256; d0 += 8) {
                    for (int i = 0; i < 8; ++i) {
                        src[i] = SourceOf(a, s);
                        dst[i] = DestinationOf(b, d0 + i);
                    }
                    const float8::RoundingPoints points = float8::RoundingPointsOf<M>(
                        _mm256_load_si256(reinterpret_cast<const __m256i*>(src)),
                        _mm256_load_si256(reinterpret_cast<const __m256i*>(dst)), float8::Vec8f(k));
                    for (int c = 0; c < 4; ++c) _mm256_store_ps(t[c], points.t[c].v);
                    _mm256_store_ps(margins, points.margin.v);
                    const int certain = _mm256_movemask_ps(float8::Certain(points));
                    const int keep = _mm256_movemask_ps(points.keep);
                    for (int i = 0; i < 8; ++i) {
                        double exact[4];
                        const bool kept = !DoublePoints<M>(src[i], dst[i], opacity, exact);
                        if (kept != ((keep >> i) & 1)) ++result.wrongAccepted;
                        if (kept) continue;
                        for (int c = 0; c < 4; ++c) {
                            ++result.lanes;
                            const double error = std::abs(double(t[c][i]) - exact[c]);
                            result.worstError = std::max(result.worstError, error);
                            result.worstShare = std::max(result.worstShare, error / margins[i]);
                            const bool sure =
                                std::abs(t[c][i] - std::nearbyint(t[c][i])) > margins[i];
                            if (!sure) ++result.uncertain;
                            if (((certain >> i) & 1) &&
                                std::floor(double(t[c][i])) != std::floor(exact[c])) {
                                ++result.wrongAccepted;
                            }
                        }
                    }
                }
            }
        }
    }
}

bool Check(PF_TransferMode mode, int k, int threads) {
    std::vector<Result> results(threads);
    std::vector<std::thread> workers;
    WithTransferMode(
        mode,
        [&](auto tag) {
            for (int i = 0; i < threads; ++i) {
                workers.emplace_back([&, i] { CheckAlphas<tag.value>(k, i, threads, results[i]); });
            }
        },
        [] {});
    for (std::thread& worker : workers) worker.join();
    if (workers.empty()) {
        std::fprintf(stderr, "mode %d is not implemented\n", int(mode));
        return false;
    }
    Result total;
    for (const Result& r : results) {
        total.worstError = std::max(total.worstError, r.worstError);
        total.worstShare = std::max(total.worstShare, r.worstShare);
        total.lanes += r.lanes;
        total.uncertain += r.uncertain;
        total.wrongAccepted += r.wrongAccepted;
    }
    std::printf(
        "mode %2d opacity %3d: %lld lanes, largest |t_float - t_double| %.3g, at most %.3f of "
        "the margin; %.4f %% left to double, %lld accepted wrongly\n",
        int(mode), k, total.lanes, total.worstError, total.worstShare,
        100.0 * total.uncertain / total.lanes, total.wrongAccepted);
    return total.wrongAccepted == 0;
}

}  // namespace
}  // namespace afterglaze::pixels

int main(int argc, char** argv) {
    int threads = 4;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            threads = std::clamp(std::atoi(argv[++i]), 1, 256);
            continue;
        }
        int mode = 0, opacity = 0;
        if (std::sscanf(arg.c_str(), "%d:%d", &mode, &opacity) != 2 || opacity < 0 ||
            opacity > 255) {
            std::fprintf(stderr, "usage: %s [--threads N] MODE:OPACITY...\n", argv[0]);
            return 2;
        }
        ok = afterglaze::pixels::Check(PF_TransferMode(mode), opacity, threads) && ok;
    }
    return ok ? 0 : 1;
}
