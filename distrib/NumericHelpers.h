#pragma once
// Numeric helpers of the distributions library: tolerance test, argument checks,
// powers, log-gamma and the regularized incomplete gamma function.
#include <cstdint>
#include <string>

namespace tarnwick::distrib {

// |a - b| < 5e-12.
bool NearlyEqual(long double a, long double b);

// x in the pattern "0.############" with the user's decimal separator.
std::string FormatBound(long double x);

// Raises EArgumentError(messageNo) when condition holds; true otherwise.
bool RaiseArgumentErrorIf(bool condition, int messageNo);

// Raises EArgumentError(messageNo, text + bound) when the comparison chosen by messageNo fails.
bool CheckBound(int messageNo, long double value, long double bound);

// x^n by binary powering; 1 / x^|n| for n < 0.
long double PowerByInteger(long double x, std::int32_t n);

// base^exponent; whole exponents by PowerByInteger, others by exp(e ln b).
long double PowerOf(long double base, long double exponent);

// ln Gamma(x), x > 0, by a six-term Lanczos-type series.
long double LogGamma(long double x);

// Regularized lower incomplete gamma P(a, x) by its power series; EMathError(kNoConvergence)
// when it has not met the tolerance within 1000000 terms.
long double GammaSeries(long double x, long double a);

// Regularized upper incomplete gamma Q(a, x) by the renormalised continued fraction;
// EMathError(kNoConvergence) when it has not met the tolerance within 1000000 steps.
long double GammaContinuedFraction(long double x, long double a);

// Regularized lower incomplete gamma P(a, x): series below a + 1, continued fraction above.
long double IncompleteGammaP(long double x, long double a);

namespace detail {

// The same functions with ln Gamma(a) supplied by the caller; `steps` receives the
// number of terms added after the first, or of continued-fraction steps.
long double GammaSeries(long double x, long double a, long double logGammaA, int* steps = nullptr);
long double GammaContinuedFraction(long double x, long double a, long double logGammaA,
                                   int* steps = nullptr);
long double IncompleteGammaP(long double x, long double a, long double logGammaA);

} // namespace detail

} // namespace tarnwick::distrib
