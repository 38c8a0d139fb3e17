// The tests allowing for covariates: the published example (closed form exactly, the Bayesian
// figures within the Monte Carlo error), agreement without covariates with the single-task
// estimate and the two-task test, the closed form against least squares on raw data, the
// draws against an independent sampler, the draw order, threads and the output keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/BayesianDifference.h"
#include "analysis/CaseFigures.h"
#include "analysis/CovariateAbnormality.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/UniformRandom.h"
#include "estimation/BayesianAbnormality.h"
#include "tests/support/TestSupport.h"

using tarnwick::Extended;

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;
using enginetest::FreshStreamTest;
using tarnwick::estimation::kDrawCount;

// The published example: two tasks and age.
constexpr double kN = 28;
// Fields run label, control mean, control SD, the patient's own value. Unadjusted, the patient's
// score on A is (0.028149 - 0.164624) / 0.077770 = -1.754857 SDs.
const CovariateVariable kTaskA{"", 0.16462360325, 0.077769503578599, 0.028149213};
const CovariateVariable kTaskB{"", 0.1794425697142857, 0.10120695700743232, 0.10012712};
const CovariateVariable kAge{"age", 65.75, 4.703229780732637, 65};
// Correlations in the order A with B, A with age, B with age. The two builders below place them in
// full symmetric matrices, so every value appears there twice.
constexpr double kRab = 0.584064322729785, kRaAge = 0.13758577158877125, kRbAge = 0.17126878259732223;

CovariateInputs PublishedOneTask()
{
    // The matrix is row-major with the tasks before the covariates: here row 0 is A and row 1 is
    // age.
    return {kN, {kTaskA}, {kAge}, {1, kRaAge, kRaAge, 1}, Prior::Calibrated};
}

CovariateInputs PublishedTwoTasks(Prior prior)
{
    // Row-major 3 x 3 in the order A, B, age. A value moved in one triangle must be moved in the
    // other as well, since NonCentred reads both.
    return {kN, {kTaskA, kTaskB}, {kAge}, {1, kRab, kRaAge, kRab, 1, kRbAge, kRaAge, kRbAge, 1}, prior};
}

using enginetest::Mean;
using enginetest::QuantileStandardError;
using enginetest::StandardError;

// ---- Small dense matrices in extended precision, for the independent computations.
struct Mat {
    // Elements are stored row by row and start at zero. The products and residual sums below add
    // into a fresh matrix and rely on that zero fill.
    std::size_t r = 0, c = 0;
    std::vector<Extended> a;
    Mat(std::size_t rows, std::size_t cols) : r(rows), c(cols), a(rows * cols, 0) {}
    // Element (i, j) sits at i * c + j: with two columns, (1, 0) is a[2]. Indices are not checked
    // against the dimensions.
    Extended& operator()(std::size_t i, std::size_t j) { return a[i * c + j]; }
    Extended operator()(std::size_t i, std::size_t j) const { return a[i * c + j]; }
};

Mat operator*(const Mat& x, const Mat& y)
{
    Mat z(x.r, y.c);
    for (std::size_t i = 0; i < x.r; ++i)
        for (std::size_t j = 0; j < y.c; ++j)
            for (std::size_t q = 0; q < x.c; ++q) z(i, j) += x(i, q) * y(q, j);
    return z;
}

Mat Transpose(const Mat& x)
{
    Mat t(x.c, x.r);
    for (std::size_t i = 0; i < x.r; ++i)
        for (std::size_t j = 0; j < x.c; ++j) t(j, i) = x(i, j);
    return t;
}

// Gauss-Jordan with partial pivoting.
Mat Inverse(Mat x)
{
    // x is taken by value, so the elimination works on a copy and the caller's matrix stays as it
    // was. It must be square and non-singular.
    const std::size_t n = x.r;
    Mat inv(n, n);
    // inv starts as the identity and receives every row operation applied to x; once x has been
    // reduced to the identity, inv holds the inverse.
    for (std::size_t i = 0; i < n; ++i) inv(i, i) = 1;
    for (std::size_t col = 0; col < n; ++col) {
        // The search starts at the diagonal and goes down only: rows above it already hold the
        // pivots of earlier columns and must not be moved.
        std::size_t pivot = col;
        for (std::size_t i = col + 1; i < n; ++i)
            if (tarnwick::xmath::fabs(x(i, col)) > tarnwick::xmath::fabs(x(pivot, col))) pivot = i;
        for (std::size_t j = 0; j < n; ++j) {
            std::swap(x(col, j), x(pivot, j));
            std::swap(inv(col, j), inv(pivot, j));
        }
        // The pivot has to be copied before the loop: at j == col the element itself becomes 1,
        // and the columns after it would then be divided by 1.
        const Extended d = x(col, col);
        for (std::size_t j = 0; j < n; ++j) {
            x(col, j) /= d;
            inv(col, j) /= d;
        }
        for (std::size_t i = 0; i < n; ++i) {
            // The pivot row is left out because subtracting it from itself would wipe it to zero.
            if (i == col) continue;
            // Copied for the same reason as the pivot: x(i, col) turns to zero at j == col while
            // later columns still need the factor.
            const Extended f = x(i, col);
            for (std::size_t j = 0; j < n; ++j) {
                x(i, j) -= f * x(col, j);
                inv(i, j) -= f * inv(col, j);
            }
        }
    }
    return inv;
}

// Builds the lower factor L with L L' = x, column by column, reading only the diagonal and the
// lower triangle of x. The matrix must be positive definite, or the square root has no real value.
// For rows (4, 2) and (2, 5) the factor is 2, then 1 and 2, since 5 - 1 * 1 = 4.
Mat CholeskyLower(const Mat& x)
{
    Mat l(x.r, x.r);
    for (std::size_t j = 0; j < x.r; ++j) {
        // What is left of the diagonal once the columns already finished are taken out; the loop
        // below does the same for the elements under it.
        Extended d = x(j, j);
        for (std::size_t q = 0; q < j; ++q) d -= l(j, q) * l(j, q);
        l(j, j) = tarnwick::xmath::sqrt(d);
        for (std::size_t i = j + 1; i < x.r; ++i) {
            Extended s = x(i, j);
            for (std::size_t q = 0; q < j; ++q) s -= l(i, q) * l(j, q);
            l(i, j) = s / l(j, j);
        }
    }
    return l;
}

