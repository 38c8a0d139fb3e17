#include "analysis/Classical.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/log1p.hpp>
#include <boost/math/tools/roots.hpp>

namespace tarnwick::analysis {

namespace {

constexpr double kInvSqrt2 = 0.707106781186547524400844362105;

// Wilson-Hilferty approximation to the zq-quantile of sqrt(W / df), W chi-square on df.
double RootChiSquareQuantile(double df, double zq)
{
    const double v = 2 / (9 * df);
    const double cube = std::max(0.0, 1 - v + zq * std::sqrt(v));
    return cube * std::sqrt(cube);
}

// Deepest halving of one piece, and the most pieces one probability may take: about seven
// times what the hardest case within the quadrature's range needs (148), so that an integrand
// the halving cannot settle ends in an error within milliseconds instead of 2^24 pieces.
constexpr int kMaxDepth = 24;
constexpr int kMaxPieces = 1000;

struct QuadratureBudget {
    int Pieces = 0;
    double Error = 0; // sum of the pieces' Kronrod-Gauss differences
};

// Integral of f over [a, b] by 31-point Gauss-Kronrod, halved until the Kronrod-Gauss
// difference is within the absolute tolerance or at the rounding level of the piece's L1
// norm; adds the differences to the budget's error. (Boost 1.74's own halving measures a
// piece's error on [-1, 1] unscaled, so it never settles on short pieces.) ClassicalError
// for a value that is not finite or when the budget's pieces run out.
template <class F>
double AdaptiveIntegral(const F& f, double a, double b, double tolerance, int depth, QuadratureBudget& budget)
{
    if (++budget.Pieces > kMaxPieces) throw ClassicalError("the chi-square quadrature did not converge");
    const double mid = a + (b - a) / 2, half = (b - a) / 2;
    double e = 0, l1 = 0;
    const double v = boost::math::quadrature::gauss_kronrod<double, 31>::integrate(
        [&](double u) { return half * f(mid + half * u); }, -1.0, 1.0, 0, 0.0, &e, &l1);
    if (!std::isfinite(v) || !std::isfinite(e)) throw ClassicalError("the chi-square quadrature met a value that is not finite");
    if (e <= tolerance || e <= 1e-14 * l1 || depth == 0 || !(half > 0)) {
        budget.Error += e;
        return v;
    }
    return AdaptiveIntegral(f, a, mid, tolerance / 2, depth - 1, budget) +
           AdaptiveIntegral(f, mid, b, tolerance / 2, depth - 1, budget);
}

double Phi(double x) { return boost::math::cdf(boost::math::normal_distribution<double>(), x); }

// The interval's effect sizes delta / sqrt(n) and percentages from its two non-centralities.
NoncentralInterval WithEffectSizes(NoncentralInterval r, double rootN)
{
    r.EffectLower = r.DeltaLower / rootN;
    r.EffectUpper = r.DeltaUpper / rootN;
    if (!std::isfinite(r.EffectLower) || !std::isfinite(r.EffectUpper))
        throw ClassicalError("the interval's effect sizes are not finite");
    r.PctLower = 100 * Phi(r.EffectLower);
    r.PctUpper = 100 * Phi(r.EffectUpper);
    return r;
}

} // namespace

TTestResult SingleCaseTTest(std::int32_t n, double m, double s, double x)
{
    if (n < 3 || !(s > 0)) throw ClassicalError("the t-test needs a sample of at least 3 and a positive SD");
    TTestResult r;
    r.Df = static_cast<std::int64_t>(n) - 1;
    r.T = (x - m) / (s * std::sqrt((n + 1.0) / n));
    if (!std::isfinite(r.T)) throw ClassicalError("t is not finite (the score lies too far from the mean for the SD)");
    const boost::math::students_t_distribution<double> dist(static_cast<double>(r.Df));
    r.OneTailedP = boost::math::cdf(dist, -std::fabs(r.T));
    r.TwoTailedP = std::min(1.0, 2 * r.OneTailedP);
    return r;
}

// Boost's default policy: every error throws, and its series stop at 1000000 terms with an
// evaluation_error (a few milliseconds at most), which NoncentralTInterval answers with the
// quadrature. A lower bound would not be safer: at df 1e7 and t 300 the series needs over 10000.
double NoncentralTCdf(double df, double delta, double t)
{
    return boost::math::cdf(boost::math::non_central_t_distribution<double>(df, delta), t);
}

double NoncentralTCdfByQuadrature(double df, double delta, double t)
{
    // Chi-square density on df up to a constant, in logs relative to its mode df - 2.
    const double halfDfLess1 = df / 2 - 1;
    const double mode = df - 2;
    const auto density = [&](double w) -> double {
        if (halfDfLess1 == 0) return std::exp(-w / 2);
        if (w <= 0) return 0;
        return std::exp(halfDfLess1 * boost::math::log1pmx((w - mode) / mode));
    };
    const auto weighted = [&](double w) {
        const double g = density(w);
        return g == 0 ? 0.0 : g * 0.5 * std::erfc(-(t * std::sqrt(w / df) - delta) * kInvSqrt2);
    };

    // Pieces split at the density's quantiles and where the normal factor climbs from 0 to 1.
    std::vector<double> cuts;
    for (const double zq : {-10.0, -6.0, -3.0, 0.0, 3.0, 6.0, 10.0}) {
        const double y = RootChiSquareQuantile(df, zq);
        cuts.push_back(df * y * y);
    }
    const double wLow = cuts.front(), wHigh = cuts.back();
    if (t != 0)
        for (const double c : {-8.0, -3.0, 0.0, 3.0, 8.0}) {
            const double y = (delta + c) / t;
            const double w = df * y * y;
            if (y > 0 && w > wLow && w < wHigh) cuts.push_back(w);
        }
    std::sort(cuts.begin(), cuts.end());

    // The density peaks at 1, so its mass is about 2.5 sqrt(2 df).
    const double scale = 2.5 * std::sqrt(2 * df);
    double mass = 0, below = 0;
    QuadratureBudget budget;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (!(cuts[i + 1] > cuts[i])) continue;
        mass += AdaptiveIntegral(density, cuts[i], cuts[i + 1], 1e-13 * scale, kMaxDepth, budget);
        below += AdaptiveIntegral(weighted, cuts[i], cuts[i + 1], 1e-13 * scale, kMaxDepth, budget);
    }
    if (!(mass > 0) || !(budget.Error <= 1e-9 * mass)) throw ClassicalError("the chi-square quadrature did not converge");
    return std::clamp(below / mass, 0.0, 1.0);
}

