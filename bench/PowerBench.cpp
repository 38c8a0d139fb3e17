// Power and sample size. The exact power of the single-case t-test (one power, and every figure
// of a case: power, limit and plateau; and the smallest n for a target), and the simulated
// powers on every core with their studies per second (items_per_second), to compare with
// bench/peer_power_numpy.py (bench/compare_power_with_numpy.sh runs both). The case is the
// peer's: a patient 2 SDs below the controls' mean (task A; task B 0.2 SDs below, r = 0.6),
// 16 controls, alpha 0.05, less.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/FastVariates.h"
#include "analysis/Power.h"
#include "analysis/PowerCovariate.h"
#include "analysis/PowerDifference.h"

namespace {

using namespace tarnwick::analysis;

DeficitPowerInputs Deficit()
{
    DeficitPowerInputs in{100, 15, 70, {}};
    in.Question.N = 16;
    return in;
}

DifferencePowerInputs Difference(DifferencePowerTest test)
{
    DifferencePowerInputs in;
    in.MeanA = 100;
    in.SDA = 15;
    in.MeanB = 50;
    in.SDB = 10;
    in.R = 0.6;
    in.ScoreA = 70;
    in.ScoreB = 48;
    in.Test = test;
    in.Question.N = 16;
    return in;
}

void BM_ExactDeficitPower(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(ClassicalDeficitPowerAt(-2, 16, 0.05, PowerAlternative::Less));
}
BENCHMARK(BM_ExactDeficitPower)->Unit(benchmark::kMicrosecond);

void BM_ExactDeficitPowerAllFigures(benchmark::State& state)
{
    DeficitPowerInputs in = Deficit();
    if (state.range(0) == 1) in.Question.TargetPower = 0.6;
    for (auto _ : state) benchmark::DoNotOptimize(ClassicalDeficitPower(in).Power);
}
BENCHMARK(BM_ExactDeficitPowerAllFigures)->Arg(0)->Arg(1)->ArgName("target")->Unit(benchmark::kMicrosecond);

// Simulated studies per second of `run` with `studies` studies on `threads` threads (0: one
// per core).
template <class Run>
void Simulated(benchmark::State& state, std::int64_t studies, unsigned threads, const Run& run)
{
    for (auto _ : state) {
        const PowerFigures f = run(SimulationOptions{studies, threads});
        if (!f.Power) state.SkipWithError(f.Failure.c_str());
        benchmark::DoNotOptimize(f.Power);
    }
    state.SetItemsProcessed(state.iterations() * studies);
}

// The thread counts measured: every core, and one.
const std::vector<std::int64_t> kThreads = {0, 1};

void BM_BayesianDeficitPower(benchmark::State& state)
{
    Simulated(state, 1000000, static_cast<unsigned>(state.range(0)),
              [](const SimulationOptions& o) { return BayesianDeficitPower(Deficit(), o); });
}
BENCHMARK(BM_BayesianDeficitPower)->ArgsProduct({kThreads})->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DifferencePower(benchmark::State& state)
{
    const auto test = static_cast<DifferencePowerTest>(state.range(0));
    const std::int64_t studies = test == DifferencePowerTest::BayesianStandardised ? 10000 : 1000000;
    Simulated(state, studies, static_cast<unsigned>(state.range(1)),
              [&](const SimulationOptions& o) { return DifferencePower(Difference(test), o); });
}
BENCHMARK(BM_DifferencePower)
    ->ArgsProduct({{0, 1, 2}, kThreads})
    ->ArgNames({"udt_rsdt_bayesian", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The smallest n for a target power of 0.5 by simulation (the Bayesian difference test with the
// calibrated prior, 10^4 studies at each n the search tries), on every core.
void BM_BayesianDifferenceSampleSize(benchmark::State& state)
{
    DifferencePowerInputs in = Difference(DifferencePowerTest::BayesianStandardised);
    in.Question.TargetPower = 0.5;
    Simulated(state, 10000, 0, [&](const SimulationOptions& o) { return DifferencePower(in, o); });
    state.SetItemsProcessed(0);
}
BENCHMARK(BM_BayesianDifferenceSampleSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CovariateDeficitPower(benchmark::State& state)
{
    CovariatePowerInputs in;
    in.Case.Tasks = {{"", 100, 15, 70}};
    in.Case.Covariates = {{"", 40, 10, 55}};
    in.Case.Correlations = {1, 0.5, 0.5, 1};
    in.Question.N = 16;
    Simulated(state, 1000000, static_cast<unsigned>(state.range(0)),
              [&](const SimulationOptions& o) { return CovariatePower(in, o); });
}
BENCHMARK(BM_CovariateDeficitPower)->ArgsProduct({kThreads})->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The fast variates the simulations draw: a normal, a chi-square on 15 df (one per item).
void BM_FastNormal(benchmark::State& state)
{
    FastStream stream(kPowerSeed, 0);
    for (auto _ : state) benchmark::DoNotOptimize(stream.Normal());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FastNormal);

void BM_FastChiSquare(benchmark::State& state)
{
    FastStream stream(kPowerSeed, 0);
    const FastChiSquare chi(15);
    for (auto _ : state) benchmark::DoNotOptimize(chi(stream));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FastChiSquare);

} // namespace