// The regression by the non-centred formulas: X'X, X'Y, Y'Y from the summary statistics,
// B* = (X'X)^-1 X'Y, E = Y'Y - B*'X'Y.
struct Normal {
    // Mat has no default constructor, so the three matrices start empty, 0 x 0, and are assigned
    // in NonCentred.
    Mat XtXInverse{0, 0}, B{0, 0}, E{0, 0};
    std::vector<Extended> muStar;
};

// Rebuilds the raw cross-products from means, SDs and correlations, solves for the coefficients,
// and evaluates each task's regression at the patient's covariate values. With no covariates X'X
// is just n, and muStar falls back to the task means.
Normal NonCentred(const CovariateInputs& in)
{
    const std::size_t k = in.Tasks.size(), m = in.Covariates.size(), p = k + m;
    const Extended n = in.N;
    // Pointers into the inputs, tasks first and covariates after, so that position i here matches
    // row i of the correlation matrix. They hold only while in is alive.
    std::vector<const CovariateVariable*> v;
    for (const auto& t : in.Tasks) v.push_back(&t);
    for (const auto& x : in.Covariates) v.push_back(&x);
    // Covariance of variables i and j from correlation and SDs. The cast comes first so that the
    // whole product is formed in extended precision.
    const auto S = [&](std::size_t i, std::size_t j) {
        return static_cast<Extended>(in.Correlations[i * p + j]) * v[i]->SD * v[j]->SD;
    };
    Mat XtX(m + 1, m + 1), XtY(m + 1, k), YtY(k, k);
    // Row and column 0 belong to the intercept, so covariate j sits at j + 1 in X'X, X'Y and B.
    XtX(0, 0) = n;
    for (std::size_t j = 0; j < m; ++j) XtX(0, j + 1) = XtX(j + 1, 0) = n * v[k + j]->Mean;
    // A raw cross-product is the centred one plus n times the product of the means. For age alone:
    // 27 * 4.70323^2 + 28 * 65.75^2 = 597.25 + 121045.75 = 121643.
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < m; ++j)
            XtX(i + 1, j + 1) = (n - 1) * S(k + i, k + j) + n * v[k + i]->Mean * v[k + j]->Mean;
    for (std::size_t t = 0; t < k; ++t) {
        XtY(0, t) = n * v[t]->Mean;
        for (std::size_t j = 0; j < m; ++j) XtY(j + 1, t) = (n - 1) * S(k + j, t) + n * v[k + j]->Mean * v[t]->Mean;
        for (std::size_t u = 0; u < k; ++u) YtY(t, u) = (n - 1) * S(t, u) + n * v[t]->Mean * v[u]->Mean;
    }
    Normal r;
    r.XtXInverse = Inverse(XtX);
    r.B = r.XtXInverse * XtY;
    const Mat BtXtY = Transpose(r.B) * XtY;
    r.E = Mat(k, k);
    // The residual sums are a small difference between large raw sums, which costs leading digits;
    // the extended type leaves room for that.
    for (std::size_t i = 0; i < k * k; ++i) r.E.a[i] = YtY.a[i] - BtXtY.a[i];
    for (std::size_t t = 0; t < k; ++t) {
        // Intercept plus coefficient times the patient's value for each covariate: the mean
        // expected of controls with the same covariates.
        Extended mu = r.B(0, t);
        for (std::size_t j = 0; j < m; ++j) mu += r.B(j + 1, t) * in.Covariates[j].Value;
        r.muStar.push_back(mu);
    }
    return r;
}

using CovariateTest = FreshStreamTest;

// The one-task figure can be followed by hand. Age lies 0.159465 SDs below the mean, so A's mean
// moves to 0.164624 - 0.137586 * 0.077770 * 0.159465 = 0.162917; its SD shrinks by sqrt(1 -
// 0.137586^2) to 0.077030; and (0.028149 - 0.162917) / 0.077030 = -1.749556.
TEST(CovariateClosedForm, PublishedExampleAsPrinted)
{
    const ConditionalFigures one = ComputeConditionalFigures(PublishedOneTask());
    EXPECT_PRINTED(one.Z, "-1.749556");
    // Given age, B gives z = -0.767728 and the correlation of the tasks becomes 0.574369, so the
    // difference is (-1.749556 + 0.767728) / sqrt(2 - 2 * 0.574369) = -1.064152.
    const ConditionalFigures two = ComputeConditionalFigures(PublishedTwoTasks(Prior::Calibrated));
    EXPECT_PRINTED(two.Z, "-1.064152");
    // Exact equality: adding a second task must not touch a single bit of the first task's
    // conditional mean or SD.
    EXPECT_EQ(two.MeanA, one.MeanA);
    EXPECT_EQ(two.SDA, one.SDA);

    CovariateBuffers buffers;
    // With n = 28 and m = 1 the degrees of freedom are n - m - 1 = 26 for one task, n - m - 2 = 25
    // for two tasks under the calibrated prior and n - m = 27 under the standard one.
    EXPECT_EQ(ComputeCovariateTest(PublishedOneTask(), 0, buffers).Df, 26);
    EXPECT_EQ(ComputeCovariateTest(PublishedTwoTasks(Prior::Calibrated), 0, buffers).Df, 25);
    EXPECT_EQ(ComputeCovariateTest(PublishedTwoTasks(Prior::Standard), 0, buffers).Df, 27);
}

