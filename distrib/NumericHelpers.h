#pragma once
// Numeric helpers of the distributions library: tolerance test, argument checks,
// powers, log-gamma and the regularized incomplete gamma function.
#include <cstdint>
#include <string>

#include "common/Extended.h"

namespace tarnwick::distrib {

// |a - b| < 5e-12.
bool NearlyEqual(Extended a, Extended b);

// x in the pattern "0.############" with the user's decimal separator.
std::string FormatBound(Extended x);

// Raises EArgumentError(messageNo) when condition holds; true otherwise.
bool RaiseArgumentErrorIf(bool condition, int messageNo);

// Raises EArgumentError(messageNo, text + bound) when the comparison chosen by messageNo fails.
bool CheckBound(int messageNo, Extended value, Extended bound);

// x^n by binary powering; 1 / x^|n| for n < 0.
Extended PowerByInteger(Extended x, std::int32_t n);

// base^exponent; whole exponents by PowerByInteger, others by exp(e ln b).
Extended PowerOf(Extended base, Extended exponent);

// ln Gamma(x), x > 0, by a six-term Lanczos-type series.
Extended LogGamma(Extended x);

// Regularized lower incomplete gamma P(a, x) by its power series; EMathError(kNoConvergence)
// when it has not met the tolerance within 1000000 terms.
Extended GammaSeries(Extended x, Extended a);

// Regularized upper incomplete gamma Q(a, x) by the renormalised continued fraction;
// EMathError(kNoConvergence) when it has not met the tolerance within 1000000 steps.
Extended GammaContinuedFraction(Extended x, Extended a);

// Regularized lower incomplete gamma P(a, x): series below a + 1, continued fraction above.
Extended IncompleteGammaP(Extended x, Extended a);

namespace detail {

// The same functions with ln Gamma(a) supplied by the caller; `steps` receives the
// number of terms added after the first, or of continued-fraction steps.
Extended GammaSeries(Extended x, Extended a, Extended logGammaA, int* steps = nullptr);
Extended GammaContinuedFraction(Extended x, Extended a, Extended logGammaA,
                                   int* steps = nullptr);
Extended IncompleteGammaP(Extended x, Extended a, Extended logGammaA);

} // namespace detail

} // namespace tarnwick::distrib
