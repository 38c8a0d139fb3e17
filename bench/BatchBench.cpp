// A battery of 64 cases through the streaming batch on every core: rows per second.
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <benchmark/benchmark.h>

#include "cli/Batch.h"
#include "common/NumberFormat.h"

namespace {

// 64 rows of typical test batteries: samples of 10 to 73, scores 3 SD below to 3 SD above.
std::string Battery64()
{
    std::string text = "id,mean,sd,n,score\n";
    for (int i = 0; i < 64; ++i) {
        const double score = 100 + 15 * (-3 + 6 * i / 63.0);
        text += std::to_string(i + 1) + ",100,15," + std::to_string(10 + i) + "," + tarnwick::FormatFixed(score, 2, '.') + "\n";
    }
    return text;
}

// Runs the whole battery each iteration and reports its rows per second.
void RunBattery(benchmark::State& state, const std::string& battery, int rows)
{
    tarnwick::cli::BatchOptions options;
    options.Input = "-";
    for (auto _ : state) {
        std::istringstream in(battery);
        std::ostringstream out, err;
        if (tarnwick::cli::RunBatch(options, in, out, err) != 0) state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(out.str().data());
    }
    state.counters["rows_per_second"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Batch64(benchmark::State& state)
{
    RunBattery(state, Battery64(), 64);
    state.counters["threads"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_Batch64)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 rows with n = 28 (as many batteries give each test's controls), row i the norm
// norm(i) = {mean, SD} and a patient's score 3 SD below to 3 SD above it: the rows share their variates.
template <class Norm>
std::string Battery200SharedN(Norm norm)
{
    std::string text = "id,mean,sd,n,score\n";
    for (int i = 0; i < 200; ++i) {
        const auto [mean, sd] = norm(i);
        const double score = mean + sd * (-3 + 6 * i / 199.0);
        text += std::to_string(i + 1) + "," + tarnwick::FormatFixed(mean, 2, '.') + "," + tarnwick::FormatFixed(sd, 2, '.') +
                ",28," + tarnwick::FormatFixed(score, 2, '.') + "\n";
    }
    return text;
}

// One test's norms: the rows share their drawn populations too.
void BM_Batch200SharedN(benchmark::State& state)
{
    RunBattery(state, Battery200SharedN([](int) { return std::pair(100.0, 15.0); }), 200);
}
BENCHMARK(BM_Batch200SharedN)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sixteen tests normed on one sample, a patient's row of each in turn: more norms than the
// populations kept, so the rows share only their variates.
void BM_Batch200SharedNSixteenNorms(benchmark::State& state)
{
    RunBattery(state, Battery200SharedN([](int i) { return std::pair(10.0 + 5 * (i % 16), 2 + 0.5 * (i % 16 % 5)); }), 200);
}
BENCHMARK(BM_Batch200SharedNSixteenNorms)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every row its own mean and SD.
void BM_Batch200SharedNOwnNorms(benchmark::State& state)
{
    RunBattery(state, Battery200SharedN([](int i) { return std::pair(50 + 0.25 * i, 5 + 0.05 * i); }), 200);
}
BENCHMARK(BM_Batch200SharedNOwnNorms)->Unit(benchmark::kMillisecond)->UseRealTime();

// A wide battery (three rejected rows, so no estimation) of `columns` columns as a JSON array:
// the time grows in proportion to the number of columns. The extra columns are named c4, c5 ...
// or, with `repeated`, all "c" (made unique as c, c_2, c_3 ...).
void BatchJsonColumns(benchmark::State& state, bool repeated)
{
    const auto columns = static_cast<std::size_t>(state.range(0));
    std::string header = "mean,sd,n,score", row = "100,0,20,70";
    for (std::size_t c = 4; c < columns; ++c) {
        header += repeated ? ",c" : ",c" + std::to_string(c);
        row += ",x";
    }
    const std::string battery = header + "\n" + row + "\n" + row + "\n" + row + "\n";
    tarnwick::cli::BatchOptions options;
    options.Input = "-";
    options.Json = true;
    for (auto _ : state) {
        std::istringstream in(battery);
        std::ostringstream out, err;
        if (tarnwick::cli::RunBatch(options, in, out, err) != 1) state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(out.str().data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_BatchJsonColumns(benchmark::State& state) { BatchJsonColumns(state, false); }
BENCHMARK(BM_BatchJsonColumns)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();

void BM_BatchJsonRepeatedColumns(benchmark::State& state) { BatchJsonColumns(state, true); }
BENCHMARK(BM_BatchJsonRepeatedColumns)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