TEST(CovariateBayes, PublishedExampleWithinTheMonteCarloError)
{
    // The published figures are rounded estimates of the same posterior quantities from many
    // draws; ours come from 10^5 at the fixed seeds. Each must lie within 4 standard errors of
    // ours (widened by sqrt(1.1) for the reference's own error, as for 10^6 draws) plus half a
    // unit of the printed last digit.
    struct Case {
        const char* what;
        CovariateInputs in;
        double p, pct, pctLower, pctUpper; // one-tailed p (one task) or two-tailed p (two tasks)
    };
    const Case cases[] = {
        {"one task", PublishedOneTask(), 0.0518, 5.18, 1.05, 13.3},
        {"two tasks, calibrated", PublishedTwoTasks(Prior::Calibrated), 0.331, 16.6, 4.8, 34.4},
    };
    const double combined = std::sqrt(1.1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CovariateBuffers buffers;
        const CovariateFigures f = ComputeCovariateTest(c.in, 0, buffers);
        ASSERT_TRUE(f.Bayes) << f.Failure;
        // Sorting has to come before the indexed reads below, which take order statistics from the
        // array.
        std::sort(buffers.P.begin(), buffers.P.end()); // left in draw order: the limits are selected
        EXPECT_EQ(f.Bayes->PctBelowUpper, 100 * buffers.P[97500]);
        EXPECT_EQ(f.Bayes->PctBelowOneSidedLower, 100 * buffers.P[4999]);
        const CovariateBayes& b = *f.Bayes;
        // Standard error of the mean probability. The checks below scale it: by 100 for
        // percentages, by 2 for a two-tailed p.
        const double seP = StandardError(buffers.P) * combined;
        const bool one = c.in.Tasks.size() == 1;
        // The sorted probabilities give the limits of 100 P; for two tasks mirrored when P > 0.5.
        const double seLower = 100 * QuantileStandardError(buffers.P, 2500, 0.025) * combined;
        // Rank 97501 counted from one is the element at index 97500, the one compared with the
        // upper limit above.
        const double seUpper = 100 * QuantileStandardError(buffers.P, 97501, 0.975) * combined;
        // Half a unit of the last printed digit, found by counting the characters after the point:
        // 0.0518 has four decimals and gives 0.00005, 0.331 has three and gives 0.0005. The figure
        // must contain a decimal point, and trailing zeros would not be counted.
        const double half = [](double printed) {
            const std::string s = FormatC("%.10g", printed);
            const auto point = s.find('.');
            return 0.5 * std::pow(10.0, -static_cast<double>(s.size() - point - 1));
        }(c.p);
        // A two-tailed p is twice a tail probability, so its error is twice that of P; hence the
        // factor 2 for two tasks.
        EXPECT_NEAR(one ? b.OneTailedP : b.TwoTailedP, c.p, 4 * (one ? 1 : 2) * seP + half);
        const double pct = one ? b.PctBelow : b.PctMoreExtreme;
        // The 0.005 is half a unit of 5.18. The two-task figure, 16.6, is held to the same
        // allowance although it is printed to one decimal only.
        EXPECT_NEAR(pct, c.pct, 4 * 100 * seP + 0.005);
        const double lower = one ? b.PctBelowLower : b.PctMoreExtremeLower;
        const double upper = one ? b.PctBelowUpper : b.PctMoreExtremeUpper;
        // When P exceeds 0.5 the percentage is 100 minus the one below, so its lower limit comes
        // from the upper end of the sorted draws and takes that end's standard error.
        EXPECT_NEAR(lower, c.pctLower, 4 * (one || b.P <= 0.5L ? seLower : seUpper) + 0.05);
        EXPECT_NEAR(upper, c.pctUpper, 4 * (one || b.P <= 0.5L ? seUpper : seLower) + 0.05);
        // Monte Carlo sized: a wrong posterior moves these by more.
        EXPECT_LT(4 * 2 * seP, 0.004);
    }
    CovariateBuffers buffers;
    // buffers.P now holds the draws of this run, and the standard error in the check below is
    // taken from them, not from the calibrated run.
    const CovariateFigures standard = ComputeCovariateTest(PublishedTwoTasks(Prior::Standard), 0, buffers);
    ASSERT_TRUE(standard.Bayes);
    EXPECT_NEAR(standard.Bayes->TwoTailedP, 0.316, 4 * 2 * StandardError(buffers.P) * combined + 0.0005);
}

// The scores lie below, above and exactly on the control mean, so z is negative, positive and zero
// in turn.
TEST_F(CovariateTest, WithoutCovariatesOneTaskIsTheSingleTaskEstimateBitForBit)
{
    // The same variates (chi-square on n - 1, then a normal) and the same arithmetic.
    for (const double score : {0.028149213, 0.3, 0.16462360325}) {
        // Without covariates the correlation matrix shrinks to the single element 1.
        const CovariateInputs in{kN, {{"", kTaskA.Mean, kTaskA.SD, score}}, {}, {1}, Prior::Standard};
        CovariateBuffers buffers;
        const CovariateFigures f = ComputeCovariateTest(in, 0, buffers);
        CaseBuffers single;
        const CaseFigures s = ComputeCaseFigures({kTaskA.Mean, kTaskA.SD, 28, score}, 0, single);
        ASSERT_TRUE(f.Bayes && s.Bayes && s.EffectLimits);
        // The comparisons are exact on purpose of the test's claim: both routes must use the same
        // variates in the same order and round alike, so a mere regrouping of the arithmetic in
        // either one can fail here.
        EXPECT_EQ(f.Bayes->P, s.Bayes->P);
        EXPECT_EQ(f.Bayes->PctBelowLower, s.Bayes->TwoSidedLower);
        EXPECT_EQ(f.Bayes->PctBelowUpper, s.Bayes->TwoSidedUpper);
        EXPECT_EQ(f.Bayes->PctBelowOneSidedLower, s.Bayes->OneSidedLower);
        EXPECT_EQ(f.Bayes->PctBelowOneSidedUpper, s.Bayes->OneSidedUpper);
        EXPECT_EQ(f.Bayes->ZLower, s.EffectLimits->TwoSidedLower);
        EXPECT_EQ(f.Bayes->ZUpper, s.EffectLimits->TwoSidedUpper);
        EXPECT_EQ(f.Conditional->Z, *s.Zcc);
        EXPECT_EQ(f.Df, 27);
    }
}

