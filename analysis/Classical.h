#pragma once
// The classical counterpart of the Bayesian estimate: the single-case t-test and the
// interval on the abnormality from the non-central t distribution.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarnwick::analysis {

// A classical figure that could not be computed; what() says why.
class ClassicalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TTestResult {
    double T = 0;          // (x - m) / (s sqrt((n + 1) / n))
    std::int64_t Df = 0;   // n - 1
    double OneTailedP = 0; // the tail beyond t on the score's side
    double TwoTailedP = 0;
};

// Single-case t-test of x against a control sample of n with mean m and SD s, Student t on n - 1 df.
TTestResult SingleCaseTTest(std::int32_t n, double m, double s, double x);

enum class NoncentralMethod { Series, Quadrature, Asymptotic };

// Largest |tObs| whose limits are sought by the series first.
inline constexpr double kSeriesLimit = 1000;

// Smallest |tObs| / sqrt(2 df) whose limits come from the asymptotic form: there its error,
// of order (|tObs| / sqrt(2 df))^-4 relative, is at the rounding level of a double.
inline constexpr double kAsymptoticKappa = 1000;

struct NoncentralInterval {
    double DeltaLower = 0, DeltaUpper = 0;   // non-centrality limits
    double EffectLower = 0, EffectUpper = 0; // delta / sqrt(n)
    double PctLower = 0, PctUpper = 0;       // 100 Phi(delta / sqrt(n))
    NoncentralMethod Method = NoncentralMethod::Series; // Quadrature when either limit needed it,
                                                        // Asymptotic far out
};

// P(T <= t) for T non-central t on df degrees of freedom with non-centrality delta, by Boost's series.
double NoncentralTCdf(double df, double delta, double t);

// The same probability as E[Phi(t sqrt(W / df) - delta)] over W chi-square on df, by adaptive
// Gauss-Kronrod quadrature over W; holds for any df, delta and t.
double NoncentralTCdfByQuadrature(double df, double delta, double t);

// The non-centrality delta with P(T(delta) <= tObs) = probability: for the series and the
// quadrature by TOMS 748 on a bracket from the chi-square's Wilson-Hilferty quantiles; for
// Asymptotic by delta = tObs y - ((df - 1) / y - df y) / (2 tObs), y = sqrt(chi-square
// quantile / df), the expansion of P in powers of 1 / tObs to the second term, for large
// |tObs| / sqrt(2 df). ClassicalError when no root is found or delta is not finite.
double NoncentralityAt(double df, double tObs, double probability, NoncentralMethod method);

// 95% interval on the abnormality for an observed effect size zcc = (x - m) / s and sample size n:
// delta where tObs = zcc sqrt(n) is the 97.5% and the 2.5% point. The series for |tObs| up to
// kSeriesLimit, the quadrature beyond (where the series slows and then throws), each falling
// back on the other, and the asymptotic form from |tObs| = kAsymptoticKappa sqrt(2 df) on.
// ClassicalError when neither finds a limit, or a limit is not finite (|tObs| near the
// largest double).
NoncentralInterval NoncentralTInterval(std::int32_t n, double zcc);

} // namespace tarnwick::analysis
