#include "analysis/PowerCovariate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "analysis/PowerDifference.h"

namespace tarnwick::analysis {

namespace {

constexpr std::size_t kMaxCovariates = 5;
constexpr std::size_t kMaxTasks = 2;
constexpr std::size_t kMaxVariables = kMaxTasks + kMaxCovariates;

// Matrices of at most kMaxVariables rows, row-major with a stride given beside them: a study
// makes one of each kind, so it allocates nothing.
using Square = std::array<double, kMaxVariables * kMaxVariables>;
using Column = std::array<double, kMaxVariables>;

// Lower Cholesky factor l (size x size, stride size) of the leading `size` x `size` block of a
// symmetric matrix held row-major with `stride` columns, starting at (`first`, `first`);
// invalid_argument when a pivot is not positive.
void CholeskyOf(const double* a, std::size_t stride, std::size_t first, std::size_t size, double* l)
{
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = a[(first + i) * stride + first + j];
            for (std::size_t q = 0; q < j; ++q) sum -= l[i * size + q] * l[j * size + q];
            if (i == j) {
                if (!(sum > 0)) throw std::invalid_argument("the correlation matrix is not positive definite");
                l[i * size + i] = std::sqrt(sum);
            } else {
                l[i * size + j] = sum / l[j * size + j];
            }
        }
}

// Solves L y = b in place (L lower, size x size).
void ForwardSolve(const double* l, std::size_t size, double* b)
{
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t q = 0; q < i; ++q) b[i] -= l[i * size + q] * b[q];
        b[i] /= l[i * size + i];
    }
}

// The tasks' regression on the covariates of a symmetric p x p matrix S (tasks first, then
// covariates), for covariate deviations u: the residual matrix S_yy - S_yx S_xx^-1 S_xy, the
// predictions S_yx S_xx^-1 u and the quadratic form u' S_xx^-1 u.
struct Regression {
    std::array<double, kMaxTasks * kMaxTasks> Residual{}; // k x k
    std::array<double, kMaxTasks> Prediction{};           // k
    double Leverage = 0;
};
void Regress(const double* s, std::size_t k, std::size_t m, const double* u, Regression& g)
{
    const std::size_t p = k + m;
    Square lx;
    if (m) CholeskyOf(s, p, k, m, lx.data());
    Column a; // Lx^-1 u
    std::copy(u, u + m, a.begin());
    if (m) ForwardSolve(lx.data(), m, a.data());
    g.Leverage = 0;
    for (std::size_t j = 0; j < m; ++j) g.Leverage += a[j] * a[j];
    std::array<double, kMaxTasks * kMaxCovariates> gcol; // column t: Lx^-1 S_x,t
    for (std::size_t t = 0; t < k; ++t) {
        double* c = gcol.data() + t * m;
        for (std::size_t j = 0; j < m; ++j) c[j] = s[(k + j) * p + t];
        if (m) ForwardSolve(lx.data(), m, c);
        g.Prediction[t] = 0;
        for (std::size_t j = 0; j < m; ++j) g.Prediction[t] += c[j] * a[j];
    }
    for (std::size_t t = 0; t < k; ++t)
        for (std::size_t v = 0; v < k; ++v) {
            double sum = s[t * p + v];
            for (std::size_t j = 0; j < m; ++j) sum -= gcol[t * m + j] * gcol[v * m + j];
            g.Residual[t * k + v] = sum;
        }
}

// The case in units of each variable's population SD about its mean.
struct Population {
    std::size_t K = 0, M = 0;
    Square R{};                // p x p correlations
    Square Root{};             // its lower Cholesky factor
    Column Expected{};         // the patient's expected task scores
    Column V{};                // the patient's covariate values
    std::array<double, kMaxTasks * kMaxTasks> ConditionalRoot{}; // Cholesky factor of R_yy - R_yx R_xx^-1 R_xy
    double ExpectedZ = 0;      // the expected conditional z (one task) or z_dcc (two)
};

double Standard(const CovariateVariable& x, double value)
{
    if (!(x.SD > 0)) throw std::invalid_argument("every SD must be above 0");
    const double z = static_cast<double>((static_cast<long double>(value) - x.Mean) / x.SD);
    if (!std::isfinite(z)) throw std::invalid_argument("a value lies too far from its mean for the SD");
    return z;
}

