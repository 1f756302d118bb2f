// The benchmark suite: bench/run builds and runs it. Registered in this order so that each
// bandwidth baseline runs before the kernels that are reported against it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_registry.h"
#include "bench/frame_sets.h"
#include "render/kernel_isa.h"

int main(int argc, char** argv) {
    using namespace afterglaze;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("preferred_kernels", KernelIsaName(PreferredKernelIsa()));
    benchmark::AddCustomContext("frame_ring_bytes_at_least",
                                std::to_string(bench::NotCachedBytes()));
    bench::RegisterKernelBenchmarks();
    bench::RegisterHostBenchmarks();
    bench::RegisterServiceThreadBenchmarks();
#ifdef AFTERGLAZE_BENCH_RENDER_LOOP
    bench::RegisterRenderLoopBenchmarks();
    bench::RegisterStillBenchmarks();
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
