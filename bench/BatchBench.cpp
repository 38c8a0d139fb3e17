// A battery of 64 cases through the batch computation on every core: rows per second.
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "cli/Batch.h"
#include "common/NumberFormat.h"

namespace {

// 64 rows of typical test batteries: samples of 10 to 73, scores 3 SD below to 3 SD above.
tarnwick::cli::BatchTable Battery64()
{
    std::string text = "id,mean,sd,n,score\n";
    for (int i = 0; i < 64; ++i) {
        const double score = 100 + 15 * (-3 + 6 * i / 63.0);
        text += std::to_string(i + 1) + ",100,15," + std::to_string(10 + i) + "," + tarnwick::FormatFixed(score, 2, '.') + "\n";
    }
    return tarnwick::cli::ReadBatch(text, "battery");
}

void BM_Batch64(benchmark::State& state)
{
    const tarnwick::cli::BatchTable battery = Battery64();
    for (auto _ : state) {
        std::vector<tarnwick::cli::BatchCase> cases = battery.Cases;
        tarnwick::cli::ComputeBatch(cases, 0);
        benchmark::DoNotOptimize(cases.data());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(battery.Cases.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["threads"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_Batch64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