namespace {

double NoncentralityByAsymptote(double df, double tObs, double probability)
{
    // For t > 0, P(T <= t) = P(Z + delta <= t R) = E[1 - G((Z + delta) / t)], where R =
    // sqrt(W / df) has distribution function G and density g; expanding G about y = delta / t
    // gives P = 1 - G(y) - g'(y) / (2 t^2) + O(t^-4). Solving P = p to that order:
    // y = y_q - h(y_q) / (2 t^2), with G(y_q) = 1 - p and h = g' / g = (df - 1) / y - df y.
    // For t < 0 the same holds with G(y_q) = p.
    if (!(tObs != 0) || !std::isfinite(tObs)) throw ClassicalError("the asymptotic form needs a finite t other than 0");
    const double q = tObs > 0 ? 1 - probability : probability;
    double chiSquare = 0;
    try {
        chiSquare = boost::math::quantile(boost::math::chi_squared_distribution<double>(df), q);
    } catch (const std::exception& error) {
        throw ClassicalError(std::string("the chi-square quantile failed (") + error.what() + ")");
    }
    const double yq = std::sqrt(chiSquare / df);
    const double h = (df - 1) / yq - df * yq;
    const double delta = tObs * yq - h / (2 * tObs);
    if (!std::isfinite(delta)) throw ClassicalError("the non-centrality is not finite");
    return delta;
}

bool AsymptoticRange(double df, double tObs)
{
    return std::fabs(tObs) >= kAsymptoticKappa * std::sqrt(2 * df);
}

} // namespace

