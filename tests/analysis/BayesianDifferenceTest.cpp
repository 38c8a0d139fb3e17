// The Bayesian standardised difference test: the published example within the Monte Carlo
// error of 100000 draws, the documented order of the variates, the posterior's law (each
// variance alone is the single-task posterior; the inverse-Wishart's moments), an
// independent sampler across r and n, and the library's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/distributions/chi_squared.hpp>

#include "analysis/BayesianDifference.h"
#include "analysis/CovariateAbnormality.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "estimation/BayesianAbnormality.h"
#include "tests/support/ReferenceCases.h"
#include "tests/support/TestSupport.h"

using tarnwick::Extended;

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;
using enginetest::FreshStreamTest;

const DissociationInputs& kPublished = tarnwick::test_support::kPublished;

using enginetest::Mean;
using enginetest::QuantileStandardError;
using enginetest::StandardError;

using BayesianDifferenceTest = FreshStreamTest;

TEST_F(BayesianDifferenceTest, PublishedExampleWithinTheMonteCarloError)
{
    // The published figures come from 10^6 draws and are rounded; ours from 10^5 at the fixed
    // seeds. Both are estimates of the same posterior quantities, so each difference must lie
    // within 4 combined standard errors, sqrt(1/10^5 + 1/10^6) times the spread of one draw
    // (estimated from our draws), plus half a unit of the printed last digit: about 0.0021 on
    // the two-tailed p, 0.11 points on the percentage, 0.017 and 0.016 on the limits of the
    // standardised difference and 0.12 and 0.40 points on those of the percentage.
    DifferenceBuffers buffers;
    const BayesianDifference b = BayesianStandardisedDifference(kPublished, buffers);
    // The limits are selected from the draws, left in draw order: they are the sorted draws'.
    EXPECT_FALSE(std::is_sorted(buffers.Z.begin(), buffers.Z.end()));
    std::sort(buffers.Z.begin(), buffers.Z.end());
    std::sort(buffers.P.begin(), buffers.P.end());
    EXPECT_EQ(b.ZdccLower, buffers.Z[2499]);
    EXPECT_EQ(b.ZdccUpper, buffers.Z[97500]);
    EXPECT_EQ(b.PctBelowLower, buffers.P[2499] * 100);
    EXPECT_EQ(b.PctBelowUpper, buffers.P[97500] * 100);
    const double combined = std::sqrt(1 + 0.1);
    const double seP = StandardError(buffers.P) * combined;
    const double seZLower = QuantileStandardError(buffers.Z, 2500, 0.025) * combined;
    const double seZUpper = QuantileStandardError(buffers.Z, 97501, 0.975) * combined;
    const double sePctLower = 100 * QuantileStandardError(buffers.P, 2500, 0.025) * combined;
    const double sePctUpper = 100 * QuantileStandardError(buffers.P, 97501, 0.975) * combined;

    EXPECT_NEAR(b.TwoTailedP, 0.3067, 4 * 2 * seP + 0.00005);
    EXPECT_NEAR(b.PctBelow, 15.34, 4 * 100 * seP + 0.005);
    EXPECT_NEAR(b.ZdccLower, -1.71, 4 * seZLower + 0.005);
    EXPECT_NEAR(b.ZdccUpper, -0.45, 4 * seZUpper + 0.005);
    EXPECT_NEAR(b.PctBelowLower, 4.32, 4 * sePctLower + 0.005);
    EXPECT_NEAR(b.PctBelowUpper, 32.47, 4 * sePctUpper + 0.005);
    // The tolerances stay Monte Carlo sized: a wrong posterior shifts these by more.
    EXPECT_LT(4 * 2 * seP, 0.003);
    EXPECT_LT(4 * seZLower, 0.03);
    EXPECT_LT(4 * sePctUpper, 0.5);

    EXPECT_EQ(b.OneTailedP, std::min(static_cast<double>(b.P), static_cast<double>(1 - b.P)));
    EXPECT_EQ(b.TwoTailedP, 2 * b.OneTailedP);
}

