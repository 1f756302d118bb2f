// The reference host's services on several threads: transfer_rect in every mode, blend and copy
// at 1080p with one service thread and with several, each against the one-thread figure, the
// one-thread bandwidth baseline and the same baseline on as many threads, of the same run; and
// the Transfer choices' whole renders through MainEntry, as the afterglaze command's render
// stage runs them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench/bandwidth_loops.h"
#include "bench/bench_registry.h"
#include "bench/frame_sets.h"
#include "bench/module_renders.h"
#include "bench/timings.h"
#include "bench/transfer_modes.h"
#include "pixel_services/service_threads.h"
#include "pixel_services/transfer_rect.h"
#include "pixel_services/world_ops.h"
#include "reference_host/reference_host.h"

namespace afterglaze::bench {
namespace {

int Cores() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// "threads_4/what/8bit/1920x1080": apart from the one-thread host benchmarks' names, which
// their own filters pick out.
std::string ThreadedName(const std::string& what, int threads, bool deep) {
    return FrameName("threads_" + std::to_string(threads) + "/" + what, k1080p, deep);
}

void ReportAgainstOneThread(benchmark::State& state, const std::string& what, int threads,
                            bool deep, double seconds) {
    RecordSecondsPerFrame(ThreadedName(what, threads, deep), seconds);
    state.SetItemsProcessed(state.iterations() * int64_t{k1080p.width} * k1080p.height);
    state.counters["ms_per_frame"] = seconds * 1e3;
    state.counters["of_baseline_2r1w"] =
        MedianSecondsPerFrame(FrameName("baseline_2r1w", k1080p, deep)) / seconds;
    if (what != "baseline_2r1w") {
        state.counters["of_baseline_2r1w_same_threads"] =
            MedianSecondsPerFrame(ThreadedName("baseline_2r1w", threads, deep)) / seconds;
    }
    if (threads > 1) {
        state.counters["vs_one_thread"] =
            MedianSecondsPerFrame(ThreadedName(what, 1, deep)) / seconds;
    }
}

// Runs service(frame, threads) on every iteration, the host's threads made beforehand, as a
// host keeps them. A failing call marks the benchmark as failed.
template <typename Service>
void ThreadedService(benchmark::State& state, const std::string& what, int threads, bool deep,
                     Service service) {
    pixels::ServiceThreads pool(threads);
    FrameRing& ring = RingFor(k1080p.width, k1080p.height, deep);
    PF_Err err = PF_Err_NONE;
    const double seconds = TimeEachIteration(state, [&] {
        if (PF_Err e = service(ring.Next(), pool)) err = e;
    });
    if (err != PF_Err_NONE) state.SkipWithError("a host call failed");
    ReportAgainstOneThread(state, what, threads, deep, seconds);
}

// The two-reads-one-write loop over the rows of a frame, cut into the bands the services use:
// what memory gives so many threads.
void ThreadedBaseline2r1w(benchmark::State& state, int threads, bool deep) {
    ThreadedService(
        state, "baseline_2r1w", threads, deep, [](FrameSet& frame, pixels::ServiceThreads& pool) {
            const size_t rowWords = size_t(frame.input.rowbytes) / sizeof(uint64_t);
            pool.ForEachBand(
                frame.input.height, frame.input.width, [&](int64_t begin, int64_t end) {
                    const size_t first = size_t(begin) * rowWords;
                    TwoReadsOneWrite(reinterpret_cast<const uint64_t*>(frame.input.data) + first,
                                     reinterpret_cast<const uint64_t*>(frame.accum.data) + first,
                                     reinterpret_cast<uint64_t*>(frame.output.data) + first,
                                     size_t(end - begin) * rowWords);
                });
            return PF_Err_NONE;
        });
}

void ThreadedTransfer(benchmark::State& state, NamedMode named, int threads, bool deep) {
    const PF_CompositeMode mode = TrailMode(named.xfer);
    ThreadedService(state, std::string("host_transfer_rect_") + named.name, threads, deep,
                    [mode](FrameSet& frame, pixels::ServiceThreads& pool) {
                        return pixels::TransferRect(PF_MF_Alpha_STRAIGHT, nullptr, frame.accum,
                                                    mode, nullptr, 0, 0, frame.output, &pool);
                    });
}

void ThreadedBlend(benchmark::State& state, int threads, bool deep) {
    ThreadedService(
        state, "host_blend", threads, deep, [](FrameSet& frame, pixels::ServiceThreads& pool) {
            return pixels::BlendWorlds(frame.input, frame.accum, 0xC000, frame.accum, &pool);
        });
}

void ThreadedCopy(benchmark::State& state, int threads, bool deep) {
    ThreadedService(
        state, "host_copy", threads, deep, [](FrameSet& frame, pixels::ServiceThreads& pool) {
            return pixels::CopyWorld(frame.input, frame.output, nullptr, nullptr, &pool);
        });
}

// PF_Cmd_RENDER through MainEntry, frame after frame of one instance, in a host with so many
// service threads.
void ThreadedRender(benchmark::State& state, const char* name, const char* transfer, int threads,
                    bool deep) {
    refhost::HostServices host(refhost::HostSettings{.serviceThreads = threads});
    FrameRing& ring = RingFor(k1080p.width, k1080p.height, deep);
    const double seconds = TimeRenders(state, host, transfer, ring);
    ReportAgainstOneThread(state, std::string("render_") + name, threads, deep, seconds);
}

// One thread first, for the others to be reported against; then the cores, and for a simple
// and a costly mode the steps between.
std::vector<int> ThreadCounts(bool steps) {
    std::vector<int> counts{1};
    if (steps) {
        for (int n : {2, 4, 8}) {
            if (n < Cores()) counts.push_back(n);
        }
    }
    if (Cores() > 1) counts.push_back(Cores());
    return counts;
}

}  // namespace

void RegisterServiceThreadBenchmarks() {
    for (bool deep : {false, true}) {
        for (int threads : ThreadCounts(true)) {
            Register(ThreadedName("baseline_2r1w", threads, deep), ThreadedBaseline2r1w, threads,
                     deep);
        }
        for (const NamedMode& mode : kTransferModes) {
            const bool steps = mode.xfer == PF_Xfer_SCREEN || mode.xfer == PF_Xfer_SOFT_LIGHT;
            for (int threads : ThreadCounts(steps)) {
                Register(
                    ThreadedName(std::string("host_transfer_rect_") + mode.name, threads, deep),
                    ThreadedTransfer, mode, threads, deep);
            }
        }
        for (int threads : ThreadCounts(false)) {
            Register(ThreadedName("host_blend", threads, deep), ThreadedBlend, threads, deep);
            Register(ThreadedName("host_copy", threads, deep), ThreadedCopy, threads, deep);
        }
        for (const auto& [name, transfer] :
             {std::pair{"screen", "Screen"}, std::pair{"soft_light", "Soft Light"},
              std::pair{"blend", "Blend"}}) {
            for (int threads : ThreadCounts(false)) {
                Register(ThreadedName(std::string("render_") + name, threads, deep), ThreadedRender,
                         name, transfer, threads, deep);
            }
        }
    }
}

}  // namespace afterglaze::bench
