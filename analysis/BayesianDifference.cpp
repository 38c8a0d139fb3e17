#include "analysis/BayesianDifference.h"

#include "analysis/CovariateAbnormality.h"
#include "common/OutputRecords.h"
#include "distrib/VectorNormalCdf.h"

namespace tarnwick::analysis {

// The standard normal probabilities in double precision, by the vector path the estimator
// uses; a score beyond the Cdf's range raises the library's own error for it.
void NormalProbabilities(std::span<const double> z, std::span<double> p)
{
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
    return DifferenceFromDraws(BayesianDifferenceDraws(in, buffers.Z, buffers.P, options), buffers);
}

BayesianDifference DifferenceFromDraws(Extended P, const DifferenceBuffers& buffers)
{
    using namespace estimation;
    BayesianDifference b;
    b.P = P;
    const Extended oneTailed = OneTailedFromBelow(b.P);
    b.OneTailedP = static_cast<double>(oneTailed);
    b.TwoTailedP = static_cast<double>(2 * oneTailed);
    b.ZdccLower = buffers.Z[kTwoSidedLowerPosition - 1];
    b.ZdccUpper = buffers.Z[kTwoSidedUpperPosition - 1];
    b.PctBelow = static_cast<double>(100 * b.P);
    b.PctBelowLower = LimitAt(buffers.P, kTwoSidedLowerPosition);
    b.PctBelowUpper = LimitAt(buffers.P, kTwoSidedUpperPosition);
    return b;
}

} // namespace tarnwick::analysis