TEST_F(BayesianDifferenceTest, EachDrawTakesItsVariatesInTheDocumentedOrder)
{
    // The same variates drawn by hand in the order c1 ~ chi2(n), c2 ~ chi2(n - 1), z0, z1, z2;
    // Sigma as the inverse of the Bartlett-built Wishart W = L B B' L' with L L' = A^-1, A the
    // controls' covariance scaled to unit SDs times n - 1; mu through Sigma's lower Cholesky factor.
    const DissociationInputs in = kPublished;
    const double n = in.N, r = in.R;
    const double za = (in.ScoreA - in.MeanA) / in.SDA, zb = (in.ScoreB - in.MeanB) / in.SDB;
    // A^-1 = [[1, -r], [-r, 1]] / ((n - 1)(1 - r^2)) and its lower Cholesky factor.
    const double scale = 1 / ((n - 1) * (1 - r * r));
    const double l11 = std::sqrt(scale), l21 = -r * scale / l11, l22 = std::sqrt(scale - l21 * l21);

    tarnwick::distrib::UniformStream byHand;
    DifferenceSampler sampler(WithoutCovariates(in, Prior::Standard));
    for (int draw = 0; draw < 3; ++draw) {
        const DifferenceDraw d = sampler.Next();
        double c1, c2, z0, z1, z2;
        {
            tarnwick::distrib::ScopedUniformStream scope(byHand);
            tarnwick::distrib::tChi_square_distribution chiN(in.N), chiNLess1(in.N - 1);
            tarnwick::distrib::tNormal_distribution normal(0, 1);
            c1 = static_cast<double>(chiN.RandomValue());
            c2 = static_cast<double>(chiNLess1.RandomValue());
            z0 = static_cast<double>(normal.RandomValue());
            z1 = static_cast<double>(normal.RandomValue());
            z2 = static_cast<double>(normal.RandomValue());
        }
        EXPECT_EQ(stream_.Seed1, byHand.Seed1) << "draw " << draw;
        EXPECT_EQ(stream_.Seed2, byHand.Seed2) << "draw " << draw;

        // LB = L B, W = (LB)(LB)'.
        const double b11 = std::sqrt(c1), b21 = z0, b22 = std::sqrt(c2);
        const double lb11 = l11 * b11, lb21 = l21 * b11 + l22 * b21, lb22 = l22 * b22;
        const double w11 = lb11 * lb11, w12 = lb11 * lb21, w22 = lb21 * lb21 + lb22 * lb22;
        const double det = w11 * w22 - w12 * w12;
        const double varA = w22 / det, varB = w11 / det, cov = -w12 / det;
        EXPECT_NEAR(d.VarA, varA, 1e-12 * varA);
        EXPECT_NEAR(d.VarB, varB, 1e-12 * varB);
        EXPECT_NEAR(d.Cov, cov, 1e-11 * std::sqrt(varA * varB));

        const double sa = std::sqrt(varA), rho = cov / std::sqrt(varA * varB);
        const double muA = sa * z1 / std::sqrt(n);
        const double muB = std::sqrt(varB) * (rho * z1 + std::sqrt(1 - rho * rho) * z2) / std::sqrt(n);
        EXPECT_NEAR(d.MuA, muA, 1e-12 * sa);
        EXPECT_NEAR(d.MuB, muB, 1e-11 * std::sqrt(varB));
        const double zdcc = ((za - muA) / sa - (zb - muB) / std::sqrt(varB)) / std::sqrt(2 - 2 * rho);
        EXPECT_NEAR(d.Zdcc, zdcc, 1e-10 * std::max(1.0, std::fabs(zdcc)));
    }
}

TEST_F(BayesianDifferenceTest, EachVarianceAloneIsTheSingleTaskPosterior)
{
    // (n - 1) s^2 / sigma^2 must be chi-square on n - 1 df for both tasks (Kolmogorov-Smirnov at
    // the 0.1% level), although task A's variance mixes both chi-squares and the normal;
    // the means of Sigma and of mu mu' are those of the inverse-Wishart, (n - 1) S / (n - 3),
    // and of its mixture with N(0, Sigma / n), within 4 standard errors.
    struct Case {
        std::int32_t n;
        double r;
    };
    for (const Case c : {Case{5, -0.9}, Case{12, 0.3}, Case{28, 0.58406432272979}, Case{200, 0.95}}) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " r " << c.r);
        const DissociationInputs in{10, 2, -5, 0.5, c.r, c.n, 8, -5.5};
        DifferenceSampler sampler(WithoutCovariates(in, Prior::Standard));
        const std::size_t N = 100000;
        std::vector<double> qa(N), qb(N), cov(N), va(N), vb(N), mm(N), ma(N);
        for (std::size_t k = 0; k < N; ++k) {
            const DifferenceDraw d = sampler.Next();
            qa[k] = (c.n - 1) / d.VarA;
            qb[k] = (c.n - 1) / d.VarB;
            va[k] = d.VarA;
            vb[k] = d.VarB;
            cov[k] = d.Cov;
            ma[k] = d.MuA * d.MuA;
            mm[k] = d.MuA * d.MuB;
        }
        const boost::math::chi_squared_distribution<double> chi(c.n - 1);
        for (std::vector<double>* q : {&qa, &qb}) {
            std::sort(q->begin(), q->end());
            double D = 0;
            for (std::size_t k = 0; k < N; ++k) {
                const double F = boost::math::cdf(chi, (*q)[k]);
                D = std::max({D, F - static_cast<double>(k) / N, static_cast<double>(k + 1) / N - F});
            }
            EXPECT_LT(D, 1.95 / std::sqrt(static_cast<double>(N))) << (q == &qa ? "task A" : "task B");
        }
        if (c.n < 12) continue; // the spread of the variances needs their fourth moments: n above 9
        const double meanVar = (c.n - 1.0) / (c.n - 3.0);
        EXPECT_NEAR(Mean(va), meanVar, 4 * StandardError(va));
        EXPECT_NEAR(Mean(vb), meanVar, 4 * StandardError(vb));
        EXPECT_NEAR(Mean(cov), c.r * meanVar, 4 * StandardError(cov));
        EXPECT_NEAR(Mean(ma), meanVar / c.n, 4 * StandardError(ma));
        EXPECT_NEAR(Mean(mm), c.r * meanVar / c.n, 4 * StandardError(mm));
    }
}