TEST_F(CovariateTest, WithoutCovariatesTheStandardPriorIsTheTwoTaskTestBitForBit)
{
    const CovariateInputs in{kN, {kTaskA, kTaskB}, {}, {1, kRab, kRab, 1}, Prior::Standard};
    CovariateBuffers buffers;
    const CovariateFigures f = ComputeCovariateTest(in, 0, buffers);
    DifferenceBuffers difference;
    // A newly built stream puts the two-task function at the start of the uniform sequence. The
    // scope must stay alive through the call below, and a stream already used would give other
    // draws.
    distrib::UniformStream stream;
    distrib::ScopedUniformStream scope(stream);
    const BayesianDifference d = BayesianStandardisedDifference(
        {kTaskA.Mean, kTaskA.SD, kTaskB.Mean, kTaskB.SD, kRab, 28, kTaskA.Value, kTaskB.Value}, difference);
    ASSERT_TRUE(f.Bayes);
    EXPECT_EQ(f.Bayes->P, d.P);
    // Both in draw order.
    EXPECT_EQ(buffers.Z, difference.Z);
    // Comparing the whole array is stronger than comparing P: two draws that changed places would
    // leave the mean almost unchanged but fail here.
    EXPECT_EQ(buffers.P, difference.P);
    EXPECT_EQ(f.Bayes->ZLower, d.ZdccLower);
    EXPECT_EQ(f.Bayes->PctBelowUpper, d.PctBelowUpper);
}

// Summary statistics of raw data drawn with the standard library's generator, and the patient.
struct RawCase {
    // Number of tasks (1 or 2), of covariates and of controls.
    int k, m, n;
    double farOff;  // the patient's covariates this many SDs from the controls' mean
    double loading; // how the tasks follow the covariates (negative: negative correlations)
};

struct Raw {
    // The outer index is the control, the inner one the task or covariate.
    std::vector<std::vector<double>> y, x; // per control
    CovariateInputs in;
};

// Makes controls from a linear model, then reduces them to the means, SDs and correlations the
// test takes as input, keeping the raw values for the least-squares check. The seed fixes the
// engine, so a failing case can be run again with the same data.
Raw DrawRaw(const RawCase& c, unsigned seed)
{
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal;
    Raw raw;
    const std::size_t k = c.k, m = c.m, p = k + m;
    for (int i = 0; i < c.n; ++i) {
        std::vector<double> x(m), y(k);
        // Covariate j has mean 40 + 10j and SD 3 + j, for example 50 and 4 for j = 1, so the
        // columns differ in both place and scale.
        for (std::size_t j = 0; j < m; ++j) x[j] = 40 + 10 * j + (3 + j) * normal(engine);
        for (std::size_t t = 0; t < k; ++t) {
            // With two tasks the second follows the first with slope -0.7, which makes their
            // residuals correlated. The first task must therefore be complete before t = 1 is
            // computed.
            y[t] = 100 * (t + 1) + 5 * normal(engine) + (t ? -0.7 : 0.5) * (k == 2 ? y[0] - 100 : 0);
            // The two tasks load on the covariates with opposite signs, and later covariates weigh
            // more: 0.3, 0.6, 0.9 times the loading.
            for (std::size_t j = 0; j < m; ++j) y[t] += c.loading * (t ? -1.0 : 1.0) * (j + 1) * 0.3 * x[j];
        }
        raw.x.push_back(x);
        raw.y.push_back(y);
    }
    // Turns the data from one row per control to one column per variable, tasks first, in the
    // order the correlation matrix needs.
    std::vector<std::vector<double>> columns(p);
    for (int i = 0; i < c.n; ++i) {
        for (std::size_t t = 0; t < k; ++t) columns[t].push_back(raw.y[i][t]);
        for (std::size_t j = 0; j < m; ++j) columns[k + j].push_back(raw.x[i][j]);
    }
    std::vector<Extended> mean(p), sd(p);
    for (std::size_t a = 0; a < p; ++a) {
        Extended s = 0;
        for (const double v : columns[a]) s += v;
        mean[a] = s / c.n;
        Extended q = 0;
        for (const double v : columns[a]) q += (v - mean[a]) * (v - mean[a]);
        // The divisor n - 1 must match the (n - 1) * S terms with which the sums of squares are
        // rebuilt from the summary statistics.
        sd[a] = tarnwick::xmath::sqrt(q / (c.n - 1));
    }
    raw.in.N = c.n;
    raw.in.Prior = Prior::Standard;
    raw.in.Correlations.assign(p * p, 0);
    for (std::size_t a = 0; a < p; ++a)
        for (std::size_t b = 0; b < p; ++b) {
            Extended q = 0;
            for (int i = 0; i < c.n; ++i) q += (columns[a][i] - mean[a]) * (columns[b][i] - mean[b]);
            // The diagonal is set to 1 outright, because dividing a variance by the square of its
            // rounded root may miss 1 by a last digit.
            raw.in.Correlations[a * p + b] = a == b ? 1.0 : static_cast<double>(q / (c.n - 1) / (sd[a] * sd[b]));
        }
    // The patient scores 1.8 SDs below the control mean on each task.
    for (std::size_t t = 0; t < k; ++t)
        raw.in.Tasks.push_back({"", static_cast<double>(mean[t]), static_cast<double>(sd[t]),
                                static_cast<double>(mean[t] - 1.8 * sd[t])});
    // The covariate values lie farOff SDs from the mean with alternating sign: with farOff 4 they
    // are +4, -4, +4 and so on.
    for (std::size_t j = 0; j < m; ++j)
        raw.in.Covariates.push_back({"", static_cast<double>(mean[k + j]), static_cast<double>(sd[k + j]),
                                     static_cast<double>(mean[k + j] + c.farOff * sd[k + j] * (j % 2 ? -1 : 1))});
    return raw;
}

