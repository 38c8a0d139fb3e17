// One Bayesian standardised difference test (100000 draws, the limits selected) on every core, as the
// programs run it; compare with BM_BayesianAbnormality/threads:0 in the same run. case:0 is the
// published two-task example (z_dcc about -1.06); case:1 has n = 20 and z_dcc = -2, near the
// single-task benchmark's standardised score (x = 70 against 100 and 15, about -2), where the
// normal probability takes its slower continued fraction.
#include <benchmark/benchmark.h>

#include "analysis/BayesianDifference.h"
#include "distrib/UniformRandom.h"

namespace {

void BM_BayesianDissociation(benchmark::State& state)
{
    const tarnwick::DissociationInputs published{0.16462360325, 0.077769503578599, 0.17944256971429,
                                                 0.10120695700743, 0.58406432272979, 28, 0.028149213, 0.10012712};
    const tarnwick::DissociationInputs farther{100, 15, 50, 10, 0.5, 20, 70, 50};
    const tarnwick::DissociationInputs& in = state.range(0) == 0 ? published : farther;
    tarnwick::analysis::DifferenceBuffers buffers;
    for (auto _ : state) {
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        const tarnwick::analysis::BayesianDifference b = tarnwick::analysis::BayesianStandardisedDifference(in, buffers);
        benchmark::DoNotOptimize(b.P);
    }
}
BENCHMARK(BM_BayesianDissociation)->Arg(0)->Arg(1)->ArgName("case")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
