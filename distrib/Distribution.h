#pragma once
// Base classes of the probability distributions: checked parameters, support,
// the thirteen virtual operations and the generic quantile search.
#include <cstdint>
#include "common/Extended.h"

namespace tarnwick::distrib {

struct ParameterDescriptor {
    Extended Value = 0;
    Extended LowerBound = 0; // exclusive
    Extended UpperBound = 0; // exclusive
};

class tDistribution {
public:
    virtual ~tDistribution() = default;

    // Stores p1..p3, checks the first ParameterCount of them, resets the support.
    virtual bool SetParameters(Extended p1, Extended p2, Extended p3);
    // SupportLower <= x <= SupportUpper.
    virtual bool InSupport(Extended x) const;
    virtual Extended Density(Extended x) const;
    // Probability mass at x.
    virtual Extended PointProbability(Extended x) const;
    // 0 below the support, 1 from SupportUpper on, else IntervalProbability(SupportLower, x).
    virtual Extended Cdf(Extended x) const;
    // P(a <= X <= b), clamped to [0, 1].
    virtual Extended IntervalProbability(Extended a, Extended b) const;
    virtual Extended Quantile(Extended p) const = 0;
    virtual bool HasMean() const;
    virtual bool HasVariance() const;
    virtual Extended Mean() const = 0;
    virtual Extended Variance() const = 0;
    // sqrt(Variance); raises 1363 without a variance.
    virtual Extended StdDev() const;
    // Quantile(UniformRandom()).
    virtual Extended RandomValue();

    std::uint8_t ParameterCount = 0;
    ParameterDescriptor Parameters[3];
    Extended SupportLower = 0;
    Extended SupportUpper = 0;

protected:
    tDistribution() = default;
    tDistribution(const tDistribution&) = default;
    tDistribution& operator=(const tDistribution&) = default;

    // Checks parameter i (1-based) against its exclusive limits.
    void CheckParameter(int i) const;
};

class tContinuous_distribution : public tDistribution {
public:
    // x with Cdf(x) = p, by bracketing and a safeguarded Newton iteration.
    Extended Quantile(Extended p) const override;
};

} // namespace tarnwick::distrib