TEST(CovariateClosedForm, AgreesWithLeastSquaresOnTheRawData)
{
    // The regression fitted to the raw data by the normal equations (another road than the
    // centred formulas from summary statistics): B*, E, mu* = (1, x*)'B*, s = sqrt(E_tt / (n - 1)),
    // the conditional correlation and z.
    const RawCase cases[] = {{1, 0, 5, 0, 0},  {1, 1, 6, 4, 1},   {1, 3, 12, 6, -1}, {1, 5, 8, 2, 0.5},
                             {2, 0, 4, 0, 0},  {2, 1, 28, 1, 1},  {2, 2, 9, 5, -1},  {2, 5, 10, 3, 2},
                             {2, 4, 200, 8, -0.5}};
    // The seed moves on with each case, so a case added in the middle changes the data of those
    // after it.
    unsigned seed = 1;
    for (const RawCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "k " << c.k << " m " << c.m << " n " << c.n);
        const Raw raw = DrawRaw(c, seed++);
        const std::size_t k = c.k, m = c.m;
        // The leading column of ones carries the intercept, giving B the same row order as the
        // coefficients under test.
        Mat X(c.n, m + 1), Y(c.n, k);
        for (int i = 0; i < c.n; ++i) {
            X(i, 0) = 1;
            for (std::size_t j = 0; j < m; ++j) X(i, j + 1) = raw.x[i][j];
            for (std::size_t t = 0; t < k; ++t) Y(i, t) = raw.y[i][t];
        }
        const Mat Xt = Transpose(X);
        const Mat B = Inverse(Xt * X) * (Xt * Y);
        const Mat fitted = X * B;
        // Residual sums of squares and cross-products over the controls, taken directly from the
        // residuals and so without the large subtraction in NonCentred.
        Mat E(k, k);
        for (std::size_t a = 0; a < k; ++a)
            for (std::size_t b = 0; b < k; ++b)
                for (int i = 0; i < c.n; ++i) E(a, b) += (Y(i, a) - fitted(i, a)) * (Y(i, b) - fitted(i, b));

        const CovariateRegression g = RegressOnCovariates(raw.in);
        const ConditionalFigures f = ComputeConditionalFigures(raw.in);
        // The tolerance is relative for scales above 1 and absolute below: 1e-9 at a scale of 0.2,
        // 1e-6 at a scale of 1000.
        const auto close = [](Extended ours, Extended theirs, Extended scale) {
            return tarnwick::xmath::fabs(ours - theirs) <= 1e-9L * std::max(Extended(1), tarnwick::xmath::fabs(scale));
        };
        for (std::size_t i = 0; i < (m + 1) * k; ++i) EXPECT_TRUE(close(g.B[i], B.a[i], B.a[i])) << "B " << i;
        // The off-diagonal elements may be near zero, so E is measured against the first task's
        // residual sum of squares instead of each element's own size.
        for (std::size_t i = 0; i < k * k; ++i) EXPECT_TRUE(close(g.E[i], E.a[i], E(0, 0))) << "E " << i;
        std::vector<Extended> z(k), s(k);
        for (std::size_t t = 0; t < k; ++t) {
            Extended mu = B(0, t);
            for (std::size_t j = 0; j < m; ++j) mu += B(j + 1, t) * raw.in.Covariates[j].Value;
            s[t] = tarnwick::xmath::sqrt(E(t, t) / (c.n - 1));
            z[t] = (raw.in.Tasks[t].Value - mu) / s[t];
            EXPECT_TRUE(close(g.ConditionalMeans[t], mu, s[t])) << "mu* " << t;
        }
        EXPECT_TRUE(close(f.MeanA, g.ConditionalMeans[0], s[0]));
        EXPECT_TRUE(close(f.SDA, s[0], s[0]));
        if (k == 1) {
            // One task ends here: SDB and R are optional values, dereferenced below for two tasks
            // only. The check of L_X further down is thus also reached by two-task cases only.
            EXPECT_TRUE(close(f.Z, z[0], 1));
            continue;
        }
        const Extended r = E(0, 1) / tarnwick::xmath::sqrt(E(0, 0) * E(1, 1));
        EXPECT_TRUE(close(*f.SDB, s[1], s[1]));
        EXPECT_TRUE(close(*f.R, r, 1));
        EXPECT_TRUE(close(f.Z, (z[0] - z[1]) / tarnwick::xmath::sqrt(2 - 2 * r), 1));

        // L_X L_X' = (X'X)^-1.
        const std::size_t rows = m + 1;
        Mat L(rows, rows);
        for (std::size_t i = 0; i < rows * rows; ++i) L.a[i] = g.RootXtXInverse[i];
        // A matrix has many square roots, so the factor is judged by its product with its own
        // transpose and not element by element.
        const Mat product = L * Transpose(L), inverse = Inverse(Xt * X);
        for (std::size_t i = 0; i < rows * rows; ++i)
            EXPECT_NEAR(static_cast<double>(product.a[i]), static_cast<double>(inverse.a[i]),
                        1e-9 * std::fabs(static_cast<double>(inverse.a[0])))
                << "L_X " << i;
    }
}

