#include "analysis/CovariateAbnormality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "analysis/CommonScale.h"
#include "estimation/SortDoubles.h"
#include "distrib/ArgumentError.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/UniformRandom.h"

namespace tarnwick::analysis {

namespace {

constexpr std::size_t kMaxRows = 6; // the intercept and at most five covariates

void RaiseIfNotFinite(double value)
{
    if (!std::isfinite(value))
        distrib::RaiseMathError(std::isnan(value) ? distrib::EMathError::kInvalidOp : distrib::EMathError::kOverflow);
}

// The controls' correlations split by tasks (y) and covariates (x), and what the regression of
// the tasks on the covariates makes of them, in units of each variable's control SD:
// Beta = Rxx^-1 Rxy (m x k), Rc = Ryy - Ryx Rxx^-1 Rxy (k x k, the conditional correlations'
// covariance), delta = (x* - xbar) / sd_x and v = Lx^-1 delta / sqrt(n - 1) (Lx the lower
// Cholesky factor of Rxx), so that ||v||^2 = d' C^-1 d with C = (n - 1) S_xx.
struct Standardised {
    std::size_t k = 0, m = 0;
    std::int32_t n = 0;
    std::vector<Extended> beta, rc, lx, delta, v;
};

Standardised Standardise(const CovariateInputs& in)
{
    Standardised s;
    s.k = in.Tasks.size();
    s.m = in.Covariates.size();
    s.n = static_cast<std::int32_t>(in.N);
    const std::size_t k = s.k, m = s.m, size = k + m;
    if (k < 1 || k > 2 || m > kMaxRows - 1 || in.Correlations.size() != size * size || !(in.N >= m + 3.0))
        throw std::invalid_argument("the inputs of the test allowing for covariates are not checked");
    const auto r = [&](std::size_t i, std::size_t j) -> Extended { return in.Correlations[i * size + j]; };

    // Lx Lx' = Rxx.
    s.lx.assign(m * m, 0);
    for (std::size_t j = 0; j < m; ++j) {
        Extended pivot = r(k + j, k + j);
        for (std::size_t q = 0; q < j; ++q) pivot -= s.lx[j * m + q] * s.lx[j * m + q];
        if (!(pivot > 0)) throw std::invalid_argument("the covariates' correlation matrix is not positive definite");
        const Extended diagonal = xmath::sqrt(pivot);
        s.lx[j * m + j] = diagonal;
        for (std::size_t i = j + 1; i < m; ++i) {
            Extended sum = r(k + i, k + j);
            for (std::size_t q = 0; q < j; ++q) sum -= s.lx[i * m + q] * s.lx[j * m + q];
            s.lx[i * m + j] = sum / diagonal;
        }
    }
    // Lx^-1 b by forward substitution, Lx'^-1 b by back substitution.
    const auto forward = [&](std::vector<Extended> b) {
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t q = 0; q < i; ++q) b[i] -= s.lx[i * m + q] * b[q];
            b[i] /= s.lx[i * m + i];
        }
        return b;
    };
    const auto backward = [&](std::vector<Extended> b) {
        for (std::size_t i = m; i-- > 0;) {
            for (std::size_t q = i + 1; q < m; ++q) b[i] -= s.lx[q * m + i] * b[q];
            b[i] /= s.lx[i * m + i];
        }
        return b;
    };

    // Per task: w = Lx^-1 Rxy[:, t], so Beta[:, t] = Lx'^-1 w and Ryx Rxx^-1 Rxy = W'W.
    std::vector<std::vector<Extended>> w(k);
    s.beta.assign(m * k, 0);
    for (std::size_t t = 0; t < k; ++t) {
        std::vector<Extended> column(m);
        for (std::size_t j = 0; j < m; ++j) column[j] = r(k + j, t);
        w[t] = forward(column);
        const std::vector<Extended> b = backward(w[t]);
        for (std::size_t j = 0; j < m; ++j) s.beta[j * k + t] = b[j];
    }
    s.rc.assign(k * k, 0);
    for (std::size_t a = 0; a < k; ++a)
        for (std::size_t b = 0; b < k; ++b) {
            Extended explained = 0;
            for (std::size_t j = 0; j < m; ++j) explained += w[a][j] * w[b][j];
            s.rc[a * k + b] = r(a, b) - explained;
        }
    for (std::size_t t = 0; t < k; ++t)
        if (!(s.rc[t * k + t] > 0))
            throw std::invalid_argument("the covariates account for all of a task's variance in the controls");

