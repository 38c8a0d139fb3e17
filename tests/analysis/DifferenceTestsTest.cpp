// The classical difference tests: the published example to its printed digits, a table of
// cases across r and n against independent computations (the t tails by quadrature of the
// t density, psi by bracketing the quartic), and the inputs where the closed forms would
// lose their accuracy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/tools/roots.hpp>

#include "analysis/Classical.h"
#include "analysis/DifferenceTests.h"
#include "tests/support/ReferenceCases.h"
#include "tests/support/TestSupport.h"

using tarnwick::Extended;

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;

const DissociationInputs& kPublished = tarnwick::test_support::kPublished;

// P(T > t), t >= 0, T Student t on df: the density integrated from t to infinity.
double UpperTailByQuadrature(double df, double t)
{
    const double logConstant = std::lgamma((df + 1) / 2) - std::lgamma(df / 2) - 0.5 * std::log(df * M_PI);
    const auto density = [&](double x) { return std::exp(logConstant - (df + 1) / 2 * std::log1p(x * x / df)); };
    return boost::math::quadrature::exp_sinh<double>().integrate(density, t, std::numeric_limits<double>::infinity());
}

// psi > 0 with a psi^4 + b psi^2 + c = 0, the coefficients as written, found by TOMS 748.
long double PsiByBracketing(const DissociationInputs& in)
{
    const long double r = in.R, n = in.N;
    const long double za = (static_cast<long double>(in.ScoreA) - in.MeanA) / in.SDA;
    const long double zb = (static_cast<long double>(in.ScoreB) - in.MeanB) / in.SDB;
    const long double a = (1 + r) * (1 - r * r);
    const long double b = (1 - r) * (4 * (n - 1) * (n - 1) + 4 * (1 + r) * (n - 1) + (1 + r) * (5 + r));
    const long double c = -2 * (za - zb) * (za - zb) * n * (n - 1) * (n - 1) / (n + 1);
    if (c == 0) return 0;
    const auto g = [&](long double psi) { return (a * psi * psi + b) * psi * psi + c; };
    std::uintmax_t iterations = 300;
    const auto root = boost::math::tools::toms748_solve(g, 0.0L, std::sqrt(-c / b) + 1, boost::math::tools::eps_tolerance<long double>(60),
                                                        iterations);
    return (root.first + root.second) / 2;
}

TEST(DifferenceTestsTest, PublishedExampleToThePrintedDigits)
{
    const UnstandardisedDifference u = UnstandardisedDifferenceTest(kPublished);
    EXPECT_PRINTED(u.T, "-0.666702839");
    EXPECT_EQ(u.Df, 27);
    EXPECT_PRINTED(u.TwoTailedP, "0.5106195");

    const RevisedStandardisedDifference r = RevisedStandardisedDifferenceTest(kPublished);
    EXPECT_PRINTED(r.Psi, "-1.014987894"); // the sign of z_a - z_b
    EXPECT_EQ(r.Df, 27);
    EXPECT_PRINTED(r.TwoTailedP, "0.3191212502");
    EXPECT_PRINTED(r.PctMoreExtreme, "15.95606251");
    EXPECT_DOUBLE_EQ(r.TwoTailedP, 2 * r.OneTailedP);
}

