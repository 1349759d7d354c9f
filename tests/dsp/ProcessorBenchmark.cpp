// Cost of processStereo per stereo frame, in the settings a session spends most time in.
#include "ProcessorScenario.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

template <typename Sample> void processStereo(benchmark::State& state) {
    const auto scenario = static_cast<trv::ProcessorScenario>(state.range(0));
    constexpr std::size_t kBlock = 512;
    trv::Processor p = trv::makeScenarioProcessor(scenario);
    std::vector<Sample> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    // The input is filled once and outputs go to separate buffers, so each iteration reads the
    // same 512 frames while the processor's state carries on.
    trv::fillScenarioInput(inL.data(), inR.data(), kBlock);
    for (auto _ : state) {
        p.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    state.SetLabel(trv::scenarioName(scenario));
    // The iteration-invariant rate gives frames per second over the whole run, and the inversion
    // turns that into seconds per frame.
    state.counters["per_frame"] =
        benchmark::Counter(double(kBlock), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

// Each index is cast back to a scenario in the benchmark, so the enumerators must run from 0 to
// kScenarioCount - 1 without gaps.
void scenarios(benchmark::internal::Benchmark* b) {
    for (int s = 0; s < trv::kScenarioCount; ++s) {
        b->Arg(s);
    }
}

BENCHMARK_TEMPLATE(processStereo, double)->Apply(scenarios);
BENCHMARK_TEMPLATE(processStereo, float)->Apply(scenarios);

} // namespace

BENCHMARK_MAIN();
