/*
 * Refers a patient's difference between two tasks to Student t on n - 1 df, on the raw scale or on
 * z scores. Both tests check the inputs, form the difference in Extended and pass it to the
 * header's formula template. A statistic that is not finite raises ClassicalError before a p value
 * is computed.
 */
#include "analysis/DifferenceTests.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

#include "analysis/Classical.h"
#include "common/Extended.h"

namespace tarnwick::analysis {

namespace {

// P(T > |t|) for T Student t on df.
double UpperTail(std::int64_t df, double t)
{
    // By symmetry the lower tail at -|t| is the upper tail at |t|; 1 - cdf would lose small
    // probabilities to rounding.
    return boost::math::cdf(boost::math::students_t_distribution<double>(static_cast<double>(df)), -std::fabs(t));
}

} // namespace

UnstandardisedDifference UnstandardisedDifferenceTest(const DissociationInputs& in)
{
    // The negated comparisons also reject NaN, which x <= 0 would let through.
    if (in.N < 3 || !(in.SDA > 0) || !(in.SDB > 0) || !(in.R > -1 && in.R < 1))
        throw ClassicalError("the difference test needs n of at least 3, positive SDs and -1 < r < 1");
    const Extended difference = (static_cast<Extended>(in.ScoreA) - in.MeanA) -
                                   (static_cast<Extended>(in.ScoreB) - in.MeanB);
    UnstandardisedDifference u;
    u.Df = static_cast<std::int64_t>(in.N) - 1;
    u.T = static_cast<double>(UnstandardisedDifferenceT<Extended>(in.N, in.SDA, in.SDB, in.R, difference));
    if (!std::isfinite(u.T)) throw ClassicalError("the unstandardised difference t is not finite");
    u.TwoTailedP = std::min(1.0, 2 * UpperTail(u.Df, u.T));
    return u;
}

RevisedStandardisedDifference RevisedStandardisedDifferenceTest(const DissociationInputs& in)
{
    if (in.N < 3 || !(in.SDA > 0) || !(in.SDB > 0) || !(in.R > -1 && in.R < 1))
        throw ClassicalError("the difference test needs n of at least 3, positive SDs and -1 < r < 1");
    // Extended range: d^2 n (n - 1)^2 stays finite for every double score and 32-bit n.
    const Extended za = (static_cast<Extended>(in.ScoreA) - in.MeanA) / in.SDA;
    const Extended zb = (static_cast<Extended>(in.ScoreB) - in.MeanB) / in.SDB;
    const Extended d = za - zb;
    RevisedStandardisedDifference t;
    t.Df = static_cast<std::int64_t>(in.N) - 1;
    // With n = 3, r = 0 and d = 2: a = 1, b = 29, c = -24, so psi^2 = 48 / (29 + sqrt(937)), about
    // 0.805, and Psi is about 0.897.
    t.Psi = static_cast<double>(RevisedStandardisedPsi<Extended>(in.N, in.R, d));
    if (!std::isfinite(t.Psi)) throw ClassicalError("the revised standardised difference is not finite");
    t.OneTailedP = UpperTail(t.Df, t.Psi);
    t.TwoTailedP = std::min(1.0, 2 * t.OneTailedP);
    t.PctMoreExtreme = 100 * t.OneTailedP;
    return t;
}

} // namespace tarnwick::analysis
