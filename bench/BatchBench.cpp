// A battery of 64 cases through the streaming batch on every core: rows per second.
#include <sstream>
#include <string>
#include <thread>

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

// 200 rows of one test norm (n = 28, as many batteries give each test's controls), a patient's
// score each, 3 SD below to 3 SD above: the rows share their variates.
std::string Battery200SharedN()
{
    std::string text = "id,mean,sd,n,score\n";
    for (int i = 0; i < 200; ++i) {
        const double score = 100 + 15 * (-3 + 6 * i / 199.0);
        text += std::to_string(i + 1) + ",100,15,28," + tarnwick::FormatFixed(score, 2, '.') + "\n";
    }
    return text;
}

void BM_Batch200SharedN(benchmark::State& state) { RunBattery(state, Battery200SharedN(), 200); }
BENCHMARK(BM_Batch200SharedN)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 rows of sixteen tests normed on one sample (n = 28), each test its own mean and SD: the
// rows share their variates, and a test's rows their drawn populations.
std::string Battery200SharedNSixteenNorms()
{
    std::string text = "id,mean,sd,n,score\n";
    for (int i = 0; i < 200; ++i) {
        const double mean = 10 + 5 * (i % 16), sd = 2 + 0.5 * (i % 16 % 5);
        const double score = mean + sd * (-3 + 6 * i / 199.0);
        text += std::to_string(i + 1) + "," + tarnwick::FormatFixed(mean, 1, '.') + "," + tarnwick::FormatFixed(sd, 1, '.') +
                ",28," + tarnwick::FormatFixed(score, 2, '.') + "\n";
    }
    return text;
}

void BM_Batch200SharedNSixteenNorms(benchmark::State& state) { RunBattery(state, Battery200SharedNSixteenNorms(), 200); }
BENCHMARK(BM_Batch200SharedNSixteenNorms)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 rows that share n and nothing else: every row its own mean and SD.
std::string Battery200SharedNOwnNorms()
{
    std::string text = "id,mean,sd,n,score\n";
    for (int i = 0; i < 200; ++i) {
        const double mean = 50 + 0.25 * i, sd = 5 + 0.05 * i;
        const double score = mean + sd * (-3 + 6 * i / 199.0);
        text += std::to_string(i + 1) + "," + tarnwick::FormatFixed(mean, 2, '.') + "," + tarnwick::FormatFixed(sd, 2, '.') +
                ",28," + tarnwick::FormatFixed(score, 2, '.') + "\n";
    }
    return text;
}

void BM_Batch200SharedNOwnNorms(benchmark::State& state) { RunBattery(state, Battery200SharedNOwnNorms(), 200); }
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
