/*
 * Supplies the behaviour a distribution inherits: parameter checks, interval probabilities and a
 * numerical quantile. Cdf and IntervalProbability are defined here through each other, so a
 * concrete class must override at least one of them or the calls never end. Quantile inverts Cdf
 * with the help of Density, Mean and StdDev, and RandomValue draws through Quantile. SetParameters
 * comes first, as it sets the support the others read.
 */
#include "distrib/Distribution.h"

#include <cmath>

#include "distrib/ArgumentError.h"
#include "distrib/Constants.h"
#include "distrib/FloatChecks.h"
#include "distrib/NumericHelpers.h"
#include "distrib/UniformRandom.h"

namespace tarnwick::distrib {

using detail::kIntegerLimit;
using detail::kTolerance;

namespace {

// Bounds of the quantile search. Widening by 8 crosses the whole range of Extended in
// under 5500 widenings; without a bound a bracket that cannot grow (its step lost in the
// rounding of the centre) would be widened for ever. Halving meets the tolerance within
// about 100 steps from the widest bracket; the bound ends Newton steps that cycle where
// the spacing of Extended near the root exceeds the tolerance.
constexpr int kQuantileMaxWidenings = 10000;
constexpr int kQuantileMaxSteps = 10000;

} // namespace

bool tDistribution::SetParameters(Extended p1, Extended p2, Extended p3)
{
    Parameters[0].Value = p1;
    Parameters[1].Value = p2;
    Parameters[2].Value = p3;
    for (int i = 1; i <= ParameterCount; ++i) CheckParameter(i);
    // Overwrites any earlier support, so a narrower one has to be set after this call.
    SupportLower = -kIntegerLimit;
    SupportUpper = kIntegerLimit;
    return true;
}

void tDistribution::CheckParameter(int i) const
{
    const ParameterDescriptor& d = Parameters[i - 1];
    // Gives 1301, 1305 and 1309 for i = 1, 2 and 3.
    CheckBound(1297 + 4 * i, d.Value, d.LowerBound);
    CheckBound(1303, d.Value, d.UpperBound);
}

bool tDistribution::InSupport(Extended x) const { return SupportLower <= x && x <= SupportUpper; }

Extended tDistribution::Density(Extended) const { return 0; }

Extended tDistribution::PointProbability(Extended) const { return 0; }

Extended tDistribution::Cdf(Extended x) const
{
    if (x < SupportLower) return 0;
    if (x >= SupportUpper) return 1;
    return IntervalProbability(SupportLower, x);
}

Extended tDistribution::IntervalProbability(Extended a, Extended b) const
{
    if (a < SupportLower) a = SupportLower;
    if (b > SupportUpper) b = SupportUpper;
    Extended r;
    // Cdf(b) - Cdf(a) drops the mass at a, so it is added back: on whole numbers from 2 to 3, the
    // difference is P(3) and the last term P(2).
    if (b >= kIntegerLimit)
        r = 1 - Cdf(a) + PointProbability(a);
    else if (a <= -kIntegerLimit)
        r = Cdf(b);
    else
        r = Cdf(b) - Cdf(a) + PointProbability(a);
    if (r < 0) r = 0;
    if (r > 1) r = 1;
    return r;
}

bool tDistribution::HasMean() const { return true; }

bool tDistribution::HasVariance() const { return true; }

Extended tDistribution::StdDev() const
{
    RaiseArgumentErrorIf(!HasVariance(), 1363);
    return detail::Sqrt(Variance());
}

Extended tDistribution::RandomValue() { return Quantile(UniformRandom()); }

Extended tContinuous_distribution::Quantile(Extended p) const
{
    CheckBound(1302, p, 0);
    if (NearlyEqual(0, p)) return SupportLower;
    CheckBound(1315, p, 1);
    if (NearlyEqual(1, p)) return SupportUpper;

    Extended lo = SupportLower;
    Extended hi = SupportUpper;
    const Extended centre = HasMean() ? Mean() : (lo + hi) / 2;
    const Extended step = HasVariance() ? 2 * StdDev() : 8;
    if (hi > centre + step) hi = centre + step;
    if (lo < centre - step) lo = centre - step;

    // With centre 0 and step 2, hi goes 2, 16, 128, and lo follows at the previous hi, where Cdf
    // was still below p.
    for (int widenings = 0; Cdf(hi) < p; ++widenings) {
        if (widenings == kQuantileMaxWidenings)
            RaiseNoConvergence("the quantile search's bracket", kQuantileMaxWidenings, "widenings");
        lo = hi;
        hi = centre + 8 * (hi - centre);
        if (hi > SupportUpper) hi = SupportUpper;
    }
    // A bracket of 2 to 16 spans 14, not 4: its lo is already known to lie below the quantile and
    // needs no widening.
    if (NearlyEqual(hi - lo, 2 * step)) {
        for (int widenings = 0; Cdf(lo) > p; ++widenings) {
            if (widenings == kQuantileMaxWidenings)
                RaiseNoConvergence("the quantile search's bracket", kQuantileMaxWidenings, "widenings");
            hi = lo;
            lo = centre + 8 * (lo - centre);
            if (lo < SupportLower) lo = SupportLower;
        }
    }

    Extended x = (lo + hi) / 2;
    Extended xPrev;
    int steps = 0;
    do {
        if (++steps > kQuantileMaxSteps) RaiseNoConvergence("the quantile search", kQuantileMaxSteps, "steps");
        const Extended f = Cdf(x) - p;
        const Extended d = Density(x);
        xPrev = x;
        if (f <= 0) lo = x;
        if (f >= 0) hi = x;
        // Newton's step is taken only when shorter than half the bracket, so x stays inside; a
        // zero density fails the test and bisects instead of dividing by zero.
        if ((hi - lo) * d > xmath::fabs(2 * f))
            x = x - f / d;
        else
            x = (lo + hi) / 2;
    } while (!(xmath::fabs(x - xPrev) < kTolerance));
    return x;
}

} // namespace tarnwick::distrib