    s.delta.assign(m, 0);
    for (std::size_t j = 0; j < m; ++j) {
        const CovariateVariable& x = in.Covariates[j];
        s.delta[j] = (static_cast<Extended>(x.Value) - x.Mean) / x.SD;
    }
    s.v = forward(s.delta);
    for (Extended& value : s.v) value /= xmath::sqrt(static_cast<Extended>(in.N) - 1);
    return s;
}

// The conditional mean mu* = ybar + sd_y Beta' delta and SD s = sd_y sqrt(Rc_tt) of task t, with
// `scale` the task's common scale (2^e).
struct TaskCondition {
    double Mean = 0, SD = 0;
};

TaskCondition Condition(const CovariateInputs& in, const Standardised& s, std::size_t t, int scale)
{
    const CovariateVariable& y = in.Tasks[t];
    const double sd = std::ldexp(y.SD, scale);
    Extended shift = 0;
    for (std::size_t j = 0; j < s.m; ++j) shift += s.beta[j * s.k + t] * s.delta[j];
    TaskCondition c;
    c.Mean = static_cast<double>(std::ldexp(y.Mean, scale) + sd * shift);
    c.SD = static_cast<double>(sd * xmath::sqrt(s.rc[t * s.k + t]));
    return c;
}

// The conditional correlation of the two tasks.
Extended ConditionalCorrelation(const Standardised& s)
{
    return s.rc[1] / xmath::sqrt(s.rc[0] * s.rc[3]);
}

// The one-task posterior draw for the driver: sigma^2 = E / chi-square(n - m - 1), the regression
// B = B* + L_X z sigma, and the value z_ccc = (y* - mu) / sigma with mu = (1, x*)' B. In the
// centred form (1, x*)' L_X z = z_0 / sqrt(n) + sum_j v_j z_j. Computed as the single-task draw
// computes its score, so that without covariates the two are the same to the last bit.
class DeficitSource {
public:
    struct Variates {
        double c;
        std::array<double, kMaxRows> z;
    };
    static constexpr std::size_t kValues = 1;

    DeficitSource(const Standardised& s, TaskCondition task, double score)
        : chi_(s.n - static_cast<std::int32_t>(s.m) - 1), normal_(0, 1), rows_(s.m + 1), n_(s.n), m_(task.Mean),
          x_(score), sumOfSquares_(static_cast<Extended>(task.SD) * task.SD * (s.n - 1))
    {
        for (std::size_t j = 0; j < s.m; ++j) v_[j] = static_cast<double>(s.v[j]);
    }

    Variates Next(distrib::UniformStream& stream)
    {
        const distrib::ScopedUniformStream scope(stream);
        Variates d{};
        d.c = static_cast<double>(chi_.RandomValue());
        for (std::size_t i = 0; i < rows_; ++i) d.z[i] = static_cast<double>(normal_.RandomValue());
        return d;
    }

    void Values(const Variates& d, std::span<double, 1> out) const
    {
        double h = 0; // the covariates' part of the drawn mean, in units of sigma
        for (std::size_t j = 1; j < rows_; ++j) h += v_[j - 1] * d.z[j];
        const double var = static_cast<double>(sumOfSquares_ / d.c);
        const Extended sigma = xmath::sqrt(static_cast<Extended>(var));
        const double mu = static_cast<double>(m_ + d.z[0] * xmath::sqrt(static_cast<Extended>(var) / n_) + sigma * h);
        const double u = static_cast<double>((x_ - static_cast<Extended>(mu)) / sigma);
        RaiseIfNotFinite(u);
        out[0] = u;
    }

    double MeetingLength() const { return 2 * 5.4 * std::sqrt(static_cast<double>(n_)) + 4.0 * rows_; }

    // The variates depend on the sample size and the number of covariates alone.
    std::pair<std::int32_t, std::size_t> VariateKey() const { return {n_, rows_}; }

private:
    distrib::tChi_square_distribution chi_;
    distrib::tNormal_distribution normal_;
    std::size_t rows_;
    std::int32_t n_;
    double m_, x_;
    Extended sumOfSquares_; // s^2 (n - 1) = E
    std::array<double, kMaxRows> v_{};
};

