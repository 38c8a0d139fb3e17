// One battery of 12 tests (100000 draws of MVN(0, R), the three families counted per draw):
// the draws one after another, and the whole computation as a battery runs it, on the shared
// Monte Carlo driver with every core. The figure to hold: under 0.2 s wall on two cores.
#include <cmath>

#include <benchmark/benchmark.h>

#include "analysis/Battery.h"

namespace {

using namespace tarnwick;

analysis::BatteryInputs TwelveTests()
{
    constexpr int k = 12;
    analysis::BatteryInputs in;
    in.R = matrix::CorrelationMatrix(k);
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) in.R.SetPair(i, j, 0.3 + 0.4 * std::pow(0.5, i - j)); // 0.3 J + 0.4 AR(0.5) + 0.3 I
    // ("T" + a string would make GCC 12 warn falsely.)
    for (int i = 0; i < k; ++i) in.Tests.push_back({std::string("T").append(std::to_string(i + 1)), 100, 15, 100.0 - 3 * i});
    return in;
}

void BM_BatteryBaseRatesSequential(benchmark::State& state)
{
    const analysis::BatteryInputs in = TwelveTests();
    for (auto _ : state) {
        analysis::BatteryDrawSource source(in.R, analysis::MakeBatteryRule(in.R, 5));
        const analysis::BatteryPopulation p = analysis::SimulateBattery(source);
        benchmark::DoNotOptimize(p.LowPct.data());
    }
}
BENCHMARK(BM_BatteryBaseRatesSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole computation (checks, patient, population) on the driver, all cores.
void BM_BatteryBaseRates(benchmark::State& state)
{
    const analysis::BatteryInputs in = TwelveTests();
    for (auto _ : state) {
        const analysis::BatteryResult r = analysis::ComputeBattery(in);
        benchmark::DoNotOptimize(r.Population.LowPct.data());
    }
}
BENCHMARK(BM_BatteryBaseRates)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
