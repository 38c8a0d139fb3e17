// What one command computes, on 1, 2 and 0 threads (0: every processor the process may use,
// by its affinity and CPU quota, so that taskset sets it): a single case as tarnwick-cli
// computes it (n = 20, mean 100, SD 15, score 70, 100000 draws; the P and both scores' and
// proportions' limits, variates drawn afresh as in a new process), at each precision; the
// standard-prior difference test; a 20-test battery's base rates. bench/compare_with_numpy.sh
// sets these beside the NumPy peer in one run.
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include "analysis/BayesianDifference.h"
#include "analysis/Battery.h"
#include "analysis/CaseFigures.h"
#include "distrib/UniformRandom.h"
#include "estimation/MonteCarloDriver.h"

namespace {

using namespace tarnwick;

unsigned ThreadsOf(const benchmark::State& state) { return static_cast<unsigned>(state.range(0)); }

void OneCase(benchmark::State& state, estimation::Precision precision)
{
    analysis::CaseBuffers buffers;
    for (auto _ : state) {
        const analysis::CaseFigures f = analysis::ComputeCaseFigures({20, 100, 15, 70}, ThreadsOf(state), buffers,
                                                                     precision, estimation::VariateReuse::Off);
        if (!f.Bayes) state.SkipWithError(f.BayesFailure.c_str());
        benchmark::DoNotOptimize(f.Bayes);
    }
}

void BM_OneCase(benchmark::State& state) { OneCase(state, estimation::Precision::Fast); }
BENCHMARK(BM_OneCase)->Arg(1)->Arg(2)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneCaseExtended(benchmark::State& state) { OneCase(state, estimation::Precision::Extended); }
BENCHMARK(BM_OneCaseExtended)->Arg(1)->Arg(2)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The published two-task example, with the standard prior.
void BM_StandardDifference(benchmark::State& state)
{
    const DissociationInputs in{0.16462360325, 0.077769503578599, 0.17944256971429, 0.10120695700743,
                                0.58406432272979, 28, 0.028149213, 0.10012712};
    analysis::DifferenceBuffers buffers;
    estimation::DriverOptions options;
    options.Threads = ThreadsOf(state);
    for (auto _ : state) {
        distrib::UniformStream stream;
        const distrib::ScopedUniformStream scope(stream);
        benchmark::DoNotOptimize(analysis::BayesianStandardisedDifference(in, buffers, options).P);
    }
}
BENCHMARK(BM_StandardDifference)->Arg(1)->Arg(2)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// Twenty tests on one standardisation sample, correlated 0.3 throughout and more between
// neighbours, the patient's scores 0 to 2.85 SD below the mean.
analysis::BatteryInputs TwentyTests()
{
    constexpr int k = 20;
    analysis::BatteryInputs in;
    in.R = matrix::CorrelationMatrix(k);
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) in.R.SetPair(i, j, 0.3 + 0.4 * std::pow(0.5, i - j));
    // ("T" + a string would make GCC 12 warn falsely.)
    for (int i = 0; i < k; ++i) in.Tests.push_back({std::string("T").append(std::to_string(i + 1)), 100, 15, 100.0 - 2.25 * i});
    return in;
}

void BM_Battery20(benchmark::State& state)
{
    const analysis::BatteryInputs in = TwentyTests();
    analysis::BatteryOptions options;
    options.Threads = ThreadsOf(state);
    for (auto _ : state) {
        const analysis::BatteryResult r = analysis::ComputeBattery(in, options);
        benchmark::DoNotOptimize(r.Population.LowPct.data());
    }
}
BENCHMARK(BM_Battery20)->Arg(1)->Arg(2)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
