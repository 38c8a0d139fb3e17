// One Bayesian standardised difference test (100000 draws, both sorts) on the published
// two-task example, on the calling thread; compare with BM_BayesianAbnormality/threads:1.
#include <benchmark/benchmark.h>

#include "analysis/BayesianDifference.h"
#include "distrib/UniformRandom.h"

namespace {

void BM_BayesianDissociation(benchmark::State& state)
{
    const tarnwick::DissociationInputs in{0.16462360325, 0.077769503578599, 0.17944256971429, 0.10120695700743,
                                          0.58406432272979, 28, 0.028149213, 0.10012712};
    tarnwick::analysis::DifferenceBuffers buffers;
    for (auto _ : state) {
        distrib::UniformStream stream;
        distrib::ScopedUniformStream scope(stream);
        const tarnwick::analysis::BayesianDifference b = tarnwick::analysis::BayesianStandardisedDifference(in, buffers);
        benchmark::DoNotOptimize(b.P);
    }
}
BENCHMARK(BM_BayesianDissociation)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
