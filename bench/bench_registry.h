// What every benchmark of this suite shares: the frame sizes and one way of registering.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::bench {

struct Size {
    const char* name;
    A_long width, height;
};
inline constexpr Size k1080p{"1920x1080", 1920, 1080};
inline constexpr Size k2160p{"3840x2160", 3840, 2160};
inline constexpr Size kFrameSizes[] = {k1080p, k2160p};

// "what/8bit/1920x1080": a benchmark's name, and the key its times are recorded under.
inline std::string FrameName(std::string what, const Size& size, bool deep) {
    what += deep ? "/16bit/" : "/8bit/";
    what += size.name;
    return what;
}

// Single thread, wall-clock time, in milliseconds.
template <typename Function, typename... Args>
void Register(const std::string& name, Function function, Args... args) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& state) { function(state, args...); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
}

void RegisterKernelBenchmarks();
void RegisterHostBenchmarks();
void RegisterServiceThreadBenchmarks();  // after the host's, whose baselines they cite
void RegisterRenderLoopBenchmarks();     // only where the command is built (it needs libpng)
void RegisterStillBenchmarks();          // the same

}  // namespace afterglaze::bench