// The two-task posterior draw for the driver, in units of each task's conditional SD about its
// conditional mean (where E = (n - 1) Rc and z_dccc is unchanged). Sigma is inverse-Wishart
// with scale E (standard prior, df nu = n - m) or (n - m - 2) E / (n - m - 1) (calibrated, df
// nu = n - m - 2), drawn by the Bartlett factor of Sigma^-1; the calibrated prior keeps a draw
// only when u^2 <= 1 - rho^2. Then B = B* + L_X Z L_Sigma'. Without covariates and with the
// standard prior this is the Bayesian standardised difference test's draw; the tests without
// covariates take no other.
//
// Sigma^-1 = W ~ Wishart(nu, A^-1), A the scale. Bartlett: W = L B B' L' with L L' = A^-1 and B
// lower triangular, B11^2 = c1 ~ chi2(nu), B22^2 = c2 ~ chi2(nu - 1), B21 = z0 ~ N(0, 1). So
// Sigma = R B'^-1 B^-1 R' with R = L'^-1 upper triangular, R R' = A, that is Sigma = M M' with
// M = R B'^-1 upper triangular: M11 = r11 / B11, M12 = (r12 - r11 z0 / B11) / B22,
// M22 = r22 / B22. Without covariates and with the standard prior Sigma_bb = A_bb / c2 =
// (n - 1) s_b^2 / chi2(n - 1), and Sigma_aa = M11^2 + M12^2 has the same law for task A (a
// diagonal element of a p x p inverse-Wishart on nu df with scale A is A_ii / chi2(nu - p + 1)),
// so each variance alone is the single-task posterior. The units keep the draws' law (R = D R1
// with D the SDs' diagonal), leave z unchanged and let nothing overflow.
//
// `Capacity` is the rows the variates hold room for: 1 for the tests without covariates, whose
// variates are then five doubles a draw (the driver copies and stitches them by the hundred
// thousand), kMaxRows otherwise.
template <std::size_t Capacity>
class DifferenceSource {
public:
    struct Variates {
        double c1, c2, z0;
        std::array<double, 2 * Capacity> z; // Z row by row: z_{0,A}, z_{0,B}, z_{1,A}, ...
    };
    static constexpr std::size_t kValues = 1;

    DifferenceSource(const Standardised& s, Prior prior, double za, double zb)
        : chiNu_(Df(s, prior)), chiNuLess1_(Df(s, prior) - 1), normal_(0, 1), calibrated_(prior == Prior::Calibrated),
          rows_(s.m + 1), n_(s.n), za_(za), zb_(zb)
    {
        if (rows_ > Capacity) throw std::logic_error("the two-task draw holds too few rows");
        // E = (n - 1) Rc in these units; the calibrated prior's scale is (n - m - 2) E / (n - m - 1).
        const Extended nLess1 = s.n - 1.0L, residual = s.n - 1.0L - static_cast<Extended>(s.m);
        const Extended f = calibrated_ ? (residual - 1) * nLess1 / residual : nLess1;
        const Extended r = ConditionalCorrelation(s);
        r22_ = static_cast<double>(xmath::sqrt(f));
        r12_ = static_cast<double>(xmath::sqrt(f) * r);
        r11_ = static_cast<double>(xmath::sqrt(f * (1 - r) * (1 + r)));
        rootN_ = static_cast<double>(xmath::sqrt(static_cast<Extended>(s.n)));
        for (std::size_t j = 0; j < s.m; ++j) v_[j] = static_cast<double>(s.v[j]);
    }

    static std::int32_t Df(const Standardised& s, Prior prior)
    {
        return s.n - static_cast<std::int32_t>(s.m) - (prior == Prior::Calibrated ? 2 : 0);
    }

    Variates Next(distrib::UniformStream& stream)
    {
        const distrib::ScopedUniformStream scope(stream);
        Variates d{};
        for (std::int64_t rejected = 0;; ++rejected) {
            // A draw is kept with probability E[sqrt(1 - rho^2)], which falls like sqrt(1 - r^2)
            // as the controls' correlation r nears 1: bounded, so that such a case ends in its
            // error instead of drawing for hours. The draws of every case that finishes are
            // those of the unbounded rejection step.
            if (rejected == kMaxRejectedDraws) throw std::domain_error(kTooManyRejectedDraws);
            d.c1 = static_cast<double>(chiNu_.RandomValue());
            d.c2 = static_cast<double>(chiNuLess1_.RandomValue());
            d.z0 = static_cast<double>(normal_.RandomValue());
            if (!calibrated_) break;
            // 1 - rho^2 = M11^2 / (M11^2 + M12^2), without cancellation.
            const Factor f = FactorOf(d);
            const Extended u = distrib::UniformRandom();
            const Extended m11 = f.m11, m12 = f.m12;
            if (u * u * (m11 * m11 + m12 * m12) <= m11 * m11) break;
        }
        for (std::size_t i = 0; i < 2 * Rows(); ++i) d.z[i] = static_cast<double>(normal_.RandomValue());
        return d;
    }

