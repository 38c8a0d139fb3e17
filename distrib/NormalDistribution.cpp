#include "distrib/NormalDistribution.h"

#include <cmath>

#include "distrib/Constants.h"
#include "distrib/FloatChecks.h"
#include "distrib/NumericHelpers.h"
#include "distrib/UniformRandom.h"

namespace distrib {

using detail::kIntegerLimit;

namespace {

// Bound of the generator's attempts: it accepts about 73% of them whatever the parameters,
// so a million rejections in a row mean a broken uniform source, not bad luck.
constexpr int kMaxAttempts = 1000000;

} // namespace

tNormal_distribution::tNormal_distribution(long double mean, long double variance)
{
    ParameterCount = 2;
    Parameters[0] = {mean, -kIntegerLimit, kIntegerLimit};
    Parameters[1] = {variance, 0, kIntegerLimit};
    tNormal_distribution::SetParameters(mean, variance, 0);
}

bool tNormal_distribution::SetParameters(long double p1, long double p2, long double p3)
{
    const bool ok = tContinuous_distribution::SetParameters(p1, p2, p3);
    MeanValue = p1;
    VarianceValue = p2;
    Sigma = detail::Sqrt(p2);
    LogNormConst = -(detail::Ln(detail::kTwoPi) + detail::Ln(p2)) / 2;
    RatioBound = detail::Sqrt(2 / detail::Exp(1));
    logGammaHalf_ = LogGamma(0.5L);
    standard_ = MeanValue == 0 && Sigma == 1;
    return ok;
}

long double tNormal_distribution::Density(long double x) const
{
    if (!InSupport(x)) return 0;
    const long double d = x - MeanValue;
    return detail::Exp(LogNormConst - d * d / (VarianceValue * 2));
}

long double tNormal_distribution::Cdf(long double x) const
{
    const long double z = standard_ ? x : (x - MeanValue) / Sigma; // (x - 0) / 1 is x
    if (!InSupport(x)) return tDistribution::Cdf(x);
    const long double p = detail::IncompleteGammaP(z * z * 0.5L, 0.5L, logGammaHalf_);
    if (z >= 0) return p * 0.5L + 0.5L;
    return 0.5L - p * 0.5L;
}

bool tNormal_distribution::CdfDefinedAt(long double x) const
{
    if (!InSupport(x)) return true;
    const long double z = (x - MeanValue) / Sigma;
    return !(z * z * 0.5L > kIntegerLimit);
}

long double tNormal_distribution::Mean() const { return MeanValue; }

long double tNormal_distribution::Variance() const { return VarianceValue; }

long double tNormal_distribution::RandomValue()
{
    long double x;
    for (int attempts = 1;; ++attempts) {
        if (attempts > kMaxAttempts) RaiseNoConvergence("the normal variate generator", kMaxAttempts, "attempts");
        const long double u = UniformRandom();
        const long double v = UniformRandom();
        x = (v * 2 - 1) * RatioBound / u;
        const long double q = x * x;
        if (q <= u * u * 2 + (6 - u * 8)) break;
        if (q >= 2 / u - u * 2) continue;
        if (q > std::log(u) * (-4)) continue;
        break;
    }
    return Sigma * x + MeanValue;
}

} // namespace distrib
