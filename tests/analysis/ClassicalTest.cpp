// The classical counterpart: the single-case t-test and the non-central t interval, checked
// against independently computed values, across the series and the quadrature, and at
// non-centralities where the series gives up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "analysis/CaseFigures.h"
#include "analysis/Classical.h"
#include "common/NumberFormat.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;

std::string Fixed(double value, int decimals) { return FormatFixed(value, decimals, '.'); }

TEST(ClassicalTest, PublishedSingleCaseExample)
{
    // m = 0, s = 1, x = -1.754857, n = 28.
    const TTestResult t = SingleCaseTTest(28, 0, 1, -1.754857);
    EXPECT_EQ(Fixed(t.T, 5), "-1.72434");
    EXPECT_EQ(t.Df, 27);
    EXPECT_EQ(Fixed(t.OneTailedP, 6), "0.048040");
    EXPECT_DOUBLE_EQ(t.TwoTailedP, 2 * t.OneTailedP);

    const NoncentralInterval ci = NoncentralTInterval(28, -1.754857);
    EXPECT_EQ(ci.Method, NoncentralMethod::Series);
    EXPECT_EQ(Fixed(ci.PctLower, 3), "0.956");
    EXPECT_EQ(Fixed(ci.PctUpper, 3), "12.438");
    EXPECT_EQ(Fixed(ci.EffectLower, 4), "-2.3433");
    EXPECT_EQ(Fixed(ci.EffectUpper, 4), "-1.1534");
    EXPECT_DOUBLE_EQ(ci.EffectLower, ci.DeltaLower / std::sqrt(28.0));
}

TEST(ClassicalTest, TTestTailsFollowStudentT)
{
    // 2.093024 is the 97.5% point of t on 19 df: the score sits at p = .025 one-tailed.
    const double x = 2.093024 * std::sqrt(21.0 / 20.0);
    for (const double sign : {1.0, -1.0}) {
        const TTestResult t = SingleCaseTTest(20, 0, 1, sign * x);
        EXPECT_NEAR(t.T, sign * 2.093024, 1e-12);
        EXPECT_NEAR(t.OneTailedP, 0.025, 1e-7);
        EXPECT_NEAR(t.TwoTailedP, 0.05, 2e-7);
    }
    const TTestResult centre = SingleCaseTTest(20, 50, 10, 50);
    EXPECT_EQ(centre.OneTailedP, 0.5);
    EXPECT_EQ(centre.TwoTailedP, 1.0);
    EXPECT_THROW(SingleCaseTTest(20, 0, 1e-300, 1e300), ClassicalError); // t overflows
}

TEST(ClassicalTest, QuadratureMatchesClosedForms)
{
    // delta = 0 is Student's t; t = 0 is Phi(-delta).
    for (const double df : {2.0, 7.0, 120.0}) {
        const boost::math::students_t_distribution<double> student(df);
        for (const double t : {-30.0, -2.5, 0.4, 6.0})
            EXPECT_NEAR(NoncentralTCdfByQuadrature(df, 0, t), boost::math::cdf(student, t), 1e-12) << df << " " << t;
        for (const double delta : {-3.0, 0.7, 5.0})
            EXPECT_NEAR(NoncentralTCdfByQuadrature(df, delta, 0), boost::math::cdf(boost::math::normal(), -delta), 1e-12);
    }
}

TEST(ClassicalTest, SeriesAndQuadratureFindTheSameLimits)
{
    struct Case {
        double df, tObs;
    };
    for (const Case c : {Case{2, -9.3}, Case{2, 0.3}, Case{9, 3}, Case{19, -8.944}, Case{27, 100}, Case{99, 0},
                         Case{999, -40}, Case{1e6, 2}, Case{9, 1581}, Case{19, 15811}, Case{2, 3000}}) {
        for (const double p : {0.975, 0.025}) {
            const double series = NoncentralityAt(c.df, c.tObs, p, NoncentralMethod::Series);
            const double quadrature = NoncentralityAt(c.df, c.tObs, p, NoncentralMethod::Quadrature);
            EXPECT_NEAR(quadrature, series, 1e-8 * std::max(1.0, std::fabs(series)))
                << "df " << c.df << " t " << c.tObs << " p " << p;
        }
    }
}

