#pragma once
// Base classes of the probability distributions: checked parameters, support,
// the thirteen virtual operations and the generic quantile search.
#include <cstdint>

namespace tarnwick::distrib {

struct ParameterDescriptor {
    long double Value = 0;
    long double LowerBound = 0; // exclusive
    long double UpperBound = 0; // exclusive
};

class tDistribution {
public:
    virtual ~tDistribution() = default;

    // Stores p1..p3, checks the first ParameterCount of them, resets the support.
    virtual bool SetParameters(long double p1, long double p2, long double p3);
    // SupportLower <= x <= SupportUpper.
    virtual bool InSupport(long double x) const;
    virtual long double Density(long double x) const;
    // Probability mass at x.
    virtual long double PointProbability(long double x) const;
    // 0 below the support, 1 from SupportUpper on, else IntervalProbability(SupportLower, x).
    virtual long double Cdf(long double x) const;
    // P(a <= X <= b), clamped to [0, 1].
    virtual long double IntervalProbability(long double a, long double b) const;
    virtual long double Quantile(long double p) const = 0;
    virtual bool HasMean() const;
    virtual bool HasVariance() const;
    virtual long double Mean() const = 0;
    virtual long double Variance() const = 0;
    // sqrt(Variance); raises 1363 without a variance.
    virtual long double StdDev() const;
    // Quantile(UniformRandom()).
    virtual long double RandomValue();

    std::uint8_t ParameterCount = 0;
    ParameterDescriptor Parameters[3];
    long double SupportLower = 0;
    long double SupportUpper = 0;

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
    long double Quantile(long double p) const override;
};

} // namespace tarnwick::distrib
