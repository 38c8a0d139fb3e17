#include "analysis/DifferenceTests.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

#include "analysis/Classical.h"
#include "distrib/Extended.h"

namespace tarnwick::analysis {

namespace {

// P(T > |t|) for T Student t on df.
double UpperTail(std::int64_t df, double t)
{
    return boost::math::cdf(boost::math::students_t_distribution<double>(static_cast<double>(df)), -std::fabs(t));
}

} // namespace

Extended UnstandardisedDifferenceT(Extended n, Extended sa, Extended sb, Extended r,
                                      Extended difference)
{
    // s_a^2 + s_b^2 - 2 r s_a s_b as (s_a - s_b)^2 + 2 (1 - r) s_a s_b: two terms >= 0, no cancellation.
    const Extended variance = (sa - sb) * (sa - sb) + 2 * (1 - r) * sa * sb;
    return difference / xmath::sqrt(variance * (n + 1) / n);
}

Extended RevisedStandardisedPsi(Extended n, Extended r, Extended d)
{
    const Extended a = (1 + r) * (1 + r) * (1 - r); // (1 + r)(1 - r^2), exact factors near r = +-1
    const Extended b = (1 - r) * (4 * (n - 1) * (n - 1) + 4 * (1 + r) * (n - 1) + (1 + r) * (5 + r));
    const Extended c = -2 * d * d * n * (n - 1) * (n - 1) / (n + 1);
    // Positive root in psi^2 of a y^2 + b y + c: -2c / (b + sqrt(b^2 - 4ac)), free of the
    // cancellation of (-b + sqrt(b^2 - 4ac)) / 2a when c is small (b > 0, -4ac >= 0).
    if (d == 0) return 0;
    const Extended psiSquared = -2 * c / (b + xmath::sqrt(b * b - 4 * a * c));
    return xmath::copysign(xmath::sqrt(psiSquared), d);
}

UnstandardisedDifference UnstandardisedDifferenceTest(const DissociationInputs& in)
{
    if (in.N < 3 || !(in.SDA > 0) || !(in.SDB > 0) || !(in.R > -1 && in.R < 1))
        throw ClassicalError("the difference test needs n of at least 3, positive SDs and -1 < r < 1");
    const Extended difference = (static_cast<Extended>(in.ScoreA) - in.MeanA) -
                                   (static_cast<Extended>(in.ScoreB) - in.MeanB);
    UnstandardisedDifference u;
    u.Df = static_cast<std::int64_t>(in.N) - 1;
    u.T = static_cast<double>(UnstandardisedDifferenceT(in.N, in.SDA, in.SDB, in.R, difference));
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
    t.Psi = static_cast<double>(RevisedStandardisedPsi(in.N, in.R, d));
    if (!std::isfinite(t.Psi)) throw ClassicalError("the revised standardised difference is not finite");
    t.OneTailedP = UpperTail(t.Df, t.Psi);
    t.TwoTailedP = std::min(1.0, 2 * t.OneTailedP);
    t.PctMoreExtreme = 100 * t.OneTailedP;
    return t;
}

} // namespace tarnwick::analysis
