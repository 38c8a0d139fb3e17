// One whole computation: 100000 draws and the sort, n = 20, m = 100, s = 15, x = 70.
#include <vector>

#include <benchmark/benchmark.h>

#include "distrib/UniformRandom.h"
#include "estimation/BayesianAbnormality.h"
#include "estimation/SortDoubles.h"

namespace {

void Computation(benchmark::State& state, tarnwick::estimation::Precision precision)
{
    // Allocated once, outside the timed loop, so the iterations reuse the storage and its
    // allocation is not measured.
    std::vector<double> draws(tarnwick::estimation::kDrawCount);
    for (auto _ : state) {
        // A new stream each iteration repeats the same draws instead of continuing the previous
        // iteration's, so the timings compare equal work. The scope is declared after the stream
        // and therefore ends before it.
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        tarnwick::estimation::EstimatorOptions options;
        options.Threads = static_cast<unsigned>(state.range(0));
        options.Precision = precision;
        benchmark::DoNotOptimize(tarnwick::estimation::BayesianAbnormality({20, 100, 15, 70}, draws, options).P);
    }
}

// The default: normal probabilities in double precision by vector instructions.
void BM_BayesianAbnormality(benchmark::State& state) { Computation(state, tarnwick::estimation::Precision::Fast); }
// Wall time is measured because the library's default CPU time covers the main thread only and
// would miss work done on others.
BENCHMARK(BM_BayesianAbnormality)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BayesianAbnormality)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// --precision extended: every probability by the extended-precision Cdf.
void BM_BayesianAbnormalityExtended(benchmark::State& state) { Computation(state, tarnwick::estimation::Precision::Extended); }
BENCHMARK(BM_BayesianAbnormalityExtended)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BayesianAbnormalityExtended)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortDraws(benchmark::State& state)
{
    std::vector<double> values(tarnwick::estimation::kDrawCount);
    tarnwick::distrib::UniformStream stream;
    for (double& v : values) v = static_cast<double>(tarnwick::distrib::UniformRandom(stream));
    for (auto _ : state) {
        // The sort works in place, so each iteration needs its own unsorted copy; without it,
        // every iteration after the first would time sorted input. The copy is made while the
        // clock is stopped.
        state.PauseTiming();
        std::vector<double> copy = values;
        state.ResumeTiming();
        tarnwick::estimation::RadixSortDoubles(copy);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortDraws)->Unit(benchmark::kMillisecond);

// The four credible limits read from the probabilities in draw order, as a battery row does.
void BM_LimitsInDrawOrder(benchmark::State& state)
{
    std::vector<double> values(tarnwick::estimation::kDrawCount);
    tarnwick::distrib::UniformStream stream;
    // Uniform draws serve in place of computed probabilities, so no estimation is needed to fill
    // the input.
    for (double& v : values) v = static_cast<double>(tarnwick::distrib::UniformRandom(stream));
    double limits[4];
    for (auto _ : state) {
        // The same vector is passed each time, with no copy inside the loop as BM_SortDraws has.
        tarnwick::estimation::ValuesAtSortedPositions(values, tarnwick::estimation::kLimitPositions, limits);
        benchmark::DoNotOptimize(limits);
    }
}
BENCHMARK(BM_LimitsInDrawOrder)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, which runs every registered benchmark; the other bench files register theirs
// without a main, so a program linking them needs exactly one such line.
BENCHMARK_MAIN();
