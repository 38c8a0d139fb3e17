// The portable logarithm and exponential against the C library's (x87 instructions on x86-64),
// and the software extended type's operations against the x87's, over 1024 arguments a call.
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/Extended.h"
#include "distrib/ExtendedMath.h"
#include "common/SoftExtended.h"

namespace {

using tarnwick::distrib::FromBits;
using tarnwick::distrib::SoftExtended;
using tarnwick::distrib::ToBits;

// Arguments as the variates and the Cdf's prefactor take them: logarithms of uniforms and of
// values near the shape, exponentials of -700 ... 10.
std::vector<tarnwick::Extended> Arguments(bool forExp)
{
    // The fixed seed gives benchmarks with the same forExp the same 1024 arguments, so their
    // timings can be compared.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> log(0.0, 1.0), exp(-700.0, 10.0);
    std::vector<tarnwick::Extended> values(1024);
    // For logarithms an odd draw leaves the uniform in 0 to 1 and an even one stretches it to 0 to
    // 200; adding 1e-300 keeps a uniform of exactly 0 off the logarithm's pole.
    for (auto& v : values) v = forExp ? tarnwick::Extended(exp(random)) : tarnwick::Extended(log(random) * (random() % 2 ? 1 : 200) + 1e-300);
    return values;
}

void BM_PortableLn(benchmark::State& state)
{
    const auto values = Arguments(false);
    // ToBits runs inside the timed loop, so its cost is part of the figure.
    for (auto _ : state)
        for (const auto& v : values) benchmark::DoNotOptimize(tarnwick::distrib::detail::LogBits(ToBits(v)));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_PortableLn);

void BM_PortableExp(benchmark::State& state)
{
    const auto values = Arguments(true);
    for (auto _ : state)
        for (const auto& v : values) benchmark::DoNotOptimize(tarnwick::distrib::detail::ExpBits(ToBits(v)));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_PortableExp);

#if defined(TARNWICK_X87_EXTENDED)
void BM_LibraryLogl(benchmark::State& state)
{
    const auto values = Arguments(false);
    // The long double argument selects the long double overload of std::log.
    for (auto _ : state)
        for (long double v : values) benchmark::DoNotOptimize(std::log(v));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_LibraryLogl);

void BM_LibraryExpl(benchmark::State& state)
{
    const auto values = Arguments(true);
    for (auto _ : state)
        for (long double v : values) benchmark::DoNotOptimize(std::exp(v));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_LibraryExpl);

// One multiply, divide and add a value, as the generators' ratios take them.
void BM_X87MulDivAdd(benchmark::State& state)
{
    const auto values = Arguments(false);
    long double acc = 1;
    for (auto _ : state) {
        // Each step needs the last acc, so the steps form one dependent chain. The ratio stays
        // below 1, which bounds acc over any number of iterations: at v = 200 it settles near
        // 200.5 / 0.5 = 401.
        for (long double v : values) acc = acc * v / (v + 0.5L) + 1;
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_X87MulDivAdd);
#endif

void BM_SoftMulDivAdd(benchmark::State& state)
{
    std::vector<SoftExtended> values;
    // Converted before the timed loop, so only the software arithmetic is measured.
    for (const auto& v : Arguments(false)) values.push_back(SoftExtended::FromBits(ToBits(v)));
    SoftExtended acc = 1;
    for (auto _ : state) {
        // The same chain as the x87 benchmark, so that the two figures compare.
        for (const SoftExtended& v : values) acc = acc * v / (v + 0.5) + 1;
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_SoftMulDivAdd);

void BM_SoftSqrt(benchmark::State& state)
{
    std::vector<SoftExtended> values;
    for (const auto& v : Arguments(false)) values.push_back(SoftExtended::FromBits(ToBits(v)));
    // Unlike the chained sums, each root stands alone; the arguments are all positive.
    for (auto _ : state)
        for (const SoftExtended& v : values) benchmark::DoNotOptimize(sqrt(v));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_SoftSqrt);

} // namespace
