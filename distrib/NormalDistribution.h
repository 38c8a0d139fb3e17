#pragma once
// Normal distribution with mean mu and variance sigma^2 (the second parameter is the variance).
#include "distrib/Distribution.h"

namespace tarnwick::distrib {

// What the normal Cdf does at a point before its incomplete gamma function runs.
enum class NormalCdfRegion {
    Regular,        // 1/2 +- P(1/2, z^2/2) / 2
    Half,           // z^2/2 within the tolerance of 0: the series stops at once, exactly 1/2
    OutsideSupport, // beyond +-2147483647: 0 below, 1 above
    OutOfRange,     // z^2/2 beyond 2147483647: raises EArgumentError 1361
};

// The rules on the standard score z alone: OutOfRange, Half or Regular. The one place that
// decides where the normal Cdf raises 1361 and where it is exactly 1/2.
NormalCdfRegion NormalCdfScoreRegion(long double z);

// The region of the standard normal Cdf (mean 0, variance 1) at z, support included.
NormalCdfRegion StandardNormalCdfRegion(long double z);

class tNormal_distribution final : public tContinuous_distribution {
public:
    // Raises EArgumentError unless the variance is above 0 and both lie within +-2147483647.
    tNormal_distribution(long double mean, long double variance);

    bool SetParameters(long double p1, long double p2, long double p3) override;
    long double Density(long double x) const override;
    // By the incomplete gamma function: 1/2 +- P(1/2, z^2/2) / 2.
    long double Cdf(long double x) const override;
    long double Mean() const override;
    long double Variance() const override;
    // Ratio of uniforms with two quadratic squeezes; two uniforms per attempt.
    long double RandomValue() override;

    // The region of Cdf at x.
    NormalCdfRegion CdfRegion(long double x) const;
    // False where Cdf(x) would raise for an argument beyond the incomplete gamma range.
    bool CdfDefinedAt(long double x) const;

    long double MeanValue = 0;
    long double VarianceValue = 0;
    long double Sigma = 0;
    long double LogNormConst = 0;
    long double RatioBound = 0;

private:
    long double logGammaHalf_ = 0;
    bool standard_ = false;
};

} // namespace tarnwick::distrib