// The same posterior by another road: W = sum of n outer products y y' with y ~ N(0, A^-1)
// (the Wishart's definition), Sigma = W^-1, mu ~ N(0, Sigma / n), Phi by erfc, all on the
// standard library's generator.
struct ReferenceDraws {
    std::vector<double> Z, P;
};

ReferenceDraws ReferenceSampler(const DissociationInputs& in, std::size_t draws)
{
    std::mt19937_64 engine(20240611);
    std::normal_distribution<double> normal;
    const double n = in.N, r = in.R;
    const double za = (in.ScoreA - in.MeanA) / in.SDA, zb = (in.ScoreB - in.MeanB) / in.SDB;
    const double scale = 1 / ((n - 1) * (1 - r * r));
    const double l11 = std::sqrt(scale), l21 = -r * scale / l11, l22 = std::sqrt(scale - l21 * l21);
    ReferenceDraws out;
    for (std::size_t k = 0; k < draws; ++k) {
        double g11 = 0, g12 = 0, g22 = 0;
        for (std::int32_t i = 0; i < in.N; ++i) {
            const double u = normal(engine), v = normal(engine);
            g11 += u * u;
            g12 += u * v;
            g22 += v * v;
        }
        // W = L G L'.
        const double w11 = l11 * l11 * g11;
        const double w12 = l11 * (l21 * g11 + l22 * g12);
        const double w22 = l21 * l21 * g11 + 2 * l21 * l22 * g12 + l22 * l22 * g22;
        const double det = w11 * w22 - w12 * w12;
        const double varA = w22 / det, varB = w11 / det, cov = -w12 / det;
        const double sa = std::sqrt(varA), sb = std::sqrt(varB), rho = cov / (sa * sb);
        const double z1 = normal(engine), z2 = normal(engine);
        const double muA = sa * z1 / std::sqrt(n);
        const double muB = sb * (rho * z1 + std::sqrt(1 - rho * rho) * z2) / std::sqrt(n);
        const double z = ((za - muA) / sa - (zb - muB) / sb) / std::sqrt(2 - 2 * rho);
        out.Z.push_back(z);
        out.P.push_back(0.5 * std::erfc(-z / std::sqrt(2.0)));
    }
    std::sort(out.Z.begin(), out.Z.end());
    return out;
}

TEST_F(BayesianDifferenceTest, AgreesWithAnIndependentSamplerAcrossRAndN)
{
    struct Case {
        std::int32_t n;
        double r, xa, xb; // scores on unit-SD tasks centred at 0
        std::size_t referenceDraws;
    };
    const Case cases[] = {{5, -0.9, -1.5, 0.5, 40000},  {5, 0.5, -3.0, 0.0, 40000},  {10, 0.95, -0.5, 0.2, 40000},
                          {28, 0.58, -1.75, -0.78, 20000}, {28, -0.3, 2.5, -0.5, 20000}, {100, 0.0, -2.0, 1.0, 20000},
                          {100, 0.8, 0.4, -0.9, 20000},  {1000, 0.3, -2.2, 0.1, 4000}};
    std::vector<double> z(tarnwick::estimation::kDrawCount), p(tarnwick::estimation::kDrawCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " r " << c.r << " x " << c.xa << " " << c.xb);
        const DissociationInputs in{0, 1, 0, 1, c.r, c.n, c.xa, c.xb};
        const double P = static_cast<double>(BayesianDifferenceDraws(in, z, p));
        const ReferenceDraws ref = ReferenceSampler(in, c.referenceDraws);
        EXPECT_NEAR(P, Mean(ref.P), 4 * std::hypot(StandardError(p), StandardError(ref.P)));
        const std::int32_t M = static_cast<std::int32_t>(c.referenceDraws);
        for (const double q : {0.025, 0.975}) {
            const std::int32_t ours = q < 0.5 ? 2500 : 97501, theirs = q < 0.5 ? M / 40 : M - M / 40 + 1;
            EXPECT_NEAR(z[ours - 1], ref.Z[theirs - 1],
                        4 * std::hypot(QuantileStandardError(z, ours, q), QuantileStandardError(ref.Z, theirs, q)))
                << "quantile " << q;
        }
    }
}

