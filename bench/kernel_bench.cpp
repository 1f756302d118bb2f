// The Classic kernels, scalar and vector, against a plain loop that moves the same bytes: each
// frame reads the input and the accumulation and writes the accumulation and the output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_registry.h"
#include "bench/frame_sets.h"
#include "bench/timings.h"
#include "render/classic_kernels.h"

namespace afterglaze::bench {
namespace {

struct NamedKernel {
    const char* name;  // the kernel's name at one depth
    ClassicMode mode;
};
constexpr NamedKernel kKernels8[] = {{"BlendClassic8", ClassicMode::kBlend},
                                     {"CompositeOverClassic8", ClassicMode::kCompositeOver},
                                     {"CompositeUnderClassic8", ClassicMode::kCompositeUnder}};
constexpr NamedKernel kKernels16[] = {{"BlendClassic16", ClassicMode::kBlend},
                                      {"CompositeOverClassic16", ClassicMode::kCompositeOver},
                                      {"CompositeUnderClassic16", ClassicMode::kCompositeUnder}};

// Accumulation 75 %, a typical trail.
constexpr float kAmount = 0.75f;

// The bandwidth baseline: two reads and two writes per word, as plain as a loop gets. The
// compiler may vectorise it for the baseline instruction set; it cannot turn it into a copy.
void MoveFrame(const uint64_t* in, uint64_t* acc, uint64_t* out, size_t words) {
    for (size_t i = 0; i < words; ++i) {
        const uint64_t mixed = in[i] ^ acc[i];
        acc[i] = mixed;
        out[i] = mixed;
    }
}

std::string KernelName(const NamedKernel& kernel, KernelIsa isa) {
    std::string name = kernel.name;
    name += '/';
    name += KernelIsaName(isa);
    return name;
}

void ReportFrames(benchmark::State& state, const FrameRing& ring, double seconds) {
    const int64_t pixels = int64_t{ring.width()} * ring.height();
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * 4 * static_cast<int64_t>(ring.worldBytes()));
    state.counters["ms_per_frame"] = seconds * 1e3;
}

void Baseline(benchmark::State& state, Size size, bool deep) {
    FrameRing& ring = RingFor(size.width, size.height, deep);
    const size_t words = ring.worldBytes() / sizeof(uint64_t);
    const double seconds = TimeEachIteration(state, [&] {
        FrameSet& frame = ring.Next();
        MoveFrame(reinterpret_cast<const uint64_t*>(frame.input.data),
                  reinterpret_cast<uint64_t*>(frame.accum.data),
                  reinterpret_cast<uint64_t*>(frame.output.data), words);
    });
    RecordSecondsPerFrame(FrameName("baseline", size, deep), seconds);
    ReportFrames(state, ring, seconds);
}

void RunKernel(benchmark::State& state, NamedKernel kernel, KernelIsa isa, Size size, bool deep) {
    if (!KernelIsaSupported(isa)) {
        state.SkipWithError("this build or CPU has no kernels for this instruction set");
        return;
    }
    FrameRing& ring = RingFor(size.width, size.height, deep);
    const double seconds = TimeEachIteration(state, [&] {
        FrameSet& frame = ring.Next();
        RunClassicKernel(kernel.mode, frame.input, frame.accum, frame.output, kAmount, isa);
    });
    RecordSecondsPerFrame(FrameName(KernelName(kernel, isa), size, deep), seconds);
    ReportFrames(state, ring, seconds);
    state.counters["of_baseline"] =
        MedianSecondsPerFrame(FrameName("baseline", size, deep)) / seconds;
    if (isa != KernelIsa::kScalar) {
        const std::string scalar = FrameName(KernelName(kernel, KernelIsa::kScalar), size, deep);
        state.counters["vs_scalar"] = MedianSecondsPerFrame(scalar) / seconds;
    }
}

}  // namespace

void RegisterKernelBenchmarks() {
    for (const Size& size : kFrameSizes) {
        for (bool deep : {false, true}) {
            Register(FrameName("baseline", size, deep), Baseline, size, deep);
            for (const NamedKernel& kernel : deep ? kKernels16 : kKernels8) {
                for (KernelIsa isa : {KernelIsa::kScalar, KernelIsa::kAvx2}) {
                    Register(FrameName(KernelName(kernel, isa), size, deep), RunKernel, kernel, isa,
                             size, deep);
                }
            }
        }
    }
}

}  // namespace afterglaze::bench