    // The draw made of `d`: Sigma, mu and z. A z that is not finite raises the library's
    // floating-point error.
    DifferenceDraw Draw(const Variates& d) const
    {
        const Factor f = FactorOf(d);
        const double m11 = f.m11, m12 = f.m12, m22 = f.m22;
        DifferenceDraw draw;
        draw.VarA = m11 * m11 + m12 * m12;
        draw.VarB = m22 * m22;
        draw.Cov = m12 * m22;
        const double sigmaA = std::sqrt(draw.VarA), sigmaB = m22;
        // rho = M12 / sigma_a and sqrt(1 - rho^2) = M11 / sigma_a; 1 - rho without cancellation
        // as rho nears 1: (sigma_a - M12) / sigma_a = M11^2 / (sigma_a (sigma_a + M12)).
        const double rho = m12 / sigmaA;
        const double oneLessRho = m12 > 0 ? m11 * m11 / (sigmaA * (sigmaA + m12)) : (sigmaA - m12) / sigmaA;
        // mu = B' (1, x*) with B = B* + L_X Z L_Sigma': the intercept row's part z_0 / sqrt(n)
        // through Sigma's lower Cholesky factor, and the covariates' part (1, x*)' L_X Z beside it.
        const double zA = d.z[0], zB = d.z[1];
        draw.MuA = sigmaA * zA / rootN_;
        draw.MuB = sigmaB * (rho * zA + m11 / sigmaA * zB) / rootN_;
        if constexpr (Capacity > 1) {
            double hA = 0, hB = 0;
            for (std::size_t j = 1; j < Rows(); ++j) {
                hA += v_[j - 1] * d.z[2 * j];
                hB += v_[j - 1] * d.z[2 * j + 1];
            }
            draw.MuA += sigmaA * hA;
            draw.MuB += sigmaB * (rho * hA + m11 / sigmaA * hB);
        }
        draw.Zdcc = ((za_ - draw.MuA) / sigmaA - (zb_ - draw.MuB) / sigmaB) / std::sqrt(2 * oneLessRho);
        RaiseIfNotFinite(draw.Zdcc);
        return draw;
    }

    void Values(const Variates& d, std::span<double, 1> out) const { out[0] = Draw(d).Zdcc; }

    double MeetingLength() const
    {
        return (calibrated_ ? 3 : 2) * 100 * std::sqrt(static_cast<double>(n_)) + 8.0 * Rows();
    }

    // The variates depend on the sample size, the number of covariates and the prior, and with
    // the calibrated prior's rejection step on the scale's factor too.
    struct Key {
        std::int32_t n;
        std::size_t rows;
        bool calibrated;
        double r11, r12, r22;
        bool operator==(const Key&) const = default;
    };
    Key VariateKey() const
    {
        if (!calibrated_) return {n_, Rows(), false, 0, 0, 0};
        return {n_, Rows(), true, r11_, r12_, r22_};
    }

private:
    struct Factor {
        double m11, m12, m22;
    };
    // Sigma = M M' with M = R B'^-1 upper triangular (R R' = f Rc, B the Bartlett factor).
    Factor FactorOf(const Variates& d) const
    {
        const double b11 = std::sqrt(d.c1), b22 = std::sqrt(d.c2);
        const double m11 = r11_ / b11;
        return {m11, (r12_ - r11_ * d.z0 / b11) / b22, r22_ / b22};
    }
    // The rows drawn: known at compile time without covariates.
    std::size_t Rows() const { return Capacity == 1 ? 1 : rows_; }

    distrib::tChi_square_distribution chiNu_, chiNuLess1_;
    distrib::tNormal_distribution normal_;
    bool calibrated_;
    std::size_t rows_;
    std::int32_t n_;
    double za_, zb_;
    double r11_ = 0, r12_ = 0, r22_ = 0;
    double rootN_ = 0;
    std::array<double, Capacity - 1> v_{};
};

// The common scale of a task (see CommonScale.h): its figures do not change with it.
int TaskScale(const CovariateVariable& y) { return CommonScaleExponent(y.Mean, y.SD, y.Value); }