// The posterior by the non-centred formulas and the standard library's generator: sigma^2 =
// E / chi-square, or Sigma^-1 ~ Wishart built as a sum of outer products of normals (with the
// calibrated prior's rejection step); B = B* + L_X Z L_Sigma' with L_X the lower Cholesky
// factor of (X'X)^-1; Phi by erfc.
std::vector<double> ReferenceProbabilities(const CovariateInputs& in, std::size_t draws)
{
    // A different generator from the one under test: agreement cannot come from shared uniforms.
    std::mt19937_64 engine(20261216);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    const Normal r = NonCentred(in);
    const std::size_t k = in.Tasks.size(), m = in.Covariates.size();
    const Mat LX = CholeskyLower(r.XtXInverse);
    // The patient's row of the design matrix, (1, x*). Its first element stays 1 for the
    // intercept.
    std::vector<Extended> design(m + 1, 1);
    for (std::size_t j = 0; j < m; ++j) design[j + 1] = in.Covariates[j].Value;
    const Extended n = in.N;
    std::vector<double> p;
    for (std::size_t d = 0; d < draws; ++d) {
        Mat LS(k, k);
        if (k == 1) {
            // The degrees of freedom are those left after the intercept and m slopes: 7 controls
            // and 2 covariates leave 4.
            std::chi_squared_distribution<double> chi(static_cast<double>(n - m - 1));
            LS(0, 0) = tarnwick::xmath::sqrt(r.E(0, 0) / chi(engine));
        } else {
            const bool calibrated = in.Prior == Prior::Calibrated;
            // For n = 6 and m = 1 this is 3 under the calibrated prior and 5 under the standard
            // one. It is a whole number, which lets the Wishart matrix be summed from that many
            // outer products.
            const Extended df = calibrated ? n - m - 2 : n - m;
            Mat scale = r.E;
            // The calibrated prior also shrinks the scale matrix, by 3/4 for n = 6 and m = 1.
            if (calibrated)
                for (Extended& v : scale.a) v *= (n - m - 2) / (n - m - 1);
            // With root * root' equal to the inverse scale, root times a standard normal pair has
            // the inverse scale as its covariance, which is what a Wishart summand needs.
            const Mat root = CholeskyLower(Inverse(scale));
            Mat sigma(2, 2);
            // A rejected matrix is thrown away whole and built again from new normals. Keeping
            // part of it would distort the distribution of the accepted ones.
            for (;;) {
                Mat W(2, 2);
                for (int i = 0; i < static_cast<int>(df); ++i) {
                    Mat g(2, 1);
                    g(0, 0) = normal(engine);
                    g(1, 0) = normal(engine);
                    const Mat y = root * g;
                    W = [&] {
                        Mat w = W;
                        for (std::size_t a = 0; a < 2; ++a)
                            for (std::size_t b = 0; b < 2; ++b) w(a, b) += y(a, 0) * y(b, 0);
                        return w;
                    }();
                }
                // W is a draw of the inverse covariance matrix. At least two summands are needed
                // for it to be invertible.
                sigma = Inverse(W);
                const Extended rho = sigma(0, 1) / tarnwick::xmath::sqrt(sigma(0, 0) * sigma(1, 1));
                if (!calibrated) break;
                const double u = uniform(engine);
                // A uniform u passes with probability sqrt(1 - rho^2): at rho = 0.6 it must not
                // exceed 0.8, so strongly correlated matrices are kept less often.
                if (u * u <= 1 - rho * rho) break;
            }
            LS = CholeskyLower(sigma);
        }
        Mat Z(m + 1, k);
        for (Extended& v : Z.a) v = normal(engine);
        // L_X gives the coefficients their covariance across intercept and slopes, L_Sigma' gives
        // it across tasks. The mean B* is left out here and enters through muStar below.
        const Mat drawn = LX * Z * Transpose(LS);
        std::vector<Extended> u(k);
        for (std::size_t t = 0; t < k; ++t) {
            Extended mu = r.muStar[t];
            for (std::size_t j = 0; j <= m; ++j) mu += design[j] * drawn(j, t);
            // The variance of a task is the sum of squares along its row of the factor. The first
            // row has a single element, so the extra term applies to the second task alone.
            u[t] = (in.Tasks[t].Value - mu) / tarnwick::xmath::sqrt(LS(t, 0) * LS(t, 0) + (k == 2 && t == 1 ? LS(1, 1) * LS(1, 1) : 0));
        }
        Extended z = u[0];
        if (k == 2) {
            // Variances and covariance are rebuilt from the Cholesky factor, the covariance being
            // LS(1, 0) * LS(0, 0).
            const Extended sa2 = LS(0, 0) * LS(0, 0), sb2 = LS(1, 0) * LS(1, 0) + LS(1, 1) * LS(1, 1);
            const Extended rho = LS(1, 0) * LS(0, 0) / tarnwick::xmath::sqrt(sa2 * sb2);
            z = (u[0] - u[1]) / tarnwick::xmath::sqrt(2 - 2 * rho);
        }
        // Phi(z) = erfc(-z / sqrt(2)) / 2, which keeps its relative accuracy in the lower tail.
        p.push_back(0.5 * std::erfc(-static_cast<double>(z) / std::sqrt(2.0)));
    }
    return p;
}

TEST_F(CovariateTest, DrawsAgreeWithAnIndependentSampler)
{
    struct Case {
        RawCase raw;
        Prior prior;
    };
    // Small samples beside larger ones, both priors, and a case without covariates. The third and
    // fourth have the same shape but different seeds, so they do not share data.
    const Case cases[] = {{{1, 2, 7, 3, 1}, Prior::Standard},     {{1, 5, 40, 1, -1}, Prior::Standard},
                          {{2, 1, 6, 2, 1}, Prior::Standard},     {{2, 1, 6, 2, 1}, Prior::Calibrated},
                          {{2, 3, 15, 4, -1}, Prior::Calibrated}, {{2, 0, 28, 0, 0}, Prior::Calibrated}};
    unsigned seed = 100;
    // The length of the spans sets the number of draws; the draw-order test below asks for 40 in
    // the same way.
    std::vector<double> z(kDrawCount), p(kDrawCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "k " << c.raw.k << " m " << c.raw.m << " n " << c.raw.n << " "
                                          << PriorName(c.prior));
        // DrawRaw fills in the standard prior, so the prior of the case has to be set afterwards.
        CovariateInputs in = DrawRaw(c.raw, seed++).in;
        in.Prior = c.prior;
        const double P = static_cast<double>(CovariateDraws(in, z, p));
        const std::vector<double> ref = ReferenceProbabilities(in, 40000);
        // The two samples are independent, so their standard errors add in squares.
        EXPECT_NEAR(P, Mean(ref), 4 * std::hypot(StandardError(p), StandardError(ref)));
    }
}

