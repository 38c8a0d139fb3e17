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
NormalCdfRegion NormalCdfScoreRegion(Extended z);

// The region of the standard normal Cdf (mean 0, variance 1) at z, support included.
NormalCdfRegion StandardNormalCdfRegion(Extended z);

class tNormal_distribution final : public tContinuous_distribution {
public:
    // Raises EArgumentError unless the variance is above 0 and both lie within +-2147483647.
    tNormal_distribution(Extended mean, Extended variance);

    bool SetParameters(Extended p1, Extended p2, Extended p3) override;
    Extended Density(Extended x) const override;
    // By the incomplete gamma function: 1/2 +- P(1/2, z^2/2) / 2.
    Extended Cdf(Extended x) const override;
    Extended Mean() const override;
    Extended Variance() const override;
    // Ratio of uniforms with two quadratic squeezes; two uniforms per attempt.
    Extended RandomValue() override;

    // The region of Cdf at x.
    NormalCdfRegion CdfRegion(Extended x) const;
    // False where Cdf(x) would raise for an argument beyond the incomplete gamma range.
    bool CdfDefinedAt(Extended x) const;

    Extended MeanValue = 0;
    Extended VarianceValue = 0;
    Extended Sigma = 0;
    Extended LogNormConst = 0;
    Extended RatioBound = 0;

private:
    Extended logGammaHalf_ = 0;
    bool standard_ = false;
};

} // namespace tarnwick::distrib