// (y* - mu*) / s of task t in the common scale, in extended precision; the library's error
// when it is not finite.
double StandardisedScore(const CovariateInputs& in, const Standardised& s, std::size_t t)
{
    const int scale = TaskScale(in.Tasks[t]);
    const TaskCondition c = Condition(in, s, t, scale);
    const double z = static_cast<double>((static_cast<Extended>(std::ldexp(in.Tasks[t].Value, scale)) - c.Mean) / c.SD);
    RaiseIfNotFinite(z);
    return z;
}


} // namespace

CovariateRegression RegressOnCovariates(const CovariateInputs& in)
{
    const Standardised s = Standardise(in);
    const std::size_t k = s.k, m = s.m, rows = m + 1;
    CovariateRegression g;
    g.Tasks = static_cast<int>(k);
    g.Covariates = static_cast<int>(m);
    g.N = s.n;
    g.B.assign(rows * k, 0);
    g.E.assign(k * k, 0);
    g.ConditionalMeans.assign(k, 0);
    for (std::size_t t = 0; t < k; ++t) {
        const CovariateVariable& y = in.Tasks[t];
        Extended intercept = y.Mean;
        for (std::size_t j = 0; j < m; ++j) {
            const CovariateVariable& x = in.Covariates[j];
            const Extended slope = s.beta[j * k + t] * y.SD / x.SD;
            g.B[(j + 1) * k + t] = static_cast<double>(slope);
            intercept -= slope * x.Mean;
        }
        g.B[t] = static_cast<double>(intercept);
        g.ConditionalMeans[t] = Condition(in, s, t, 0).Mean;
        for (std::size_t u = 0; u < k; ++u)
            g.E[t * k + u] = static_cast<double>((s.n - 1.0L) * y.SD * in.Tasks[u].SD * s.rc[t * k + u]);
    }
    // L_X = [[1/sqrt n, -xbar' K], [0, K]] with K = D_x^-1 Lx'^-1 / sqrt(n - 1), K K' = C^-1.
    g.RootXtXInverse.assign(rows * rows, 0);
    g.RootXtXInverse[0] = static_cast<double>(1 / xmath::sqrt(static_cast<Extended>(s.n)));
    std::vector<Extended> K(m * m, 0); // K = Lx'^-1 columns, scaled
    for (std::size_t c = 0; c < m; ++c) {
        // Column c of Lx'^-1: back substitution of the unit vector e_c.
        std::vector<Extended> e(m, 0);
        e[c] = 1;
        for (std::size_t i = m; i-- > 0;) {
            for (std::size_t q = i + 1; q < m; ++q) e[i] -= s.lx[q * m + i] * e[q];
            e[i] /= s.lx[i * m + i];
        }
        for (std::size_t i = 0; i < m; ++i)
            K[i * m + c] = e[i] / in.Covariates[i].SD / xmath::sqrt(static_cast<Extended>(s.n) - 1);
    }
    for (std::size_t c = 0; c < m; ++c) {
        Extended top = 0;
        for (std::size_t i = 0; i < m; ++i) top -= static_cast<Extended>(in.Covariates[i].Mean) * K[i * m + c];
        g.RootXtXInverse[c + 1] = static_cast<double>(top);
        for (std::size_t i = 0; i < m; ++i) g.RootXtXInverse[(i + 1) * rows + c + 1] = static_cast<double>(K[i * m + c]);
    }
    return g;
}

ConditionalFigures ComputeConditionalFigures(const CovariateInputs& in)
{
    const Standardised s = Standardise(in);
    ConditionalFigures c;
    const TaskCondition a = Condition(in, s, 0, 0);
    for (const double v : {a.Mean, a.SD}) RaiseIfNotFinite(v);
    c.MeanA = a.Mean;
    c.SDA = a.SD;
    const double za = StandardisedScore(in, s, 0);
    if (s.k == 1) {
        c.Z = za;
        return c;
    }
    const TaskCondition b = Condition(in, s, 1, 0);
    for (const double v : {b.Mean, b.SD}) RaiseIfNotFinite(v);
    c.MeanB = b.Mean;
    c.SDB = b.SD;
    const Extended r = ConditionalCorrelation(s);
    c.R = static_cast<double>(r);
    const double zb = StandardisedScore(in, s, 1);
    c.Z = static_cast<double>((static_cast<Extended>(za) - zb) / xmath::sqrt(2 * (1 - r)));
    RaiseIfNotFinite(c.Z);
    return c;
}

