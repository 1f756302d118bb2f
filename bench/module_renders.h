// Whole renders through MainEntry of the built module, as a host's render stage runs them.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/frame_sets.h"
#include "bench/timings.h"
#include "reference_host/reference_host.h"

namespace afterglaze::bench {

// Seconds per PF_Cmd_RENDER of one instance in host with the Transfer choice at Accumulation
// 75 %, frame after frame: the instance keeps one accumulation world while input and output
// frames go round the ring.
inline double TimeRenders(benchmark::State& state, refhost::HostServices& host,
                          const char* transfer, FrameRing& ring) {
    refhost::Effect effect(AFTERGLAZE_MODULE_PATH, host);
    refhost::EffectInstance instance(effect);
    instance.SetChoice("Transfer", transfer);
    instance.SetSlider("Accumulation", 0.75);
    A_long time = 1;  // time 0 would restart the accumulation
    FrameSet& first = ring.Next();
    instance.Render(first.input, first.output, time++);
    return TimeEachIteration(state, [&] {
        FrameSet& frame = ring.Next();
        instance.Render(frame.input, frame.output, time++);
    });
}

}  // namespace afterglaze::bench
