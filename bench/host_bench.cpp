// What the other Transfer choices cost: the reference host's blend, copy, fill and transfer_rect
// (every mode) at 1080p, each form against the scalar one and against the bandwidth baselines,
// and whole renders through the module's MainEntry, a Classic mode and Blend.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "bench/bandwidth_loops.h"
#include "bench/bench_registry.h"
#include "bench/frame_sets.h"
#include "bench/module_renders.h"
#include "bench/timings.h"
#include "bench/transfer_modes.h"
#include "pixel_services/image.h"
#include "pixel_services/transfer_rect.h"
#include "pixel_services/transfer_rect_pixel.h"
#include "pixel_services/transfer_rect_rows.h"
#include "pixel_services/world_ops.h"
#include "reference_host/reference_host.h"

namespace afterglaze::bench {
namespace {

using pixels::ServiceIsa;

std::string Baseline2r1wName(bool deep) {
    return FrameName("baseline_2r1w", k1080p, deep);
}

void Baseline2r1w(benchmark::State& state, bool deep) {
    FrameRing& ring = RingFor(k1080p.width, k1080p.height, deep);
    const size_t words = ring.worldBytes() / sizeof(uint64_t);
    const double seconds = TimeEachIteration(state, [&] {
        FrameSet& frame = ring.Next();
        TwoReadsOneWrite(reinterpret_cast<const uint64_t*>(frame.input.data),
                         reinterpret_cast<const uint64_t*>(frame.accum.data),
                         reinterpret_cast<uint64_t*>(frame.output.data), words);
    });
    RecordSecondsPerFrame(Baseline2r1wName(deep), seconds);
    state.SetBytesProcessed(state.iterations() * 3 * static_cast<int64_t>(ring.worldBytes()));
    state.counters["ms_per_frame"] = seconds * 1e3;
}

void ReportPixels(benchmark::State& state, const FrameRing& ring, double seconds) {
    state.SetItemsProcessed(state.iterations() * int64_t{ring.width()} * ring.height());
    state.counters["ms_per_frame"] = seconds * 1e3;
}

// "what/isa/8bit/1920x1080".
std::string ServiceName(const std::string& what, ServiceIsa isa, bool deep) {
    return FrameName(what + "/" + pixels::ServiceIsaName(isa), k1080p, deep);
}

// Runs service(frame, isa) on every iteration and reports the time against both baselines and,
// for a vector form, against the scalar form measured before it. A failing call marks the
// benchmark as failed.
template <typename Service>
void HostService(benchmark::State& state, std::string what, ServiceIsa isa, bool deep,
                 Service service) {
    if (!pixels::ServiceIsaSupported(isa)) {
        state.SkipWithError("this build or CPU has no services for this instruction set");
        return;
    }
    FrameRing& ring = RingFor(k1080p.width, k1080p.height, deep);
    PF_Err err = PF_Err_NONE;
    const double seconds = TimeEachIteration(state, [&] {
        if (PF_Err e = service(ring.Next(), isa)) err = e;
    });
    if (err != PF_Err_NONE) state.SkipWithError("a host call failed");
    RecordSecondsPerFrame(ServiceName(what, isa, deep), seconds);
    ReportPixels(state, ring, seconds);
    state.counters["of_baseline"] =
        MedianSecondsPerFrame(FrameName("baseline", k1080p, deep)) / seconds;
    state.counters["of_baseline_2r1w"] = MedianSecondsPerFrame(Baseline2r1wName(deep)) / seconds;
    if (isa != ServiceIsa::kScalar) {
        state.counters["vs_scalar"] =
            MedianSecondsPerFrame(ServiceName(what, ServiceIsa::kScalar, deep)) / seconds;
    }
}

// The blend the effect asks for with "Blend": into the accumulation, at 75 %.
void HostBlend(benchmark::State& state, ServiceIsa isa, bool deep) {
    HostService(state, "host_blend", isa, deep, [](FrameSet& frame, ServiceIsa form) {
        return pixels::BlendWorldsOn(frame.input, frame.accum, 0xC000, frame.accum, form);
    });
}

void HostFill(benchmark::State& state, ServiceIsa isa, bool deep) {
    HostService(state, "host_fill", isa, deep, [](FrameSet& frame, ServiceIsa form) {
        const PF_Pixel colour{255, 12, 34, 56};
        return pixels::FillWorldOn(&colour, nullptr, frame.output, form);
    });
}

// memcpy row by row, in every form.
void HostCopy(benchmark::State& state, bool deep) {
    HostService(state, "host_copy", ServiceIsa::kScalar, deep, [](FrameSet& frame, ServiceIsa) {
        return pixels::CopyWorld(frame.input, frame.output, nullptr, nullptr);
    });
}

void HostTransfer(benchmark::State& state, NamedMode named, ServiceIsa isa, bool deep) {
    const PF_CompositeMode mode = TrailMode(named.xfer);
    HostService(state, std::string("host_transfer_rect_") + named.name, isa, deep,
                [mode](FrameSet& frame, ServiceIsa form) {
                    return pixels::TransferRectOn(PF_MF_Alpha_STRAIGHT, nullptr, frame.accum, mode,
                                                  nullptr, 0, 0, frame.output, form);
                });
}

// The AVX2 transfer at 8 bits in double precision alone, without the single-precision filter
// that TransferRectOn's AVX2 form puts in front of it: what the filter saves. filter_speedup is
// this time over the filtered form's, measured before it.
void HostTransferDouble8(benchmark::State& state, NamedMode named) {
    const pixels::TransferRows rows = pixels::Avx2DoubleTransferRows8(named.xfer);
    if (!rows || !pixels::ServiceIsaSupported(ServiceIsa::kAvx2)) {
        state.SkipWithError("this build or CPU has no AVX2 services");
        return;
    }
    FrameRing& ring = RingFor(k1080p.width, k1080p.height, false);
    const pixels::Span whole{0, 0, 0, 0, ring.width(), ring.height()};
    const double seconds = TimeEachIteration(state, [&] {
        FrameSet& frame = ring.Next();
        rows(frame.accum, frame.output, whole, 191 / 255.0);
    });
    ReportPixels(state, ring, seconds);
    state.counters["of_baseline"] =
        MedianSecondsPerFrame(FrameName("baseline", k1080p, false)) / seconds;
    const std::string filtered = std::string("host_transfer_rect_") + named.name;
    const double filteredSeconds =
        MedianSecondsPerFrame(ServiceName(filtered, ServiceIsa::kAvx2, false));
    if (filteredSeconds > 0) state.counters["filter_speedup"] = seconds / filteredSeconds;
}

// A source and a destination pixel whose red result, times 255, lies within 1e-5 of a rounding
// boundary at opacity 191: the single-precision filter cannot decide it.
struct BoundaryPair {
    PF_Pixel8 src, dst;
};
BoundaryPair PairAtABoundary(PF_TransferMode mode) {
    std::mt19937 rng(5);
    const auto random = [&rng] {
        return PF_Pixel8{A_u_char(rng()), A_u_char(rng()), A_u_char(rng()), A_u_char(rng())};
    };
    for (;;) {
        const BoundaryPair pair{random(), random()};
        const double red = pixels::WithTransferMode(
            mode,
            [&](auto tag) {
                const PF_Pixel8 &s = pair.src, &d = pair.dst;
                return pixels::Composite<tag.value>(
                           s.alpha / 255.0 * (191 / 255.0), d.alpha / 255.0,
                           pixels::Rgb{s.red / 255.0, s.green / 255.0, s.blue / 255.0},
                           pixels::Rgb{d.red / 255.0, d.green / 255.0, d.blue / 255.0})
                    .colour.red;
            },
            [] { return 0.0; });
        const double t = red * 255 + 0.5;
        if (pair.dst.alpha > 0 && std::abs(t - std::nearbyint(t)) < 1e-5) return pair;
    }
}

// The filter's worst case at 8 bits: both worlds one flat colour at a rounding boundary, so that
// the filter fails on every group, in the form TransferRectOn runs (filtered) or in the double
// form alone. The destination is restored, untimed, before each transfer.
void HostTransferAtABoundary8(benchmark::State& state, NamedMode named, bool filtered) {
    if (!pixels::ServiceIsaSupported(ServiceIsa::kAvx2)) {
        state.SkipWithError("this build or CPU has no AVX2 services");
        return;
    }
    const BoundaryPair pair = PairAtABoundary(named.xfer);
    pixels::Image src(k1080p.width, k1080p.height, pixels::PixelDepth::Bits8);
    pixels::Image start(k1080p.width, k1080p.height, pixels::PixelDepth::Bits8);
    pixels::Image dst(k1080p.width, k1080p.height, pixels::PixelDepth::Bits8);
    src.Fill(pair.src);
    start.Fill(pair.dst);
    PF_CompositeMode mode{};
    mode.xfer = named.xfer;
    mode.opacity = 191;
    const pixels::Span whole{0, 0, 0, 0, k1080p.width, k1080p.height};
    const pixels::TransferRows doubleRows = pixels::Avx2DoubleTransferRows8(named.xfer);
    for (auto _ : state) {
        state.PauseTiming();
        pixels::CopyWorld(start.world(), dst.world(), nullptr, nullptr);
        state.ResumeTiming();
        if (filtered) {
            pixels::TransferRectOn(PF_MF_Alpha_STRAIGHT, nullptr, src.world(), mode, nullptr, 0, 0,
                                   dst.world(), ServiceIsa::kAvx2);
        } else {
            doubleRows(src.world(), dst.world(), whole, 191 / 255.0);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{k1080p.width} * k1080p.height);
}

// PF_Cmd_RENDER through MainEntry of the built module, frame after frame of one instance. The
// instance keeps one accumulation world; input and output frames go round the ring.
void Render(benchmark::State& state, const char* transfer, bool deep) {
    refhost::HostServices host;
    FrameRing& ring = RingFor(k1080p.width, k1080p.height, deep);
    const double seconds = TimeRenders(state, host, transfer, ring);
    ReportPixels(state, ring, seconds);
    state.counters["of_baseline"] =
        MedianSecondsPerFrame(FrameName("baseline", k1080p, deep)) / seconds;
}

}  // namespace

void RegisterHostBenchmarks() {
    for (bool deep : {false, true}) {
        const auto name = [deep](const char* what) { return FrameName(what, k1080p, deep); };
        Register(name("baseline_2r1w"), Baseline2r1w, deep);
        for (ServiceIsa isa : {ServiceIsa::kScalar, ServiceIsa::kAvx2}) {
            Register(ServiceName("host_blend", isa, deep), HostBlend, isa, deep);
            Register(ServiceName("host_fill", isa, deep), HostFill, isa, deep);
        }
        Register(name("host_copy"), HostCopy, deep);
        for (const NamedMode& mode : kTransferModes) {
            for (ServiceIsa isa : {ServiceIsa::kScalar, ServiceIsa::kAvx2}) {
                const std::string what = std::string("host_transfer_rect_") + mode.name;
                Register(ServiceName(what, isa, deep), HostTransfer, mode, isa, deep);
            }
            if (!deep) {
                Register(FrameName(std::string("host_transfer_rect_") + mode.name + "/avx2_double",
                                   k1080p, deep),
                         HostTransferDouble8, mode);
            }
            if (!deep && (mode.xfer == PF_Xfer_BEHIND || mode.xfer == PF_Xfer_COLOR)) {
                for (bool filtered : {true, false}) {
                    const std::string what = std::string("host_transfer_rect_") + mode.name +
                                             "_at_a_boundary/" +
                                             (filtered ? "avx2" : "avx2_double");
                    Register(FrameName(what, k1080p, deep), HostTransferAtABoundary8, mode,
                             filtered);
                }
            }
        }
        Register(name("render_composite_over_classic"), Render, "Composite Over - Classic", deep);
        Register(name("render_blend"), Render, "Blend", deep);
    }
}

}  // namespace afterglaze::bench