namespace {

// CovariateDraws into `column` (its values the z draws, its probabilities p).
Extended RunCovariateDraws(const CovariateInputs& in, const estimation::ValueColumn& column,
                              const estimation::DriverOptions& options)
{
    const std::size_t count = column.Values.size();
    if (count == 0 || (!column.Probabilities.empty() && column.Probabilities.size() != count))
        throw std::invalid_argument("the draw buffers hold " + std::to_string(count) + " and " +
                                    std::to_string(column.Probabilities.size()) +
                                    " values; they must hold the same number (or no probabilities), at least 1");
    const Standardised s = Standardise(in);
    const std::span<const estimation::ValueColumn> columns(&column, 1);
    estimation::DriverOptions driverOptions = options;
    if (s.k == 1) {
        const int scale = TaskScale(in.Tasks[0]);
        const DeficitSource source(s, Condition(in, s, 0, scale), std::ldexp(in.Tasks[0].Value, scale));
        driverOptions.Step = estimation::ProbabilityStep::InItsDraw; // as the single-task estimate
        return estimation::RunDraws(source, columns, count, driverOptions)[0];
    }
    driverOptions.Step = estimation::ProbabilityStep::AfterAllDraws; // every difference before any probability
    const double za = StandardisedScore(in, s, 0), zb = StandardisedScore(in, s, 1);
    if (s.m == 0)
        return estimation::RunDraws(DifferenceSource<1>(s, in.Prior, za, zb), columns, count, driverOptions)[0];
    return estimation::RunDraws(DifferenceSource<kMaxRows>(s, in.Prior, za, zb), columns, count, driverOptions)[0];
}

// The test's draws, z and p in draw order, when some draw's z lies beyond the normal Cdf's
// range (|z| above about 65536), so that the driver raised the Cdf's error 1361. That happens
// when the patient's covariate values lie far off the controls' line (the covariates nearly
// collinear): the posterior of the conditional mean then spreads over hundreds of thousands of
// SDs and the draws' z fall far out on both sides. Such a draw's probability is 0 or 1, which
// is the double nearest Phi(z), and P their mean in draw order, as the driver sums it. The
// draws are those of the run that raised (the same fixed seeds); when every probability is 0,
// or every one 1, the result would be 0% or 100% and the Cdf's error is raised again.
Extended DrawsWithScoresBeyondTheCdf(const CovariateInputs& in, std::span<double> z, std::span<double> p,
                                        const estimation::DriverOptions& options)
{
    distrib::UniformStream stream;
    const distrib::ScopedUniformStream scope(stream);
    const estimation::ValueColumn column{z, false, {}, false};
    RunCovariateDraws(in, column, options);
    std::size_t first = z.size();
    for (std::size_t k = 0; k < z.size();) {
        k += estimation::NormalProbabilities(z.subspan(k), p.subspan(k), options.Precision);
        if (k == z.size()) break;
        first = std::min(first, k);
        p[k] = z[k] < 0 ? 0.0 : 1.0;
        ++k;
    }
    Extended sum = 0;
    for (const double value : p) sum += value;
    if (first == z.size() || sum == 0 || sum == static_cast<Extended>(p.size()))
        estimation::driver::RaiseProbabilityError(z[std::min(first, z.size() - 1)]);
    return sum / static_cast<Extended>(p.size());
}

} // namespace

Extended CovariateDraws(const CovariateInputs& in, std::span<double> z, std::span<double> p,
                           const estimation::DriverOptions& options, const DrawLimits* limits)
{
    if (!limits) return RunCovariateDraws(in, estimation::ValueColumn{z, true, p, true}, options);
    estimation::ValueColumn column{z, false, p, false};
    column.SelectPositions = limits->ZPositions;
    column.Selected = limits->Z;
    column.SelectProbabilityPositions = limits->PPositions;
    column.SelectedProbabilities = limits->P;
    return RunCovariateDraws(in, column, options);
}

CovariateInputs WithoutCovariates(const DissociationInputs& in, Prior prior)
{
    return {static_cast<double>(in.N),
            {{"", in.MeanA, in.SDA, in.ScoreA}, {"", in.MeanB, in.SDB, in.ScoreB}},
            {},
            {1, in.R, in.R, 1},
            prior};
}

BayesianDifference CalibratedStandardisedDifference(const DissociationInputs& in, DifferenceBuffers& buffers,
                                                    const estimation::DriverOptions& options)
{
    return DifferenceTestOf(WithoutCovariates(in, Prior::Calibrated), buffers, options);
}

