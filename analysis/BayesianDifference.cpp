/*
 * Runs the Bayesian test of a standardised difference between two tasks by handing the sampling to
 * CovariateDraws. The entry points taking DissociationInputs first recast them as a covariate
 * problem with no covariates and the standard prior, and DifferenceTestOf turns the mean
 * probability and two order statistics into the reported figures.
 */
#include "analysis/BayesianDifference.h"

#include "analysis/CovariateAbnormality.h"
#include "common/OutputRecords.h"
#include "distrib/VectorNormalCdf.h"

namespace tarnwick::analysis {

// The standard normal probabilities in double precision, by the vector path the estimator
// uses; a score beyond the Cdf's range raises the library's own error for it.
void NormalProbabilities(std::span<const double> z, std::span<double> p)
{
    // A stop short of the end marks the first score that could not be converted, which is the one
    // the error is raised for.
    const std::size_t stop = distrib::StandardNormalCdfDouble(z, p);
    if (stop < z.size()) estimation::driver::RaiseProbabilityError(z[stop]);
}

Extended BayesianDifferenceDraws(const DissociationInputs& in, std::span<double> zDraws, std::span<double> pDraws,
                                    const estimation::DriverOptions& options)
{
    return CovariateDraws(WithoutCovariates(in, Prior::Standard), zDraws, pDraws, options);
}

BayesianDifference BayesianStandardisedDifference(const DissociationInputs& in, DifferenceBuffers& buffers,
                                                  const estimation::DriverOptions& options)
{
    return DifferenceTestOf(WithoutCovariates(in, Prior::Standard), buffers, options);
}

BayesianDifference DifferenceTestOf(const CovariateInputs& in, DifferenceBuffers& buffers,
                                    const estimation::DriverOptions& options)
{
    using namespace estimation;
    constexpr std::int32_t positions[] = {kTwoSidedLowerPosition, kTwoSidedUpperPosition};
    double z[2], p[2];
    // The same positions serve both arrays because Phi rises with z, so sorting either gives the
    // same order.
    const DrawLimits limits{positions, z, positions, p};
    BayesianDifference b;
    b.P = CovariateDraws(in, buffers.Z, buffers.P, options, &limits);
    const Extended oneTailed = OneTailedFromBelow(b.P);
    b.OneTailedP = static_cast<double>(oneTailed);
    // Doubled before narrowing, so the rounding to double happens once. A P of 0.97 gives 0.03
    // one-tailed and 0.06 two-tailed.
    b.TwoTailedP = static_cast<double>(2 * oneTailed);
    b.ZdccLower = z[0];
    b.ZdccUpper = z[1];
    b.PctBelow = static_cast<double>(100 * b.P);
    b.PctBelowLower = p[0] * 100;
    b.PctBelowUpper = p[1] * 100;
    return b;
}

} // namespace tarnwick::analysis
