// One battery of 12 tests (100000 draws of MVN(0, R), the three families counted per draw),
// as a battery computation runs it: the figure to hold under 0.2 s. The draws run one after
// another here; the shared Monte Carlo driver will spread them over the cores.
#include <cmath>

#include <benchmark/benchmark.h>

#include "analysis/Battery.h"

namespace {

void BM_BatteryBaseRates(benchmark::State& state)
{
    constexpr int k = 12;
    tarnwick::matrix::CorrelationMatrix R(k);
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) R.SetPair(i, j, 0.3 + 0.4 * std::pow(0.5, i - j)); // 0.3 J + 0.4 AR(0.5) + 0.3 I
    for (auto _ : state) {
        tarnwick::analysis::BatteryDrawSource source(R, tarnwick::analysis::MakeBatteryRule(R, 5));
        const tarnwick::analysis::BatteryPopulation p = tarnwick::analysis::SimulateBattery(source);
        benchmark::DoNotOptimize(p.LowPct.data());
    }
}
BENCHMARK(BM_BatteryBaseRates)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
