// The fast seeded variates of the power simulations: each generator's distribution on a fixed
// stream (moments, the Kolmogorov-Smirnov distance to the exact distribution function, the
// normal's tail beyond the ziggurat's base), and the sub-streams: reproducible, and unrelated
// to their neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

#include "analysis/FastVariates.h"

namespace {

using namespace tarnwick::analysis;

// The largest distance between the draws' empirical distribution function and `cdf`.
double KolmogorovDistance(std::vector<double> draws, const std::function<double(double)>& cdf)
{
    std::sort(draws.begin(), draws.end());
    const double k = static_cast<double>(draws.size());
    double d = 0;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const double f = cdf(draws[i]);
        d = std::max({d, f - static_cast<double>(i) / k, static_cast<double>(i + 1) / k - f});
    }
    return d;
}

// The distance beyond which a sample of k from the distribution lies with probability 1e-4.
double KolmogorovBound(std::size_t k) { return 2.2 / std::sqrt(static_cast<double>(k)); }

struct Moments {
    double Mean = 0, Variance = 0;
};
Moments MomentsOf(const std::vector<double>& draws)
{
    Moments m;
    for (const double x : draws) m.Mean += x;
    m.Mean /= static_cast<double>(draws.size());
    for (const double x : draws) m.Variance += (x - m.Mean) * (x - m.Mean);
    m.Variance /= static_cast<double>(draws.size() - 1);
    return m;
}

TEST(FastVariatesTest, NormalsHaveTheStandardNormalDistribution)
{
    constexpr std::size_t kDraws = 2000000;
    FastStream stream(kPowerSeed, 7);
    std::vector<double> draws(kDraws);
    for (double& x : draws) x = stream.Normal();
    const Moments m = MomentsOf(draws);
    const double k = kDraws;
    EXPECT_NEAR(m.Mean, 0, 4.5 / std::sqrt(k));
    EXPECT_NEAR(m.Variance, 1, 4.5 * std::sqrt(2 / k));
    const boost::math::normal_distribution<double> normal;
    EXPECT_LT(KolmogorovDistance(draws, [&](double x) { return boost::math::cdf(normal, x); }), KolmogorovBound(kDraws));
    // Beyond the base layer's edge 3.6541528853610088 the draws come from the tail method, in
    // the band just inside it from the layers' rejection step: each must carry its share.
    for (const std::pair<double, double>& band : {std::pair{3.6541528853610088, 1e300}, std::pair{3.3, 3.6541528853610088},
                                                 std::pair{0.0, 0.2152418959848716}}) {
        const double low = band.first, high = band.second;
        const double p = 2 * (boost::math::cdf(normal, high) - boost::math::cdf(normal, low));
        const auto count = std::count_if(draws.begin(), draws.end(), [&](double x) {
            return std::fabs(x) >= low && std::fabs(x) < high;
        });
        EXPECT_NEAR(static_cast<double>(count) / k, p, 4.5 * std::sqrt(p * (1 - p) / k)) << low;
    }
    // Both signs, evenly.
    const auto negative = std::count_if(draws.begin(), draws.end(), [](double x) { return x < 0; });
    EXPECT_NEAR(static_cast<double>(negative) / k, 0.5, 4.5 * 0.5 / std::sqrt(k));
}

TEST(FastVariatesTest, ChiSquaresHaveTheirDistributionAtEveryDf)
{
    // 1 takes the shape-below-1 step; 2.5 a shape that is not whole; 1e6 a huge sample.
    constexpr std::size_t kDraws = 200000;
    for (const double df : {1.0, 2.0, 2.5, 3.0, 15.0, 1000.0, 1e6}) {
        FastStream stream(kPowerSeed, static_cast<std::uint64_t>(df));
        const FastChiSquare chi(df);
        std::vector<double> draws(kDraws);
        for (double& x : draws) x = chi(stream);
        EXPECT_GT(*std::min_element(draws.begin(), draws.end()), 0) << df;
        const Moments m = MomentsOf(draws);
        const double k = kDraws;
        EXPECT_NEAR(m.Mean, df, 4.5 * std::sqrt(2 * df / k)) << df;
        // The variance's SE: sqrt((mu4 - sigma^4) / k), mu4 = 12 df (df + 4) for chi-square.
        EXPECT_NEAR(m.Variance, 2 * df, 4.5 * std::sqrt((12 * df * (df + 4) - 4 * df * df) / k)) << df;
        const boost::math::chi_squared_distribution<double> exact(df);
        EXPECT_LT(KolmogorovDistance(draws, [&](double x) { return boost::math::cdf(exact, x); }), KolmogorovBound(kDraws))
            << df;
    }
}

TEST(FastVariatesTest, UniformsLieStrictlyInsideTheUnitIntervalAndEvenly)
{
    constexpr std::size_t kDraws = 1000000;
    FastStream stream(kPowerSeed, 0);
    std::vector<double> draws(kDraws);
    for (double& x : draws) x = stream.Uniform();
    EXPECT_GT(*std::min_element(draws.begin(), draws.end()), 0);
    EXPECT_LT(*std::max_element(draws.begin(), draws.end()), 1);
    EXPECT_LT(KolmogorovDistance(draws, [](double x) { return x; }), KolmogorovBound(kDraws));
}

TEST(FastVariatesTest, ASubStreamIsReproducibleAndUnrelatedToItsNeighbours)
{
    FastStream a(kPowerSeed, 12345), b(kPowerSeed, 12345), other(kPowerSeed + 1, 12345);
    bool sameAsOtherSeed = true;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t x = a.Bits();
        ASSERT_EQ(x, b.Bits()) << i;
        sameAsOtherSeed = sameAsOtherSeed && x == other.Bits();
    }
    EXPECT_FALSE(sameAsOtherSeed);
    // Sub-streams i and i + 1 (studies side by side): their first normals and their first
    // chi-squares are uncorrelated, and every first word differs.
    constexpr int kStreams = 200000;
    const FastChiSquare chi(3);
    double sxy = 0, sxx = 0, syy = 0, cxy = 0, cxx = 0, cyy = 0;
    std::vector<std::uint64_t> first;
    FastStream previous(kPowerSeed, 0);
    double px = previous.Normal(), pc = chi(previous) - 3;
    first.push_back(FastStream(kPowerSeed, 0).Bits());
    for (int i = 1; i < kStreams; ++i) {
        FastStream s(kPowerSeed, static_cast<std::uint64_t>(i));
        first.push_back(FastStream(kPowerSeed, static_cast<std::uint64_t>(i)).Bits());
        const double x = s.Normal(), c = chi(s) - 3;
        sxy += px * x;
        sxx += px * px;
        syy += x * x;
        cxy += pc * c;
        cxx += pc * pc;
        cyy += c * c;
        px = x;
        pc = c;
    }
    const double bound = 4.5 / std::sqrt(static_cast<double>(kStreams));
    EXPECT_NEAR(sxy / std::sqrt(sxx * syy), 0, bound);
    EXPECT_NEAR(cxy / std::sqrt(cxx * cyy), 0, bound);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(std::adjacent_find(first.begin(), first.end()), first.end());
}

TEST(FastVariatesTest, AShapeOrDfThatIsNotPositiveIsRefused)
{
    for (const double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(FastGamma{bad}, std::invalid_argument) << bad;
        EXPECT_THROW(FastChiSquare{bad}, std::invalid_argument) << bad;
    }
}

} // namespace
