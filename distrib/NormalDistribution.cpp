/*
 * Evaluates and samples a normal law. SetParameters caches the deviation, the log constant and the
 * sampler's bound, which the other methods read. Cdf first classifies its point through the same
 * score rules that the vector code uses, then gets the probability from the incomplete gamma
 * function with shape 1/2.
 */
#include "distrib/NormalDistribution.h"

#include <cmath>

#include "distrib/Constants.h"
#include "distrib/FloatChecks.h"
#include "distrib/NumericHelpers.h"
#include "distrib/UniformRandom.h"

namespace tarnwick::distrib {

using detail::kIntegerLimit;

namespace {

// Bound of the generator's attempts: it accepts about 73% of them whatever the parameters,
// so a million rejections in a row mean a broken uniform source, not bad luck.
constexpr int kMaxAttempts = 1000000;

} // namespace

NormalCdfRegion NormalCdfScoreRegion(Extended z)
{
    const Extended halfSquare = z * z * 0.5L; // the incomplete gamma function's argument
    // With the limit at 2147483647, z = 65535 still passes and z = 65536 does not.
    if (halfSquare > kIntegerLimit) return NormalCdfRegion::OutOfRange;
    // Holds for |z| below about 3.16e-6.
    if (NearlyEqual(0, halfSquare)) return NormalCdfRegion::Half;
    return NormalCdfRegion::Regular;
}

NormalCdfRegion StandardNormalCdfRegion(Extended z)
{
    // Written as a negation so that a NaN also counts as outside.
    if (!(-kIntegerLimit <= z && z <= kIntegerLimit)) return NormalCdfRegion::OutsideSupport;
    return NormalCdfScoreRegion(z);
}

tNormal_distribution::tNormal_distribution(Extended mean, Extended variance)
{
    ParameterCount = 2;
    Parameters[0] = {mean, -kIntegerLimit, kIntegerLimit};
    Parameters[1] = {variance, 0, kIntegerLimit};
    tNormal_distribution::SetParameters(mean, variance, 0);
}

bool tNormal_distribution::SetParameters(Extended p1, Extended p2, Extended p3)
{
    const bool ok = tContinuous_distribution::SetParameters(p1, p2, p3);
    MeanValue = p1;
    VarianceValue = p2;
    Sigma = detail::Sqrt(p2);
    LogNormConst = -(detail::Ln(detail::kTwoPi) + detail::Ln(p2)) / 2;
    // Largest value of |x| * exp(-x^2 / 4), reached at x = sqrt 2; about 0.858.
    RatioBound = detail::Sqrt(2 / detail::Exp(1));
    // Independent of the parameters; kept so that Cdf need not recompute it.
    logGammaHalf_ = LogGamma(0.5L);
    standard_ = MeanValue == 0 && Sigma == 1;
    return ok;
}

Extended tNormal_distribution::Density(Extended x) const
{
    if (!InSupport(x)) return 0;
    const Extended d = x - MeanValue;
    return detail::Exp(LogNormConst - d * d / (VarianceValue * 2));
}

NormalCdfRegion tNormal_distribution::CdfRegion(Extended x) const
{
    // The support is tested on x, the range on the score: with variance 0.01, x = 10000 is inside
    // the support but scores 100000, which is OutOfRange.
    if (!InSupport(x)) return NormalCdfRegion::OutsideSupport;
    return NormalCdfScoreRegion(standard_ ? x : (x - MeanValue) / Sigma);
}

Extended tNormal_distribution::Cdf(Extended x) const
{
    const Extended z = standard_ ? x : (x - MeanValue) / Sigma; // (x - 0) / 1 is x
    switch (CdfRegion(x)) {
    case NormalCdfRegion::OutsideSupport: return tDistribution::Cdf(x);
    case NormalCdfRegion::OutOfRange: RaiseArgumentErrorIf(true, kArgumentTooLarge); break;
    case NormalCdfRegion::Half: return 0.5L; // what the series' first test gives
    case NormalCdfRegion::Regular: break;
    }
    // p is the probability of a score within +-|z|; half of it goes on the side of z. For z = 1, p
    // is about 0.6827 and the result 0.8413; for z = -1 it is 0.1587.
    const Extended p = detail::IncompleteGammaP(z * z * 0.5L, 0.5L, logGammaHalf_);
    if (z >= 0) return p * 0.5L + 0.5L;
    return 0.5L - p * 0.5L;
}

bool tNormal_distribution::CdfDefinedAt(Extended x) const
{
    // True outside the support as well, since Cdf returns a value there.
    return CdfRegion(x) != NormalCdfRegion::OutOfRange;
}

Extended tNormal_distribution::Mean() const { return MeanValue; }

Extended tNormal_distribution::Variance() const { return VarianceValue; }

Extended tNormal_distribution::RandomValue()
{
    Extended x;
    for (int attempts = 1;; ++attempts) {
        if (attempts > kMaxAttempts) RaiseNoConvergence("the normal variate generator", kMaxAttempts, "attempts");
        const Extended u = UniformRandom();
        const Extended v = UniformRandom();
        x = (v * 2 - 1) * RatioBound / u;
        const Extended q = x * x;
        // The exact rule is q <= -4 ln u. This bound lies below it and the next one above, so only
        // values between them need a logarithm: for u = 0.5 the bounds are 2.5 and 3 around
        // 2.7726.
        if (q <= u * u * 2 + (6 - u * 8)) break;
        if (q >= 2 / u - u * 2) continue;
        // The exact test below, settled first by a double logarithm where it leaves no doubt.
        const double lu = std::log(static_cast<double>(u));
        const int settled = detail::SettledSign(q, static_cast<Extended>(lu) * (-4), 1e-12L * (1 + q + 4 * std::fabs(lu)));
        if (settled > 0) continue;
        if (settled == 0 && q > detail::Ln(u) * (-4)) continue;
        break;
    }
    return Sigma * x + MeanValue;
}

} // namespace tarnwick::distrib