// The sampler draws through the driver's own source, one draw at a time.
struct DifferenceSampler::Source {
    Source(const CovariateInputs& in, const Standardised& s)
        : Draws(s, in.Prior, StandardisedScore(in, s, 0), StandardisedScore(in, s, 1))
    {
    }
    DifferenceSource<kMaxRows> Draws;
};

DifferenceSampler::DifferenceSampler(const CovariateInputs& in)
{
    const Standardised s = Standardise(in);
    if (s.k != 2) throw std::invalid_argument("the two-task draw needs two tasks");
    source_ = std::make_unique<Source>(in, s);
}

DifferenceSampler::~DifferenceSampler() = default;

DifferenceDraw DifferenceSampler::Next()
{
    return source_->Draws.Draw(source_->Draws.Next(distrib::CurrentUniformStream()));
}

CovariateFigures ComputeCovariateTest(const CovariateInputs& in, unsigned threads, CovariateBuffers& buffers,
                                      estimation::Precision precision, estimation::VariateReuse reuse,
                                      distrib::UniformStream* stream)
{
    using namespace estimation;
    CovariateFigures f;
    f.Tasks = static_cast<int>(in.Tasks.size());
    f.Covariates = static_cast<int>(in.Covariates.size());
    f.PriorUsed = f.Tasks == 2 ? in.Prior : Prior::Standard;
    const std::int64_t n = static_cast<std::int64_t>(in.N), m = f.Covariates;
    f.Df = f.Tasks == 1 ? n - m - 1 : (f.PriorUsed == Prior::Calibrated ? n - m - 2 : n - m);
    f.Draws = static_cast<std::int64_t>(buffers.Z.size());
    const auto fail = [&](const char* what, const std::exception& error) {
        if (!f.Failure.empty()) f.Failure += "; ";
        f.Failure += std::string(what) + error.what();
    };
    try {
        f.Conditional = ComputeConditionalFigures(in);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        fail("conditional figures: ", error);
    }
    try {
        if (buffers.Z.size() != static_cast<std::size_t>(kDrawCount) || buffers.P.size() != buffers.Z.size())
            throw std::invalid_argument("the draw buffers must hold " + std::to_string(kDrawCount) + " values");
        distrib::UniformStream fresh;
        distrib::ScopedUniformStream scope(stream ? *stream : fresh);
        DriverOptions options;
        options.Threads = threads;
        options.Precision = precision;
        options.Reuse = reuse;
        CovariateBayes b;
        // Only six order statistics are read: selected, cheaper than sorting both arrays, and
        // beside the sum.
        double p[4], z[2];
        constexpr std::int32_t zPositions[] = {kTwoSidedLowerPosition, kTwoSidedUpperPosition};
        const DrawLimits limits{zPositions, z, kLimitPositions, p};
        try {
            b.P = CovariateDraws(in, buffers.Z, buffers.P, options, &limits);
        } catch (const distrib::EArgumentError& error) {
            if (error.MessageNo() != distrib::kArgumentTooLarge) throw;
            b.P = DrawsWithScoresBeyondTheCdf(in, buffers.Z, buffers.P, options);
            ValuesAtSortedPositions(buffers.P, kLimitPositions, p);
            ValuesAtSortedPositions(buffers.Z, zPositions, z);
        }
        const Extended oneTailed = OneTailedFromBelow(b.P);
        b.OneTailedP = static_cast<double>(oneTailed);
        b.TwoTailedP = static_cast<double>(2 * oneTailed);
        b.ZLower = z[0];
        b.ZUpper = z[1];
        b.PctBelow = static_cast<double>(100 * b.P);
        b.PctBelowLower = p[0] * 100;
        b.PctBelowUpper = p[1] * 100;
        b.PctBelowOneSidedLower = p[2] * 100;
        b.PctBelowOneSidedUpper = p[3] * 100;
        b.PctMoreExtreme = static_cast<double>(100 * oneTailed);
        b.PctMoreExtremeLower = b.P <= 0.5L ? b.PctBelowLower : 100 - b.PctBelowUpper;
        b.PctMoreExtremeUpper = b.P <= 0.5L ? b.PctBelowUpper : 100 - b.PctBelowLower;
        f.Bayes = b;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        fail("Bayesian test: ", error);
    }
    return f;
}

