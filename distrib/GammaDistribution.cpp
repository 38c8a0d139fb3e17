/*
 * Evaluates and samples a gamma law, and gets the chi-square law by halving the degrees of freedom
 * into a shape with rate 0.5. SetParameters derives log constants and generator bounds from shape
 * and rate, and Density, Cdf and RandomValue read these stored values, so changing Shape or Rate
 * directly leaves them stale. Cdf relies on the incomplete gamma function; RandomValue draws from
 * the calling thread's uniform stream and may use up several values per result.
 */
#include "distrib/GammaDistribution.h"

#include <cmath>

#include "distrib/Constants.h"
#include "distrib/FloatChecks.h"
#include "distrib/NumericHelpers.h"
#include "distrib/UniformRandom.h"

namespace tarnwick::distrib {

using detail::kIntegerLimit;

namespace {

constexpr Extended kWilsonHilfertyShape = 500;
// 1/3 rounded once to the extended format (the nearest value, as 1.0L / 3.0L on the x87).
constexpr Extended kOneThird = 0xAAAAAAAAAAAAAAABp-65L;
// Bound of the generators' attempts: both accept well over half of them whatever the shape,
// so a million rejections in a row mean a broken uniform source, not bad luck.
constexpr int kMaxAttempts = 1000000;

} // namespace

tGamma_distribution::tGamma_distribution(Extended shape, Extended rate, DeferParameters)
{
    ParameterCount = 2;
    Parameters[0] = {shape, 0, kIntegerLimit};
    Parameters[1] = {rate, 0, kIntegerLimit};
}

tGamma_distribution::tGamma_distribution(Extended shape, Extended rate)
    : tGamma_distribution(shape, rate, DeferParameters{})
{
    tGamma_distribution::SetParameters(shape, rate, 0);
}

bool tGamma_distribution::SetParameters(Extended p1, Extended p2, Extended p3)
{
    const bool ok = tContinuous_distribution::SetParameters(p1, p2, p3);
    Shape = p1;
    Rate = p2;
    logGammaShape_ = LogGamma(Shape);
    // Log of Rate^Shape / Gamma(Shape), kept as a log so large shapes do not overflow; shape 2 and
    // rate 3 give ln 9.
    LogNormConst = detail::Ln(Rate) * Shape - logGammaShape_;
    SupportLower = 0;
    SupportUpper = kIntegerLimit;
    const Extended alpha = Shape;
    if (alpha > 1) {
        // The extremes of x * sqrt(f(x)), with f the density scaled to 1 at its mode and x the
        // distance from it, lie at x = 1 - s and 1 + s. They bound v in RandomValue: alpha = 5
        // gives s = 3 and v between -1.359 and 2.165. alpha > s holds for alpha > 1, so the logs
        // stay finite.
        const Extended s = detail::Sqrt(2 * alpha - 1);
        GenConstA = (1 - s) * detail::Sqrt(detail::Exp(
            (alpha - 1) * (detail::Ln(alpha - s) - detail::Ln(alpha - 1)) + s - 1));
        GenConstB = (s + 1) * detail::Sqrt(detail::Exp(
            (alpha - 1) * (detail::Ln(alpha + s) - detail::Ln(alpha - 1)) - s - 1));
    } else if (alpha < 1) {
        const Extended e = detail::Exp(1);
        GenConstA = (e + alpha) / e;
        GenConstB = 1 / alpha;
    }
    return ok;
}

bool tGamma_distribution::InSupport(Extended x) const
{
    // Below shape 1 the density grows without limit towards 0, so 0 itself is excluded.
    if (Shape < 1) return 0 < x && x <= kIntegerLimit;
    return 0 <= x && x <= kIntegerLimit;
}

Extended tGamma_distribution::Density(Extended x) const
{
    if (InSupport(x) && x > 0)
        return detail::Exp(detail::Ln(x) * (Shape - 1) + LogNormConst - Rate * x);
    // At 0 only the exponential case has a positive finite density; Ln(0) is never reached.
    if (NearlyEqual(Shape, 1) && x == 0) return Rate;
    return 0;
}

Extended tGamma_distribution::Cdf(Extended x) const
{
    if (!InSupport(x)) return x <= 0 ? 0 : 1;
    // The stored log-gamma saves a LogGamma call per point. x * Rate beyond 2147483647 raises 1361
    // even when x lies in the support.
    if (Shape <= kWilsonHilfertyShape) return detail::IncompleteGammaP(x * Rate, Shape, logGammaShape_);
    // The cube root of x over the mean is nearly normal with mean 1 - 1 / (9 Shape) and variance 1
    // / (9 Shape), so half the squared score is 4.5 * Shape * t^2. With shape 900, rate 1 and x =
    // 900, t is 1/8100 and the result about 0.5044.
    const Extended c = PowerOf(Rate * x / Shape, kOneThird);
    const Extended t = c - 1 + 1 / (Shape * 9);
    const Extended p = IncompleteGammaP(t * t * 4.5L * Shape, 0.5L);
    if (t >= 0) return (p + 1) / 2;
    return (1 - p) / 2;
}

Extended tGamma_distribution::Mean() const { return Shape / Rate; }

Extended tGamma_distribution::Variance() const { return Shape / (Rate * Rate); }

Extended tGamma_distribution::RandomValue()
{
    const Extended alpha = Shape;
    Extended y;
    if (alpha == 1) {
        y = -detail::Ln(UniformRandom());
    } else if (alpha > 1) {
        const Extended am1 = alpha - 1;
        for (int attempts = 1;; ++attempts) {
            if (attempts > kMaxAttempts) RaiseNoConvergence("the gamma variate generator", kMaxAttempts, "attempts");
            // u is drawn before v; swapping them changes the sequence a given seed yields.
            const Extended u = UniformRandom();
            const Extended v = UniformRandom() * (GenConstB - GenConstA) + GenConstA;
            const Extended x = v / u;
            const Extended w = x + alpha - 1;
            const Extended x2 = x * x;
            // A quadratic never below 4 ln u, which lets most candidates pass without a logarithm.
            // For alpha = 5, u = 0.5 and v = 0.5: x = 1, w = 5, q = -2.5, and -6 >= -62.5 accepts
            // 5.
            const Extended q = u * u * (-2) + u * 8 - 6;
            bool accept, reject;
            if (x >= 0) {
                accept = -x2 * (x + w) >= w * w * q;
                reject = -u * x2 <= (u * u * 2 - 2) * w;
            } else {
                accept = -x2 >= q * w;
                reject = -u * x2 <= (u * u * 2 - 2) * am1;
            }
            if (accept) {
                y = w;
                break;
            }
            if (reject) continue;
            // x / am1 + 1 equals w / am1, so this keeps the logarithms below off zero and negative
            // arguments.
            if (w <= 0) continue;
            // The exact test below, settled first by double logarithms where they leave no doubt.
            const double lu = std::log(static_cast<double>(u));
            const double lt = std::log(static_cast<double>(x / am1 + 1));
            const int settled = detail::SettledSign(x + 2 * static_cast<Extended>(lu), am1 * lt,
                                                    1e-12L * (1 + xmath::fabs(x) + 2 * std::fabs(lu) + am1 * (1 + std::fabs(lt))));
            if (settled > 0) continue;
            if (settled == 0 && x + 2 * detail::Ln(u) > am1 * detail::Ln(x / am1 + 1)) continue;
            y = w;
            break;
        }
    } else {
        const Extended b = GenConstA;
        for (int attempts = 1;; ++attempts) {
            if (attempts > kMaxAttempts) RaiseNoConvergence("the gamma variate generator", kMaxAttempts, "attempts");
            // p <= 1 proposes from the power part on (0, 1], larger p from the exponential tail
            // above 1. For alpha = 0.5, b is about 1.184; a uniform of 0.5 gives p = 0.592 and y =
            // 0.350, kept when u2 is at most about 0.704.
            const Extended p = b * UniformRandom();
            const Extended u2 = UniformRandom();
            if (p <= 1) {
                y = PowerOf(p, GenConstB);
                if (detail::Ln(u2) <= -y) break;
            } else {
                y = -detail::Ln((b - p) * GenConstB);
                if (u2 <= PowerOf(y, alpha - 1)) break;
            }
        }
    }
    // All branches produce a variate of rate 1.
    return y / Rate;
}

tChi_square_distribution::tChi_square_distribution(Extended degreesOfFreedom)
    : tGamma_distribution(degreesOfFreedom / 2, 0.5L, DeferParameters{})
{
    tChi_square_distribution::SetParameters(degreesOfFreedom / 2, 0.5L, 0);
}

bool tChi_square_distribution::SetParameters(Extended p1, Extended p2, Extended p3)
{
    const bool ok = tGamma_distribution::SetParameters(p1, p2, p3);
    DegreesOfFreedom = p1 * 2;
    return ok;
}

} // namespace tarnwick::distrib