TEST_F(CovariateTest, EachDrawTakesItsVariatesInTheDocumentedOrder)
{
    // One task, two covariates: c ~ chi2(n - 3), then z_0, z_1, z_2. Two tasks, one covariate,
    // calibrated: c1 ~ chi2(n - 3), c2 ~ chi2(n - 4), z0, u (again from c1 while u^2 > 1 - rho^2),
    // then z_{0,A}, z_{0,B}, z_{1,A}, z_{1,B}. Each z is checked against the closed formulas.
    CovariateInputs one = DrawRaw({1, 2, 9, 2, 1}, 7).in;
    // Nine controls and one covariate leave 6 degrees of freedom for the first chi-square and 5
    // for the second.
    CovariateInputs two = DrawRaw({2, 1, 9, 2, -1}, 8).in;
    two.Prior = Prior::Calibrated;
    for (const CovariateInputs* in : {&one, &two}) {
        const std::size_t k = in->Tasks.size(), m = in->Covariates.size();
        SCOPED_TRACE(::testing::Message() << k << " tasks");
        const Normal r = NonCentred(*in);
        // The documented root of (X'X)^-1, the centred one (the test below checks L_X L_X' = (X'X)^-1).
        const CovariateRegression g = RegressOnCovariates(*in);
        Mat LX(m + 1, m + 1);
        for (std::size_t i = 0; i < LX.a.size(); ++i) LX.a[i] = g.RootXtXInverse[i];
        const std::int32_t n = static_cast<std::int32_t>(in->N);
        // Lives outside the loop so that its state runs on from draw to draw. The scope and the
        // distribution objects are made anew for each draw, and nothing but this stream carries
        // over.
        distrib::UniformStream byHand;
        std::vector<double> expected;
        int rejected = 0;
        for (int draw = 0; draw < 40; ++draw) {
            distrib::ScopedUniformStream scope(byHand);
            distrib::tNormal_distribution normal(0, 1);
            Mat LS(k, k);
            if (k == 1) {
                distrib::tChi_square_distribution chi(n - static_cast<std::int32_t>(m) - 1);
                LS(0, 0) = tarnwick::xmath::sqrt(r.E(0, 0) / static_cast<double>(chi.RandomValue()));
            } else {
                // Sigma^-1 = L B B' L' with L L' = scale^-1, B lower: sqrt(c1), z0, sqrt(c2).
                const std::int32_t df = n - static_cast<std::int32_t>(m) - 2;
                distrib::tChi_square_distribution chi1(df), chi2(df - 1);
                Mat scale = r.E;
                for (Extended& v : scale.a) v *= (n - m - 2.0L) / (n - m - 1.0L);
                const Mat L = CholeskyLower(Inverse(scale));
                for (;;) {
                    Mat Bt(2, 2);
                    // The order of these three statements is the order in which the stream is
                    // consumed: c1, c2, z0. Swapping them gives a valid sample but other numbers,
                    // and the comparison fails.
                    Bt(0, 0) = std::sqrt(static_cast<double>(chi1.RandomValue()));
                    Bt(1, 1) = std::sqrt(static_cast<double>(chi2.RandomValue()));
                    Bt(1, 0) = static_cast<double>(normal.RandomValue());
                    const Mat LB = L * Bt;
                    const Mat sigma = Inverse(LB * Transpose(LB));
                    const Extended rho = sigma(0, 1) / tarnwick::xmath::sqrt(sigma(0, 0) * sigma(1, 1));
                    // Taken after the matrix is complete and on every pass, so an accepted draw
                    // uses up a uniform here as well.
                    const Extended u = distrib::UniformRandom();
                    if (u * u <= 1 - rho * rho) {
                        LS = CholeskyLower(sigma);
                        break;
                    }
                    ++rejected;
                }
            }
            Mat Z(m + 1, k);
            // Storage is row by row, so this fills the intercept for A, then for B, then the first
            // slope for A and for B.
            for (Extended& v : Z.a) v = static_cast<double>(normal.RandomValue());
            const Mat drawn = LX * Z * Transpose(LS);
            std::vector<Extended> u(k);
            Extended sd[2] = {LS(0, 0), 0};
            if (k == 2) sd[1] = tarnwick::xmath::sqrt(LS(1, 0) * LS(1, 0) + LS(1, 1) * LS(1, 1));
            for (std::size_t t = 0; t < k; ++t) {
                Extended mu = r.muStar[t] + drawn(0, t);
                for (std::size_t j = 0; j < m; ++j) mu += in->Covariates[j].Value * drawn(j + 1, t);
                u[t] = (in->Tasks[t].Value - mu) / sd[t];
            }
            // LS(1, 0) / sd[1] is the correlation of the tasks: the first task's SD is a factor of
            // both the covariance and the denominator and cancels.
            expected.push_back(static_cast<double>(
                k == 1 ? u[0] : (u[0] - u[1]) / tarnwick::xmath::sqrt(2 - 2 * LS(1, 0) / sd[1])));
        }
        // Without a rejection the repeat path would go untested and the order check would pass too
        // easily.
        if (k == 2) {
            EXPECT_GT(rejected, 0) << "no draw met the rejection step: the case shows too little";
        }
        std::vector<double> z(expected.size()), p(expected.size());
        distrib::UniformStream ours;
        {
            distrib::ScopedUniformStream scope(ours);
            CovariateDraws(*in, z, p);
        }
        // Equal end states show that both sides took the same number of uniforms, rejected
        // attempts included; a surplus variate after the last draw would not show in the z values.
        EXPECT_EQ(ours.Seed1, byHand.Seed1);
        EXPECT_EQ(ours.Seed2, byHand.Seed2);
        std::sort(expected.begin(), expected.end());
        for (std::size_t i = 0; i < z.size(); ++i)
            EXPECT_NEAR(z[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i]))) << "draw " << i;
    }
}