std::vector<Field> CovariateFields(const CovariateFigures& f)
{
    constexpr OutputKind Figure = OutputKind::Figure, Pct = OutputKind::Percentage, Count = OutputKind::Count,
                         Text = OutputKind::Text;
    const bool two = f.Tasks == 2;
    const ConditionalFigures* c = f.Conditional ? &*f.Conditional : nullptr;
    const CovariateBayes* b = f.Bayes ? &*f.Bayes : nullptr;
    const auto real = [](bool present, Extended value) -> FieldValue {
        if (present) return static_cast<long double>(value);
        return std::monostate{};
    };
    const auto opt = [](const std::optional<double>& value) -> FieldValue {
        if (value) return static_cast<long double>(*value);
        return std::monostate{};
    };
    std::vector<Field> fields;
    fields.push_back({"df", Count, "degrees of freedom", f.Tasks ? FieldValue(f.Df) : FieldValue(std::monostate{})});
    fields.push_back({"conditional_mean_a", Figure, "expected score", real(c, c ? c->MeanA : 0)});
    fields.push_back({"conditional_sd_a", Figure, "standard deviation", real(c, c ? c->SDA : 0)});
    if (two) {
        fields.push_back({"conditional_mean_b", Figure, "expected score", c ? opt(c->MeanB) : FieldValue()});
        fields.push_back({"conditional_sd_b", Figure, "standard deviation", c ? opt(c->SDB) : FieldValue()});
        fields.push_back({"conditional_r", Figure, "correlation between the tasks", c ? opt(c->R) : FieldValue()});
    }
    fields.push_back({two ? "z_dccc" : "z_ccc", Figure,
                      two ? "point estimate of the standardised difference (z_dccc)"
                          : "point estimate of the effect size (z_ccc)",
                      real(c, c ? c->Z : 0)});
    const auto limits = [&](bool present, double lower, double upper, Sides sides = Sides::TwoSided) {
        IntervalRecord interval{std::nullopt, std::nullopt, 0.95, sides};
        if (present) interval.Lower = lower, interval.Upper = upper;
        return interval;
    };
    AddInterval(fields, two ? "z_dccc" : "z_ccc", Figure, limits(b, b ? b->ZLower : 0, b ? b->ZUpper : 0),
                two ? "95% lower credible limit on the standardised difference" : "95% lower credible limit on the effect size",
                two ? "95% upper credible limit on the standardised difference" : "95% upper credible limit on the effect size");
    // The p values and 100 P at the extended precision of P.
    const Extended oneTailed = b ? OneTailedFromBelow(b->P) : 0;
    TestRecord test;
    if (b) test.P = static_cast<long double>(oneTailed);
    AddTest(fields, "", nullptr, nullptr, test);
    fields.push_back({"pct_below", Pct,
                      two ? "Bayesian point estimate of percentage of controls with the patient's covariate values "
                            "with a difference below the patient's"
                          : "Bayesian point estimate of percentage of controls with the patient's covariate values "
                            "falling below patient's score",
                      real(b, b ? 100 * b->P : 0)});
    AddInterval(fields, "pct_below", Pct, limits(b, b ? b->PctBelowLower : 0, b ? b->PctBelowUpper : 0),
                "95% lower credible limit on the percentage", "95% upper credible limit on the percentage");
    if (two) {
        fields.push_back({"pct_more_extreme", Pct,
                          "percentage of controls with the patient's covariate values expected to show a more "
                          "extreme difference",
                          real(b, 100 * oneTailed)});
        AddInterval(fields, "pct_more_extreme", Pct,
                    limits(b, b ? b->PctMoreExtremeLower : 0, b ? b->PctMoreExtremeUpper : 0),
                    "95% lower credible limit on that percentage", "95% upper credible limit on that percentage");
        fields.push_back({"prior", Text, "prior", f.Tasks ? FieldValue(std::string(PriorName(f.PriorUsed))) : FieldValue()});
    } else {
        AddInterval(fields, "pct_below", Pct,
                    limits(b, b ? b->PctBelowOneSidedLower : 0, b ? b->PctBelowOneSidedUpper : 0, Sides::OneSided),
                    "95% (one-sided) lower credible limit on the percentage",
                    "95% (one-sided) upper credible limit on the percentage");
    }
    fields.push_back({"draws", Count, "posterior draws", f.Tasks ? FieldValue(f.Draws) : FieldValue()});
    return fields;
}

std::vector<Field> CovariateFields(int tasks)
{
    CovariateFigures empty;
    empty.Tasks = tasks;
    std::vector<Field> fields = CovariateFields(empty);
    for (Field& field : fields) field.Value = std::monostate{};
    return fields;
}

} // namespace tarnwick::analysis