TEST(DifferenceTestsTest, AgreeWithIndependentComputationsAcrossRAndN)
{
    struct Scores {
        double ma, sa, mb, sb, xa, xb;
    };
    // Moderate and extreme differences, tasks on different scales, the patient above and below.
    const Scores scores[] = {{100, 15, 50, 10, 70, 45}, {0.5, 0.1, 0.4, 0.2, 0.46, 0.81}, {10, 2, 10, 2, 3, 13},
                             {0, 1, 0, 1, 0.3, 0.2}};
    for (const double r : {-0.9, -0.5, 0.0, 0.3, 0.58, 0.8, 0.95})
        for (const std::int32_t n : {5, 10, 28, 100, 1000})
            for (const Scores& s : scores) {
                const DissociationInputs in{s.ma, s.sa, s.mb, s.sb, r, n, s.xa, s.xb};
                SCOPED_TRACE(::testing::Message() << "r " << r << " n " << n << " x " << s.xa << " " << s.xb);
                const double df = n - 1.0;

                const UnstandardisedDifference u = UnstandardisedDifferenceTest(in);
                const double t = ((s.xa - s.ma) - (s.xb - s.mb)) /
                                 std::sqrt((s.sa * s.sa + s.sb * s.sb - 2 * r * s.sa * s.sb) * (n + 1.0) / n);
                EXPECT_NEAR(u.T, t, 1e-12 * std::max(1.0, std::fabs(t)));
                const double uTail = UpperTailByQuadrature(df, std::fabs(t));
                EXPECT_NEAR(u.TwoTailedP, 2 * uTail, 1e-10 + 1e-8 * uTail);

                const RevisedStandardisedDifference v = RevisedStandardisedDifferenceTest(in);
                const double psi = static_cast<double>(PsiByBracketing(in));
                EXPECT_NEAR(std::fabs(v.Psi), psi, 1e-12 * std::max(1.0, psi));
                const double zDifference = (s.xa - s.ma) / s.sa - (s.xb - s.mb) / s.sb;
                EXPECT_EQ(std::signbit(v.Psi), std::signbit(zDifference));
                const double vTail = UpperTailByQuadrature(df, psi);
                EXPECT_NEAR(v.OneTailedP, vTail, 1e-10 + 1e-8 * vTail);
                EXPECT_NEAR(v.PctMoreExtreme, 100 * vTail, 1e-8 + 1e-6 * vTail);
            }
}

TEST(DifferenceTestsTest, EqualStandardisedScoresGiveNoDifference)
{
    const RevisedStandardisedDifference v = RevisedStandardisedDifferenceTest({100, 15, 50, 10, -0.3, 20, 85, 40});
    EXPECT_EQ(v.Psi, 0.0);
    EXPECT_FALSE(std::signbit(v.Psi));
    EXPECT_EQ(v.TwoTailedP, 1.0);
    EXPECT_EQ(v.PctMoreExtreme, 50.0);
    const UnstandardisedDifference u = UnstandardisedDifferenceTest({10, 2, 20, 3, 0.5, 20, 8, 18});
    EXPECT_EQ(u.T, 0.0);
    EXPECT_EQ(u.TwoTailedP, 1.0);
}

TEST(DifferenceTestsTest, StayAccurateAtTheEdgesOfRAndN)
{
    // r next to +-1, where (1 - r) and (1 + r) vanish, a tiny difference, where the textbook
    // root -b + sqrt(b^2 - 4ac) cancels, and the largest n, where (n - 1)^2 is near 2^62.
    struct Case {
        double r;
        std::int32_t n;
        double xb;
    };
    for (const Case c : {Case{0.999999, 28, -1}, Case{-0.999999, 28, -1}, Case{0.9999999999999, 5, 0.5},
                         Case{0.3, 28, -1.9999999}, Case{0.3, 2147483647, -1}, Case{-0.9, 2147483647, 3}}) {
        const DissociationInputs in{0, 1, 0, 1, c.r, c.n, -2, c.xb};
        SCOPED_TRACE(::testing::Message() << "r " << c.r << " n " << c.n << " x_b " << c.xb);
        const RevisedStandardisedDifference v = RevisedStandardisedDifferenceTest(in);
        const double psi = static_cast<double>(PsiByBracketing(in));
        EXPECT_NEAR(-v.Psi, psi, 1e-12 * psi);
        EXPECT_GT(v.TwoTailedP, 0);
        EXPECT_LE(v.TwoTailedP, 1);
        const UnstandardisedDifference u = UnstandardisedDifferenceTest(in);
        EXPECT_NEAR(u.T, (-2 - c.xb) / std::sqrt((2 - 2 * c.r) * (c.n + 1.0) / c.n), 1e-9 * std::fabs(u.T));
    }
}

TEST(DifferenceTestsTest, ATestThatCannotBeFiniteSaysSo)
{
    // SDs of 1e-300 and a difference of 1e300: t is far beyond a double. psi grows only with
    // the square root of z_a - z_b = 1e600 and stays finite.
    const DissociationInputs in{0, 1e-300, 0, 1e-300, 0.5, 20, 1e300, 0};
    EXPECT_THROW(UnstandardisedDifferenceTest(in), ClassicalError);
    const RevisedStandardisedDifference v = RevisedStandardisedDifferenceTest(in);
    EXPECT_GT(v.Psi, 1e300);
    EXPECT_EQ(v.TwoTailedP, 0.0);
}

} // namespace
