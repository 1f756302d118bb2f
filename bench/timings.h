// Speeds measured earlier in the same run, so that a benchmark can state its own relative to
// another's (a kernel against the bandwidth baseline, a vector form against the scalar one).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace afterglaze::bench {

void RecordSecondsPerFrame(const std::string& key, double seconds);

// The median of the times recorded under key, or 0 when there are none.
double MedianSecondsPerFrame(const std::string& key);

// Runs body once per benchmark iteration and returns the mean wall-clock seconds it took.
template <typename Body>
double TimeEachIteration(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
}

}  // namespace afterglaze::bench