Population PopulationOf(const CovariateInputs& in)
{
    Population pop;
    pop.K = in.Tasks.size();
    pop.M = in.Covariates.size();
    if (pop.K < 1 || pop.K > kMaxTasks) throw std::invalid_argument("the test takes one or two tasks");
    if (pop.M > kMaxCovariates) throw std::invalid_argument("the test takes at most five covariates");
    const std::size_t p = pop.K + pop.M;
    if (in.Correlations.size() != p * p) throw std::invalid_argument("the correlation matrix does not fit the variables");
    std::copy(in.Correlations.begin(), in.Correlations.end(), pop.R.begin());
    CholeskyOf(pop.R.data(), p, 0, p, pop.Root.data());
    for (std::size_t t = 0; t < pop.K; ++t) pop.Expected[t] = Standard(in.Tasks[t], in.Tasks[t].Value);
    for (std::size_t j = 0; j < pop.M; ++j) pop.V[j] = Standard(in.Covariates[j], in.Covariates[j].Value);
    Regression g;
    Regress(pop.R.data(), pop.K, pop.M, pop.V.data(), g);
    CholeskyOf(g.Residual.data(), pop.K, 0, pop.K, pop.ConditionalRoot.data());
    if (pop.K == 1) {
        pop.ExpectedZ = (pop.Expected[0] - g.Prediction[0]) / pop.ConditionalRoot[0];
    } else {
        const double sa = std::sqrt(g.Residual[0]), sb = std::sqrt(g.Residual[3]);
        const double rho = g.Residual[1] / (sa * sb);
        pop.ExpectedZ = ((pop.Expected[0] - g.Prediction[0]) / sa - (pop.Expected[1] - g.Prediction[1]) / sb) /
                        std::sqrt(2 * (1 - rho));
    }
    if (!std::isfinite(pop.ExpectedZ)) throw std::invalid_argument("the expected conditional score is not finite");
    return pop;
}

// One study's sample and patient, and its residual figures.
class CovariateStudy {
public:
    CovariateStudy(const Population& pop, std::int32_t n, bool fixedPatient) : pop_(pop), n_(n), fixedPatient_(fixedPatient)
    {
        const std::size_t p = pop.K + pop.M;
        for (std::size_t i = 0; i < p; ++i) chi_.emplace_back(static_cast<double>(n - 1) - static_cast<double>(i));
    }

    struct Figures {
        std::array<double, kMaxTasks> Residual{};         // d, k values
        std::array<double, kMaxTasks * kMaxTasks> E{};    // residual sums of squares and products, k x k
        double Leverage = 0;                              // h
    };

    void Next(FastStream& stream, Figures& f) const
    {
        const std::size_t k = pop_.K, m = pop_.M, p = k + m;
        // Bartlett factor of the Wishart on n - 1 df of the identity, row by row.
        Square b{};
        for (std::size_t i = 0; i < p; ++i) {
            for (std::size_t j = 0; j < i; ++j) b[i * p + j] = stream.Normal();
            b[i * p + i] = std::sqrt(chi_[i](stream));
        }
        // W = (L B)(L B)'.
        Square lb{};
        for (std::size_t i = 0; i < p; ++i)
            for (std::size_t j = 0; j <= i; ++j) {
                double sum = 0;
                for (std::size_t q = j; q <= i; ++q) sum += pop_.Root[i * p + q] * b[q * p + j];
                lb[i * p + j] = sum;
            }
        Square w;
        for (std::size_t i = 0; i < p; ++i)
            for (std::size_t j = 0; j <= i; ++j) {
                double sum = 0;
                for (std::size_t q = 0; q <= j; ++q) sum += lb[i * p + q] * lb[j * p + q];
                w[i * p + j] = w[j * p + i] = sum;
            }
        // The sample's means L g / sqrt(n), then the patient.
        Column g, mean{};
        for (std::size_t i = 0; i < p; ++i) g[i] = stream.Normal();
        const double rootN = std::sqrt(static_cast<double>(n_));
        for (std::size_t i = 0; i < p; ++i) {
            for (std::size_t q = 0; q <= i; ++q) mean[i] += pop_.Root[i * p + q] * g[q];
            mean[i] /= rootN;
        }
        std::array<double, kMaxTasks> e{};
        if (!fixedPatient_)
            for (std::size_t t = 0; t < k; ++t) e[t] = stream.Normal();

        Column u;
        for (std::size_t j = 0; j < m; ++j) u[j] = pop_.V[j] - mean[k + j];
        Regression reg;
        Regress(w.data(), k, m, u.data(), reg);
        f.E = reg.Residual;
        f.Leverage = 1 / static_cast<double>(n_) + reg.Leverage;
        for (std::size_t t = 0; t < k; ++t) {
            double y = pop_.Expected[t];
            for (std::size_t q = 0; q <= t; ++q) y += pop_.ConditionalRoot[t * k + q] * e[q];
            f.Residual[t] = y - mean[t] - reg.Prediction[t];
        }
    }

private:
    const Population& pop_;
    std::int32_t n_;
    bool fixedPatient_;
    std::vector<FastChiSquare> chi_;
};

} // namespace