// One computation's outcome: the draws, P, the error raised and the stream after it.
struct DrawOutcome {
    std::vector<double> z, p;
    Extended P = 0;
    std::string error;
    tarnwick::distrib::UniformStream stream;
};

std::string ErrorOf(const std::exception& e)
{
    if (const auto* a = dynamic_cast<const tarnwick::distrib::EArgumentError*>(&e)) return "argument " + std::to_string(a->MessageNo());
    if (const auto* m = dynamic_cast<const tarnwick::distrib::EMathError*>(&e)) return "math " + std::to_string(m->FaultKind());
    return e.what();
}

// The plain sequence: the sampler's draws one after another, then their probabilities,
// P summed in draw order and both arrays sorted. The sampler's variates hold room for
// covariates and the driver's, without covariates, none: the two must agree bit for bit.
DrawOutcome SequentialDraws(const DissociationInputs& in, tarnwick::distrib::UniformStream stream)
{
    DrawOutcome o;
    o.z.resize(tarnwick::estimation::kDrawCount);
    o.p.resize(tarnwick::estimation::kDrawCount);
    {
        tarnwick::distrib::ScopedUniformStream scope(stream);
        try {
            DifferenceSampler sampler(WithoutCovariates(in, Prior::Standard));
            for (double& z : o.z) z = sampler.Next().Zdcc;
            NormalProbabilities(o.z, o.p);
            for (const double p : o.p) o.P += p;
            o.P /= static_cast<Extended>(o.p.size());
            std::sort(o.z.begin(), o.z.end());
            std::sort(o.p.begin(), o.p.end());
        } catch (const std::exception& e) {
            o.error = ErrorOf(e);
        }
    }
    o.stream = stream;
    return o;
}

DrawOutcome LibraryDraws(const DissociationInputs& in, tarnwick::distrib::UniformStream stream, unsigned threads)
{
    DrawOutcome o;
    o.z.resize(tarnwick::estimation::kDrawCount);
    o.p.resize(tarnwick::estimation::kDrawCount);
    {
        tarnwick::distrib::ScopedUniformStream scope(stream);
        try {
            o.P = BayesianDifferenceDraws(in, o.z, o.p, {.Threads = threads});
        } catch (const std::exception& e) {
            o.error = ErrorOf(e);
        }
    }
    o.stream = stream;
    return o;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST(BayesianDifferenceThreadsTest, EveryThreadCountGivesThePlainSequenceBitForBit)
{
    // The stream starts part-way (an odd position, as after a chi-square on 2 df) so that the
    // jumps are taken from where the caller stands. The last rows raise: z_dcc beyond a double
    // in a rare draw (past the first round of segments, and in a later one), and beyond the
    // normal probability's range (1361) in a few draws.
    const DissociationInputs cases[] = {
        kPublished,
        {0, 1, 0, 1, -0.9, 3, -1.5, 0.5},
        {0, 1, 0, 1, 0.95, 3, 2.0, -1.0},
        {10, 2, -5, 0.5, 0.0, 5, 4, -5.5},
        {0, 1, 0, 1, 0.95, 20, -3.0, 0.0},
        {100, 15, 50, 10, 0.5, 20, 70, 50},
        {0, 1, 0, 1, -0.3, 1000, 2.5, -0.5},
        {0, 1, 0, 1, 0.8, 1000000, 0.4, -0.9},
        {0, 1, 0, 1, -0.9, 1000000, -1.0, 2.0},
        {0, 1, 0, 1, 0.95, 6, 2.5e307, 0}, // overflow at draw 4093
        {0, 1, 0, 1, 0.95, 4, 1.9e307, 0}, // overflow at draw 39132
        {0, 1, 0, 1, 0.95, 4, 7000, 0},    // 1361 in a few draws
    };
    tarnwick::distrib::UniformStream from;
    for (int k = 0; k < 7; ++k) tarnwick::distrib::UniformRandom(from);
    int raised = 0;
    for (const DissociationInputs& in : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << in.N << " r " << in.R << " x " << in.ScoreA << " " << in.ScoreB);
        const DrawOutcome expected = SequentialDraws(in, from);
        raised += !expected.error.empty();
        // The last run's parses give up 3 uniforms past their cut: the stitch draws on its own.
        for (const auto& [threads, meetingLimit] : {std::pair{1u, 0u}, {2u, 0u}, {3u, 0u}, {3u, 3u}}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, meeting limit " << meetingLimit);
            if (meetingLimit) tarnwick::estimation::detail::SetMeetingLimit(meetingLimit, true);
            const DrawOutcome r = LibraryDraws(in, from, threads);
            tarnwick::estimation::detail::SetMeetingLimit(1u << 16, false);
            EXPECT_EQ(r.error, expected.error);
            if (expected.error.empty()) {
                EXPECT_EQ(r.P, expected.P);
                EXPECT_TRUE(SameBits(r.z, expected.z));
                EXPECT_TRUE(SameBits(r.p, expected.p));
            }
            EXPECT_EQ(r.stream.Seed1, expected.stream.Seed1);
            EXPECT_EQ(r.stream.Seed2, expected.stream.Seed2);
            EXPECT_EQ(r.stream.Position, expected.stream.Position);
        }
    }
    EXPECT_EQ(raised, 3);
}

