#include "analysis/Battery.h"

#include <cmath>
#include <stdexcept>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/normal.hpp>

#include "common/NumberFormat.h"
#include "distrib/NormalDistribution.h"
#include "distrib/UniformRandom.h"

namespace tarnwick::analysis {

namespace {

std::string Shown(double value) { return FormatC("%.17g", value); }

// Tallies of "exactly n" turned into percentages of "n or more", n = 1 .. size.
std::vector<double> AtLeastPct(const std::vector<std::int64_t>& exactly, std::int64_t draws)
{
    std::vector<double> pct(exactly.size() - 1);
    std::int64_t atLeast = 0;
    for (std::size_t n = exactly.size() - 1; n >= 1; --n) {
        atLeast += exactly[n];
        pct[n - 1] = 100.0 * static_cast<double>(atLeast) / static_cast<double>(draws);
    }
    return pct;
}

} // namespace

std::string BatteryProblem(const BatteryInputs& in)
{
    const int k = static_cast<int>(in.Tests.size());
    if (k < kBatteryMinTests || k > kBatteryMaxTests)
        return "A battery has " + std::to_string(kBatteryMinTests) + " to " + std::to_string(kBatteryMaxTests) +
               " tests; this one has " + std::to_string(k) + ".";
    std::vector<std::string> names;
    for (const BatteryTest& test : in.Tests) names.push_back(test.Name);
    if (std::string shape = matrix::ShapeProblem(in.R, k, names); !shape.empty()) return shape;
    for (int i = 0; i < k; ++i) {
        const BatteryTest& test = in.Tests[static_cast<std::size_t>(i)];
        const std::string which = "test " + std::to_string(i + 1) + (test.Name.empty() ? "" : " (" + test.Name + ")");
        const std::pair<const char*, double> values[] = {{"mean", test.Mean}, {"SD", test.SD}, {"score", test.Score}};
        for (const auto& [what, value] : values)
            if (!std::isfinite(value)) return std::string("The ") + what + " of " + which + " is not a finite number.";
        if (!(test.SD > 0)) return "The SD of " + which + " must be above 0; it is " + Shown(test.SD) + ".";
    }
    if (!(in.CutoffPercent > 0 && in.CutoffPercent < 50))
        return "The cut-off must be a percentile above 0 and below 50; it is " + Shown(in.CutoffPercent) + ".";
    return matrix::MatrixProblem(in.R);
}

BatteryRule MakeBatteryRule(const matrix::CorrelationMatrix& R, double cutoffPercent)
{
    const boost::math::normal standard;
    BatteryRule rule;
    const int k = R.Size();
    rule.K = k;
    rule.ZCrit = boost::math::quantile(standard, cutoffPercent / 100);
    rule.Z2 = boost::math::quantile(standard, 1 - cutoffPercent / 200);
    double total = 0;
    for (int j = 0; j < k; ++j)
        for (int l = 0; l < k; ++l) total += R(j, l);
    for (int i = 0; i < k; ++i) {
        double row = 0;
        for (int j = 0; j < k; ++j) row += R(i, j);
        rule.DeviationSD.push_back(std::sqrt(1 - 2.0 / k * row + total / (static_cast<double>(k) * k)));
    }
    for (int i = 0; i < k; ++i)
        for (int l = i + 1; l < k; ++l) rule.PairSD.push_back(std::sqrt(2 - 2 * R(i, l)));
    return rule;
}

BatteryCounts CountAbnormal(const BatteryRule& rule, const double* z, double* t)
{
    BatteryCounts counts;
    const int k = rule.K;
    double sum = 0;
    for (int i = 0; i < k; ++i) {
        sum += z[i];
        if (z[i] < rule.ZCrit) ++counts.Low;
    }
    const double mean = sum / k;
    for (int i = 0; i < k; ++i) {
        t[i] = (z[i] - mean) / rule.DeviationSD[static_cast<std::size_t>(i)];
        if (t[i] < rule.ZCrit) ++counts.DeviationLow;
        if (std::fabs(t[i]) > rule.Z2) ++counts.DeviationTwoTailed;
    }
    std::size_t pair = 0;
    for (int i = 0; i < k; ++i)
        for (int l = i + 1; l < k; ++l, ++pair)
            if (std::fabs((z[i] - z[l]) / rule.PairSD[pair]) > rule.Z2) ++counts.Pair;
    return counts;
}

BatteryPatient PatientFigures(const BatteryInputs& in, const BatteryRule& rule)
{
    BatteryPatient patient;
    for (const BatteryTest& test : in.Tests) patient.Z.push_back((test.Score - test.Mean) / test.SD);
    patient.DeviationT.resize(patient.Z.size());
    patient.Counts = CountAbnormal(rule, patient.Z.data(), patient.DeviationT.data());
    return patient;
}

BatteryDrawSource::BatteryDrawSource(const matrix::CorrelationMatrix& R, BatteryRule rule)
    : rule_(std::move(rule)), root_(matrix::Cholesky(R))
{
    if (!root_.Ok()) throw std::invalid_argument(matrix::NotPositiveDefiniteMessage(root_.FailingBlock));
    const auto k = static_cast<std::size_t>(rule_.K);
    z_.resize(k);
    y_.resize(k);
    t_.resize(k);
}

BatteryCounts BatteryDrawSource::Draw()
{
    distrib::tNormal_distribution standard(0, 1);
    for (double& value : z_) value = static_cast<double>(standard.RandomValue());
    matrix::MultiplyLower(root_, z_.data(), y_.data());
    return CountAbnormal(rule_, y_.data(), t_.data());
}

BatteryPopulation SimulateBattery(BatteryDrawSource& source, std::int64_t draws)
{
    if (draws < 1) throw std::invalid_argument("SimulateBattery: no draws");
    const BatteryRule& rule = source.Rule();
    const auto k = static_cast<std::size_t>(rule.K);
    std::vector<std::int64_t> low(k + 1), deviationLow(k + 1), deviationTwoTailed(k + 1), pair(rule.PairSD.size() + 1);
    distrib::UniformStream stream; // the fixed seeds
    const distrib::ScopedUniformStream scoped(stream);
    for (std::int64_t d = 0; d < draws; ++d) {
        const BatteryCounts counts = source.Draw();
        ++low[static_cast<std::size_t>(counts.Low)];
        ++deviationLow[static_cast<std::size_t>(counts.DeviationLow)];
        ++deviationTwoTailed[static_cast<std::size_t>(counts.DeviationTwoTailed)];
        ++pair[static_cast<std::size_t>(counts.Pair)];
    }
    BatteryPopulation population;
    population.Draws = draws;
    population.LowPct = AtLeastPct(low, draws);
    population.DeviationLowPct = AtLeastPct(deviationLow, draws);
    population.DeviationTwoTailedPct = AtLeastPct(deviationTwoTailed, draws);
    population.PairPct = AtLeastPct(pair, draws);
    population.LowPctIndependent = BinomialAtLeastPct(rule.K, boost::math::cdf(boost::math::normal(), rule.ZCrit));
    return population;
}

std::vector<double> BinomialAtLeastPct(int k, double p)
{
    const boost::math::binomial binomial(k, p);
    std::vector<double> pct;
    for (int j = 1; j <= k; ++j) pct.push_back(100 * boost::math::cdf(boost::math::complement(binomial, j - 1)));
    return pct;
}

double PctAtCount(const std::vector<double>& atLeastPct, int count)
{
    if (count <= 0) return 100;
    return atLeastPct.at(static_cast<std::size_t>(count - 1));
}

} // namespace tarnwick::analysis