TEST_F(CovariateTest, ThreadCountChangesNoBit)
{
    // The calibrated prior's rejection step takes a varying number of uniforms per draw: the
    // stitched segments must still fall in step with the plain sequence.
    CovariateInputs calibrated = DrawRaw({2, 3, 9, 2, 1}, 11).in;
    calibrated.Prior = Prior::Calibrated;
    const CovariateInputs one = DrawRaw({1, 4, 10, 3, -1}, 12).in;
    for (const CovariateInputs* in : {static_cast<const CovariateInputs*>(&calibrated), &one}) {
        // The run on one thread is the reference, kept in its own buffers so that the threaded
        // runs cannot overwrite it.
        CovariateBuffers plain;
        const CovariateFigures base = ComputeCovariateTest(*in, 1, plain);
        ASSERT_TRUE(base.Bayes) << base.Failure;
        for (const unsigned threads : {2u, 5u}) {
            CovariateBuffers buffers;
            const CovariateFigures f = ComputeCovariateTest(*in, threads, buffers);
            ASSERT_TRUE(f.Bayes);
            EXPECT_EQ(f.Bayes->P, base.Bayes->P) << threads << " threads";
            // P alone could agree by chance of rounding; the full array shows that each draw
            // landed in the same place.
            EXPECT_EQ(buffers.Z, plain.Z) << threads << " threads";
        }
    }
}

TEST(CovariateFields, KeysOfEachTest)
{
    // Joins the keys with a space after each one, the last included, which is why the expected
    // strings end in a space. Order counts as well as spelling.
    const auto keys = [](int tasks) {
        std::string text;
        for (const Field& field : CovariateFields(tasks)) text += std::string(field.Key) + " ";
        return text;
    };
    EXPECT_EQ(keys(1), "df conditional_mean_a conditional_sd_a z_ccc z_ccc_two_sided_lower z_ccc_two_sided_upper one_tailed_p two_tailed_p "
                       "pct_below pct_below_two_sided_lower pct_below_two_sided_upper pct_below_one_sided_lower pct_below_one_sided_upper "
                       "draws ");
    // Two tasks add B's conditional mean and SD, the conditional correlation, the more-extreme
    // percentages and the prior, and name the effect z_dccc instead of z_ccc.
    EXPECT_EQ(keys(2), "df conditional_mean_a conditional_sd_a conditional_mean_b conditional_sd_b conditional_r z_dccc "
                       "z_dccc_two_sided_lower z_dccc_two_sided_upper one_tailed_p two_tailed_p pct_below pct_below_two_sided_lower pct_below_two_sided_upper "
                       "pct_more_extreme pct_more_extreme_two_sided_lower pct_more_extreme_two_sided_upper prior draws ");

    // pct_more_extreme mirrors the limits when P > 0.5: a patient better on A than on B.
    CovariateInputs in = PublishedTwoTasks(Prior::Standard);
    // After the swap B holds 0.028149, well below its mean, and the next line puts A at 0.3, above
    // its mean of 0.164624. The difference is then positive and P lies above 0.5.
    std::swap(in.Tasks[0].Value, in.Tasks[1].Value);
    in.Tasks[0].Value = 0.3;
    CovariateBuffers buffers;
    const CovariateFigures f = ComputeCovariateTest(in, 0, buffers);
    ASSERT_TRUE(f.Bayes && f.Bayes->P > 0.5L);
    EXPECT_NEAR(f.Bayes->PctMoreExtreme, 100 - f.Bayes->PctBelow, 1e-12);
    // Taking 100 minus a value reverses the order, so the lower limit comes from the upper one and
    // the other way round.
    EXPECT_EQ(f.Bayes->PctMoreExtremeLower, 100 - f.Bayes->PctBelowUpper);
    EXPECT_EQ(f.Bayes->PctMoreExtremeUpper, 100 - f.Bayes->PctBelowLower);
}

// Two nearly collinear covariates (r = 1 - 1e-12, a condition number of about 2e12) and a
// patient off their line: the conditional mean's posterior spreads over hundreds of thousands
// of SDs, many draws' z lie beyond the normal Cdf's range and have probability 0 or 1, and the
// test is computed (P near 1/2), the same on any number of threads. A patient whose every draw
// lies beyond on one side still gets the Cdf's error: the result would be 100%.
TEST(CovariateTestsTest, DrawsBeyondTheCdfRangeCountAsZeroOrOne)
{
    // The covariates lie one SD above and one SD below their means and, being equally related to
    // the task, cancel: the conditional mean stays 100. They explain 2 * 0.25 / (1 + r), about a
    // quarter, of the variance, so the SD is 15 * sqrt(0.75) = 12.9904.
    const CovariateInputs offTheLine{30,
                                     {{"", 100, 15, 90}},
                                     {{"", 50, 10, 60}, {"", 50, 10, 40}},
                                     {1, 0.5, 0.5, 0.5, 1, 0.999999999999, 0.5, 0.999999999999, 1},
                                     Prior::Calibrated};
    CovariateBuffers buffers;
    const CovariateFigures f = ComputeCovariateTest(offTheLine, 1, buffers);
    ASSERT_TRUE(f.Bayes) << f.Failure;
    EXPECT_PRINTED(f.Bayes->OneTailedP, "0.4998402");
    EXPECT_PRINTED(f.Bayes->ZLower, "-513236.9062");
    EXPECT_PRINTED(f.Bayes->ZUpper, "512119.1005");
    EXPECT_PRINTED(f.Conditional->MeanA, "100.0000");
    EXPECT_PRINTED(f.Conditional->SDA, "12.9904");
    // The buffers are used again, which replaces the draws of the first run; f keeps its own
    // figures for the comparison.
    const CovariateFigures threaded = ComputeCovariateTest(offTheLine, 3, buffers);
    ASSERT_TRUE(threaded.Bayes) << threaded.Failure;
    EXPECT_EQ(threaded.Bayes->P, f.Bayes->P);

    // The score is 100 / 0.001 = 100000 SDs above the mean, and a patient one SD out on the
    // covariate changes little about that.
    const CovariateInputs farOut{30, {{"", 0, 0.001, 100}}, {{"", 50, 10, 60}}, {1, 0.5, 0.5, 1}, Prior::Calibrated};
    const CovariateFigures all = ComputeCovariateTest(farOut, 0, buffers);
    // The failure is reported in the result, not thrown: Bayes stays empty and the text names the
    // test before the message.
    EXPECT_FALSE(all.Bayes);
    EXPECT_EQ(all.Failure, "Bayesian test: " + distrib::MessageText(distrib::kArgumentTooLarge));
}

} // namespace