TEST(BayesianDifferenceThreadsTest, ExtendedPrecisionIsThePlainSequenceWithTheExtendedCdf)
{
    // Each probability by the distributions library's Cdf in extended precision, rounded to a
    // double; the last case raises 1361 after every draw was made.
    for (const DissociationInputs& in : {kPublished, DissociationInputs{0, 1, 0, 1, 0.95, 4, 7000, 0}}) {
        DrawOutcome expected;
        {
            tarnwick::distrib::ScopedUniformStream scope(expected.stream);
            expected.z.resize(tarnwick::estimation::kDrawCount);
            expected.p.resize(tarnwick::estimation::kDrawCount);
            DifferenceSampler sampler(WithoutCovariates(in, Prior::Standard));
            for (double& z : expected.z) z = sampler.Next().Zdcc;
            try {
                const tarnwick::distrib::tNormal_distribution normal(0, 1);
                for (std::size_t k = 0; k < expected.z.size(); ++k) {
                    expected.p[k] = static_cast<double>(normal.Cdf(expected.z[k]));
                    expected.P += expected.p[k];
                }
                expected.P /= static_cast<Extended>(expected.p.size());
                std::sort(expected.z.begin(), expected.z.end());
                std::sort(expected.p.begin(), expected.p.end());
            } catch (const std::exception& e) {
                expected.error = ErrorOf(e);
            }
        }
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << "n " << in.N << ", " << threads << " threads");
            DrawOutcome r;
            r.z.resize(tarnwick::estimation::kDrawCount);
            r.p.resize(tarnwick::estimation::kDrawCount);
            {
                tarnwick::distrib::ScopedUniformStream scope(r.stream);
                try {
                    r.P = BayesianDifferenceDraws(in, r.z, r.p,
                                                  {.Threads = threads, .Precision = tarnwick::estimation::Precision::Extended});
                } catch (const std::exception& e) {
                    r.error = ErrorOf(e);
                }
            }
            EXPECT_EQ(r.error, expected.error);
            if (expected.error.empty()) {
                EXPECT_EQ(r.P, expected.P);
                EXPECT_TRUE(SameBits(r.z, expected.z));
                EXPECT_TRUE(SameBits(r.p, expected.p));
            }
            EXPECT_EQ(r.stream.Seed1, expected.stream.Seed1);
            EXPECT_EQ(r.stream.Position, expected.stream.Position);
        }
    }
}

TEST_F(BayesianDifferenceTest, RaisesTheLibrarysErrors)
{
    // A standardised score beyond a double.
    EXPECT_TRUE(enginetest::RaisesMathError(
        [] { DifferenceSampler(WithoutCovariates({0, 1e-300, 0, 1, 0.5, 20, 1e300, 0}, Prior::Standard)); },
                                            tarnwick::distrib::EMathError::kOverflow));
    // z_a = 100000: z_dcc lies beyond the normal probability's range (message 1361).
    DifferenceBuffers buffers;
    EXPECT_TRUE(enginetest::RaisesArgumentError(
        [&] { BayesianStandardisedDifference({0, 0.001, 0, 1, 0.5, 20, 100, 0}, buffers); },
        tarnwick::distrib::kArgumentTooLarge));
}

} // namespace
