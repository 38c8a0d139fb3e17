#pragma once
// Gamma distribution with shape alpha and rate lambda, and the chi-square
// distribution with nu degrees of freedom (shape nu / 2, rate 1 / 2).
#include "distrib/Distribution.h"

namespace tarnwick::distrib {

class tGamma_distribution : public tContinuous_distribution {
public:
    // Raises EArgumentError unless 0 < shape, rate < 2147483647.
    tGamma_distribution(long double shape, long double rate);

    bool SetParameters(long double p1, long double p2, long double p3) override;
    // 0 < x <= 2147483647 for shape < 1, else 0 <= x <= 2147483647.
    bool InSupport(long double x) const override;
    long double Density(long double x) const override;
    // Incomplete gamma function; Wilson-Hilferty normal approximation for shapes above 500.
    long double Cdf(long double x) const override;
    long double Mean() const override;
    long double Variance() const override;
    // Exponential for shape 1, ratio of uniforms above 1, Ahrens-Dieter GS below 1.
    long double RandomValue() override;

    long double Shape = 0;
    long double Rate = 0;
    long double LogNormConst = 0;
    long double GenConstA = 0;
    long double GenConstB = 0;

protected:
    struct DeferParameters {};
    // Sets the descriptors only; the derived constructor calls its own SetParameters.
    tGamma_distribution(long double shape, long double rate, DeferParameters);

private:
    long double logGammaShape_ = 0;
};

class tChi_square_distribution final : public tGamma_distribution {
public:
    // Shape nu / 2, rate 0.5; a nu of 0 or less fails the shape check (1301).
    explicit tChi_square_distribution(long double degreesOfFreedom);

    // Takes shape and rate like the gamma version; DegreesOfFreedom = 2 * shape.
    bool SetParameters(long double p1, long double p2, long double p3) override;

    long double DegreesOfFreedom = 0;
};

} // namespace tarnwick::distrib