std::int32_t SmallestCovariateSample(const CovariateInputs& in)
{
    const auto m = static_cast<std::int32_t>(in.Covariates.size());
    if (in.Tasks.size() == 1) return m + 2;
    return m + (in.Prior == tarnwick::Prior::Calibrated ? 4 : 3);
}

PowerFigures CovariatePower(const CovariatePowerInputs& in, const SimulationOptions& options)
{
    return PowerOrFailure([&] {
        const Population pop = PopulationOf(in.Case);
        const PowerQuestion& q = in.Question;
        const bool calibrated = in.Case.Prior == tarnwick::Prior::Calibrated;
        const auto m = static_cast<std::int32_t>(pop.M);
        const auto simulated = [&](std::int32_t n, const SimulationOptions& options) {
            const double nLess1 = n - 1.0;
            const CovariateStudy study(pop, n, q.FixedPatient);
            if (pop.K == 1) {
                const double df = n - m - 1.0;
                const RejectionRegion region = StudentRejectionRegion(df, q.Alpha, q.Alternative);
                return SimulatePower(
                    [&] {
                        return [&](FastStream& stream) {
                            CovariateStudy::Figures f;
                            study.Next(stream, f);
                            return region.Rejects(f.Residual[0] / std::sqrt(f.E[0] * (1 + f.Leverage) / df));
                        };
                    },
                    options);
            }
            // The covariate test's inverse-Wishart: n - m df on E, or n - m - 2 on (n - m - 2) E / (n - m - 1).
            const std::int32_t nu = calibrated ? n - m - 2 : n - m;
            const double factor = calibrated ? (n - m - 2.0) * nLess1 / (n - m - 1.0) : nLess1;
            return SimulatePower(
                [&] {
                    // Per chunk: the posterior keeps a count of its draws.
                    return [&, posterior = DifferencePosterior(nu, factor, calibrated)](FastStream& stream) mutable {
                        CovariateStudy::Figures f;
                        study.Next(stream, f);
                        // In units of the sample's conditional SDs (divisor n - 1).
                        const double sa = std::sqrt(f.E[0] / nLess1), sb = std::sqrt(f.E[3] / nLess1);
                        const double r = f.E[1] / std::sqrt(f.E[0] * f.E[3]);
                        return posterior.Rejects(stream, f.Residual[0] / sa, f.Residual[1] / sb, r, f.Leverage, q.Alpha,
                                                 q.Alternative);
                    };
                },
                options, kDefaultPosteriorSimulations, kPosteriorStudiesPerChunk);
        };
        PowerFigures f = SimulatedPowerAtOrSampleSize(q, PowerLimit(pop.ExpectedZ, q), simulated, options,
                                                      pop.K == 1 ? kDefaultSimulations : kDefaultPosteriorSimulations,
                                                      SmallestCovariateSample(in.Case));
        f.ExpectedZ = pop.ExpectedZ;
        f.ExpectedZCaption = pop.K == 1 ? "patient's expected score in units of the conditional SD (z_ccc)"
                                        : "patient's expected standardised difference allowing for the covariates (z_dccc)";
        return f;
    });
}

} // namespace tarnwick::analysis