TEST(ClassicalTest, ExtremeNoncentralitiesStillGiveFiniteOrderedLimits)
{
    // Mean 0, SD 0.001, score 5, n 10: tObs = 5000 sqrt(10); and far beyond the series' range.
    struct Case {
        std::int32_t n;
        double zcc;
    };
    for (const Case c : {Case{10, 5000}, Case{3, 65536}, Case{20, -1e6}, Case{1000000, 500}, Case{2147483647, 50},
                         Case{2147483647, 0.1}}) {
        SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.zcc));
        const NoncentralInterval ci = NoncentralTInterval(c.n, c.zcc);
        EXPECT_TRUE(std::isfinite(ci.EffectLower) && std::isfinite(ci.EffectUpper));
        EXPECT_LT(ci.EffectLower, ci.EffectUpper);
        EXPECT_LT(ci.EffectLower, c.zcc);
        EXPECT_GT(ci.EffectUpper, c.zcc);
        EXPECT_LE(ci.PctLower, ci.PctUpper);
        const double tObs = c.zcc * std::sqrt(static_cast<double>(c.n));
        if (std::fabs(tObs) >= kAsymptoticKappa * std::sqrt(2.0 * (c.n - 1))) {
            EXPECT_EQ(ci.Method, NoncentralMethod::Asymptotic);
        } else if (std::fabs(tObs) > kSeriesLimit) {
            EXPECT_EQ(ci.Method, NoncentralMethod::Quadrature);
        }
    }
    const NoncentralInterval far = NoncentralTInterval(10, 5000);
    EXPECT_EQ(Fixed(far.EffectLower, 4), "2738.8102");
    EXPECT_EQ(Fixed(far.EffectUpper, 4), "7269.1831");
    EXPECT_EQ(Fixed(far.PctLower, 4), "100.0000");
}

TEST(ClassicalTest, AsymptoticFormAgreesWithTheQuadratureWhereItTakesOver)
{
    // From |tObs| = 1000 sqrt(2 df) on, across the range of df; the quadrature is the reference.
    for (const double df : {2.0, 19.0, 999.0, 1e6, 2147483646.0}) {
        for (const double factor : {1.0, 30.0}) {
            for (const double sign : {1.0, -1.0}) {
                const double tObs = sign * factor * kAsymptoticKappa * std::sqrt(2 * df);
                for (const double p : {0.975, 0.025}) {
                    const double quadrature = NoncentralityAt(df, tObs, p, NoncentralMethod::Quadrature);
                    const double asymptotic = NoncentralityAt(df, tObs, p, NoncentralMethod::Asymptotic);
                    // At most 1.2e-11 apart, at df 2 where the form takes over: 4e-9 in delta.
                    EXPECT_NEAR(asymptotic, quadrature, 5e-11 * std::fabs(quadrature))
                        << "df " << df << " t " << tObs << " p " << p;
                }
            }
        }
    }
    // Below its range it is visibly off: the leading term alone misses by 2.5e-3 at tObs = 61.6.
    EXPECT_GT(std::fabs(NoncentralityAt(19, 61.6441, 0.975, NoncentralMethod::Asymptotic) -
                        NoncentralityAt(19, 61.6441, 0.975, NoncentralMethod::Series)),
              1e-5);
}

TEST(ClassicalTest, ScoresNearTheLargestDoubleGiveLimitsOrAnErrorAtOnce)
{
    // |z_cc| of 1e300 took the quadrature minutes of halving; it is the asymptotic form's now.
    for (const double zcc : {1e300, -1e300, 1e307}) {
        SCOPED_TRACE(zcc);
        const NoncentralInterval ci = NoncentralTInterval(20, zcc);
        EXPECT_EQ(ci.Method, NoncentralMethod::Asymptotic);
        EXPECT_LT(ci.EffectLower, ci.EffectUpper);
        EXPECT_TRUE(std::isfinite(ci.EffectLower) && std::isfinite(ci.EffectUpper));
        EXPECT_EQ(ci.PctLower, zcc > 0 ? 100 : 0);
    }
    // A batch row or single case with such a score: every figure, at once.
    CaseBuffers buffers;
    const CaseFigures figures = ComputeCaseFigures({0, 1, 20, 1e300}, 1, buffers);
    EXPECT_EQ(FailureText(figures), "");
    ASSERT_TRUE(figures.Interval.has_value());
    EXPECT_EQ(figures.Interval->Method, NoncentralMethod::Asymptotic);
    // Upper limit 1.9 tObs beyond the largest double: an error, not infinity.
    EXPECT_THROW(NoncentralTInterval(3, 1e308), ClassicalError);
    EXPECT_THROW(NoncentralTInterval(20, 1e308), ClassicalError); // tObs itself overflows
    EXPECT_THROW(NoncentralityAt(19, 1e308, 0.025, NoncentralMethod::Quadrature), ClassicalError);
}

TEST(ClassicalTest, IntervalMirrorsWithTheScore)
{
    for (const double z : {0.3, 2.0, 700.0}) {
        const NoncentralInterval up = NoncentralTInterval(15, z), down = NoncentralTInterval(15, -z);
        EXPECT_NEAR(up.EffectLower, -down.EffectUpper, 1e-9 * std::max(1.0, z));
        EXPECT_NEAR(up.EffectUpper, -down.EffectLower, 1e-9 * std::max(1.0, z));
        EXPECT_NEAR(up.PctLower, 100 - down.PctUpper, 1e-9);
    }
    const NoncentralInterval centre = NoncentralTInterval(28, 0);
    EXPECT_NEAR(centre.PctLower + centre.PctUpper, 100, 1e-9);
}

} // namespace
