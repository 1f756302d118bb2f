// What the other Transfer choices cost: the reference host's blend, copy and transfer_rect at
// 1080p, and whole renders through the module's MainEntry, a Classic mode and Blend.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_registry.h"
#include "bench/frame_sets.h"
#include "bench/timings.h"
#include "reference_host/reference_host.h"
#include "reference_host/transfer_rect.h"
#include "reference_host/world_ops.h"

namespace afterglaze::bench {
namespace {

void ReportPixels(benchmark::State& state, const FrameRing& ring, double seconds) {
    state.SetItemsProcessed(state.iterations() * int64_t{ring.width()} * ring.height());
    state.counters["ms_per_frame"] = seconds * 1e3;
}

// Runs service(frame) on every iteration; a failing call marks the benchmark as failed.
template <typename Service>
void HostService(benchmark::State& state, bool deep, Service service) {
    FrameRing& ring = RingFor(k1080p.width, k1080p.height, deep);
    PF_Err err = PF_Err_NONE;
    const double seconds = TimeEachIteration(state, [&] {
        if (PF_Err e = service(ring.Next())) err = e;
    });
    if (err != PF_Err_NONE) state.SkipWithError("a host call failed");
    ReportPixels(state, ring, seconds);
}

// The blend the effect asks for with "Blend": into the accumulation, at 75 %.
void HostBlend(benchmark::State& state, bool deep) {
    HostService(state, deep, [](FrameSet& frame) {
        return refhost::BlendWorlds(frame.input, frame.accum, 0xC000, frame.accum);
    });
}

void HostCopy(benchmark::State& state, bool deep) {
    HostService(state, deep, [](FrameSet& frame) {
        return refhost::CopyWorld(frame.input, frame.output, nullptr, nullptr);
    });
}

// The accumulation behind the frame at 75 %, as "Composite Over" transfers it.
void HostTransferBehind(benchmark::State& state, bool deep) {
    PF_CompositeMode mode{};
    mode.xfer = PF_Xfer_BEHIND;
    mode.rand_seed = 0x7FFF;
    mode.opacity = 191;
    mode.opacitySu = 24576;
    HostService(state, deep, [mode](FrameSet& frame) {
        return refhost::TransferRect(PF_MF_Alpha_STRAIGHT, nullptr, frame.accum, mode, nullptr, 0,
                                     0, frame.output);
    });
}

// PF_Cmd_RENDER through MainEntry of the built module, frame after frame of one instance. The
// instance keeps one accumulation world; input and output frames go round the ring.
void Render(benchmark::State& state, const char* transfer, bool deep) {
    refhost::HostServices host;
    refhost::Effect effect(AFTERGLAZE_MODULE_PATH, host);
    refhost::EffectInstance instance(effect);
    instance.SetChoice("Transfer", transfer);
    instance.SetSlider("Accumulation", 0.75);
    FrameRing& ring = RingFor(k1080p.width, k1080p.height, deep);
    A_long time = 1;  // time 0 would restart the accumulation
    FrameSet& first = ring.Next();
    instance.Render(first.input, first.output, time++);
    const double seconds = TimeEachIteration(state, [&] {
        FrameSet& frame = ring.Next();
        instance.Render(frame.input, frame.output, time++);
    });
    ReportPixels(state, ring, seconds);
    state.counters["of_baseline"] =
        MedianSecondsPerFrame(FrameName("baseline", k1080p, deep)) / seconds;
}

}  // namespace

void RegisterHostBenchmarks() {
    for (bool deep : {false, true}) {
        const auto name = [deep](const char* what) { return FrameName(what, k1080p, deep); };
        Register(name("host_blend"), HostBlend, deep);
        Register(name("host_copy"), HostCopy, deep);
        Register(name("host_transfer_rect_behind"), HostTransferBehind, deep);
        Register(name("render_composite_over_classic"), Render, "Composite Over - Classic", deep);
        Register(name("render_blend"), Render, "Blend", deep);
    }
}

}  // namespace afterglaze::bench
