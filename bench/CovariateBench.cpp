// One test allowing for three covariates (100000 draws, the limits selected) on every core, as the
// programs run it: case:0 one task (deficit), case:1 two tasks with the calibrated prior
// (dissociation, with its rejection step). Compare with BM_BayesianAbnormality/threads:0, one
// single-task computation, in the same run: the target is under twice its time.
#include <benchmark/benchmark.h>

#include "analysis/CovariateAbnormality.h"

namespace {

using namespace tarnwick;

CovariateInputs ThreeCovariates(bool twoTasks)
{
    // Age, years of schooling and a vocabulary score beside one or two tasks; n = 40.
    CovariateInputs in;
    in.N = 40;
    in.Tasks.push_back({"", 100, 15, 70});
    if (twoTasks) in.Tasks.push_back({"", 50, 10, 48});
    in.Covariates = {{"", 65, 8, 78}, {"", 12, 3, 10}, {"", 30, 6, 27}};
    // Tasks first, then the covariates.
    const std::vector<std::vector<double>> two{{1, 0.5, -0.3, 0.4, 0.3},
                                               {0.5, 1, -0.2, 0.3, 0.35},
                                               {-0.3, -0.2, 1, -0.25, 0.1},
                                               {0.4, 0.3, -0.25, 1, 0.45},
                                               {0.3, 0.35, 0.1, 0.45, 1}};
    const std::size_t skip = twoTasks ? 99 : 1, size = twoTasks ? 5 : 4;
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < 5; ++j)
            if (i != skip && j != skip) in.Correlations.push_back(two[i][j]);
    in.Correlations.resize(size * size);
    return in;
}

void BM_CovariateTest(benchmark::State& state)
{
    const CovariateInputs in = ThreeCovariates(state.range(0) == 1);
    analysis::CovariateBuffers buffers;
    for (auto _ : state) {
        const analysis::CovariateFigures f = analysis::ComputeCovariateTest(in, 0, buffers);
        if (!f.Bayes) state.SkipWithError(f.Failure.c_str());
        benchmark::DoNotOptimize(f.Bayes);
    }
}
BENCHMARK(BM_CovariateTest)->Arg(0)->Arg(1)->ArgName("case")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
