#pragma once
// Gamma distribution with shape alpha and rate lambda, and the chi-square
// distribution with nu degrees of freedom (shape nu / 2, rate 1 / 2).
#include "distrib/Distribution.h"

namespace tarnwick::distrib {

class tGamma_distribution : public tContinuous_distribution {
public:
    // Raises EArgumentError unless 0 < shape, rate < 2147483647.
    tGamma_distribution(Extended shape, Extended rate);

    bool SetParameters(Extended p1, Extended p2, Extended p3) override;
    // 0 < x <= 2147483647 for shape < 1, else 0 <= x <= 2147483647.
    bool InSupport(Extended x) const override;
    Extended Density(Extended x) const override;
    // Incomplete gamma function; Wilson-Hilferty normal approximation for shapes above 500.
    Extended Cdf(Extended x) const override;
    Extended Mean() const override;
    Extended Variance() const override;
    // Exponential for shape 1, ratio of uniforms above 1, Ahrens-Dieter GS below 1.
    Extended RandomValue() override;

    Extended Shape = 0;
    Extended Rate = 0;
    Extended LogNormConst = 0;
    Extended GenConstA = 0;
    Extended GenConstB = 0;

protected:
    struct DeferParameters {};
    // Sets the descriptors only; the derived constructor calls its own SetParameters.
    tGamma_distribution(Extended shape, Extended rate, DeferParameters);

private:
    Extended logGammaShape_ = 0;
};

class tChi_square_distribution final : public tGamma_distribution {
public:
    // Shape nu / 2, rate 0.5; a nu of 0 or less fails the shape check (1301).
    explicit tChi_square_distribution(Extended degreesOfFreedom);

    // Takes shape and rate like the gamma version; DegreesOfFreedom = 2 * shape.
    bool SetParameters(Extended p1, Extended p2, Extended p3) override;

    Extended DegreesOfFreedom = 0;
};

} // namespace tarnwick::distrib