double NoncentralityAt(double df, double tObs, double probability, NoncentralMethod method)
{
    if (method == NoncentralMethod::Asymptotic) return NoncentralityByAsymptote(df, tObs, probability);
    const auto excess = [&](double delta) {
        if (!std::isfinite(delta)) throw ClassicalError("no bracket for the non-centrality");
        const double p = method == NoncentralMethod::Series ? NoncentralTCdf(df, delta, tObs)
                                                            : NoncentralTCdfByQuadrature(df, delta, tObs);
        if (!std::isfinite(p)) throw ClassicalError("the non-central t probability is not finite");
        return p - probability;
    };
    // T <= tObs unless Z + delta exceeds tObs sqrt(W / df): delta lies within tObs times that
    // root's extreme quantiles, widened by the normal's.
    const double yLow = RootChiSquareQuantile(df, -8), yHigh = RootChiSquareQuantile(df, 8);
    double lo = std::min(tObs * yLow, tObs * yHigh) - 8;
    double hi = std::max(tObs * yLow, tObs * yHigh) + 8;
    double step = 8 + std::fabs(tObs);
    double fLo = excess(lo);
    for (int i = 0; fLo < 0 && i < 64; ++i, step *= 2) fLo = excess(lo -= step);
    step = 8 + std::fabs(tObs);
    double fHi = excess(hi);
    for (int i = 0; fHi > 0 && i < 64; ++i, step *= 2) fHi = excess(hi += step);
    if (fLo < 0 || fHi > 0) throw ClassicalError("no bracket for the non-centrality");
    if (fLo == 0) return lo;
    if (fHi == 0) return hi;

    std::uintmax_t iterations = 200;
    const auto root = boost::math::tools::toms748_solve(excess, lo, hi, fLo, fHi,
                                                        boost::math::tools::eps_tolerance<double>(42), iterations);
    if (iterations >= 200) throw ClassicalError("the non-centrality search did not converge");
    const double delta = root.first + (root.second - root.first) / 2;
    if (!std::isfinite(delta)) throw ClassicalError("the non-centrality is not finite");
    return delta;
}

NoncentralInterval NoncentralTInterval(std::int32_t n, double zcc)
{
    if (n < 3) throw ClassicalError("the interval needs a sample of at least 3");
    const double rootN = std::sqrt(static_cast<double>(n));
    const double tObs = zcc * rootN;
    if (!std::isfinite(tObs)) throw ClassicalError("z_cc * sqrt(n) is not finite");
    const double df = static_cast<double>(n) - 1;

    NoncentralInterval r;
    if (AsymptoticRange(df, tObs)) {
        r.Method = NoncentralMethod::Asymptotic;
        r.DeltaLower = NoncentralityByAsymptote(df, tObs, 0.975);
        r.DeltaUpper = NoncentralityByAsymptote(df, tObs, 0.025);
        return WithEffectSizes(r, rootN);
    }
    const NoncentralMethod first = std::fabs(tObs) <= kSeriesLimit ? NoncentralMethod::Series : NoncentralMethod::Quadrature;
    const NoncentralMethod second = first == NoncentralMethod::Series ? NoncentralMethod::Quadrature : NoncentralMethod::Series;
    const auto limit = [&](double probability) {
        try {
            const double delta = NoncentralityAt(df, tObs, probability, first);
            if (first == NoncentralMethod::Quadrature) r.Method = first;
            return delta;
        } catch (const std::exception& firstFailure) {
            try {
                const double delta = NoncentralityAt(df, tObs, probability, second);
                if (second == NoncentralMethod::Quadrature) r.Method = second;
                return delta;
            } catch (const std::exception& secondFailure) {
                throw ClassicalError(std::string("non-central t limit not found (") + firstFailure.what() + "; " +
                                     secondFailure.what() + ")");
            }
        }
    };
    // P(T <= tObs) falls as delta grows: 0.975 gives the lower limit, 0.025 the upper.
    r.DeltaLower = limit(0.975);
    r.DeltaUpper = limit(0.025);
    return WithEffectSizes(r, rootN);
}

} // namespace tarnwick::analysis
