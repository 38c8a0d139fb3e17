#pragma once
// Normal distribution with mean mu and variance sigma^2 (the second parameter is the variance).
#include "distrib/Distribution.h"

namespace distrib {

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

} // namespace distrib
