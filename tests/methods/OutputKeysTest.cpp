// Every output key of every method carries the figure it names: each method run through the
// runner, and each key checked against an independent computation from the inputs (Boost.Math's
// distributions, the formulas) or against its definition (the order statistics of the method's
// own draws, twice a one-tailed p). Each table must name every output the method gives, so a
// key cannot go unchecked; a key that carried another key's figure fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "analysis/CovariateAbnormality.h"
#include "analysis/DifferenceTests.h"
#include "distrib/UniformRandom.h"
#include "methods/PowerMethods.h"
#include "methods/Runner.h"
#include "tests/support/ReferenceCases.h"

namespace {

using namespace tarnwick;
// A figure, a text, or nothing here: a key whose figure is checked by its definition apart (the
// limits of a Monte Carlo estimate, through the percentages and their order).
// Or no figure at all: a key the case leaves out (the Monte Carlo error of an exact power).
struct Absent {};
using Expected = std::variant<double, std::string, std::monostate, Absent>;
constexpr std::monostate kApart{};
constexpr Absent kAbsent{};

struct Row {
    std::string Key;
    Expected Value;
    double Tolerance = 0; // absolute, for a real
};

std::map<std::string, FieldValue> RunCase(const methods::MethodDescription& method, std::vector<std::string> texts)
{
    methods::CaseBuffers buffers;
    const methods::RunOutcome outcome = methods::RunMethod(method, std::move(texts), buffers);
    EXPECT_TRUE(outcome.Verdict.Ok) << outcome.Verdict.Message;
    std::map<std::string, FieldValue> outputs;
    if (!outcome.Result) return outputs;
    EXPECT_EQ(outcome.Result->Failure, "");
    for (const Field& field : outcome.Result->Fields) EXPECT_TRUE(outputs.emplace(field.Key, field.Value).second) << field.Key;
    return outputs;
}

double Real(const std::map<std::string, FieldValue>& outputs, const std::string& key)
{
    const FieldValue& value = outputs.at(key);
    if (const auto* v = std::get_if<long double>(&value)) return static_cast<double>(*v);
    if (const auto* v = std::get_if<std::int64_t>(&value)) return static_cast<double>(*v);
    ADD_FAILURE() << key << " is not a number";
    return NAN;
}

// Each row's key holds its figure, and the rows name every output there is.
void ExpectTable(const std::map<std::string, FieldValue>& outputs, const std::vector<Row>& rows)
{
    std::set<std::string> checked;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Key);
        EXPECT_TRUE(checked.insert(row.Key).second) << "twice in the table";
        if (!outputs.contains(row.Key)) {
            ADD_FAILURE() << "no such output";
            continue;
        }
        if (std::holds_alternative<Absent>(row.Value)) {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(outputs.at(row.Key)));
        } else if (std::holds_alternative<std::monostate>(row.Value)) {
            EXPECT_TRUE(std::isfinite(Real(outputs, row.Key)));
        } else if (const auto* text = std::get_if<std::string>(&row.Value)) {
            const auto* value = std::get_if<std::string>(&outputs.at(row.Key));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, *text);
        } else {
            EXPECT_NEAR(Real(outputs, row.Key), std::get<double>(row.Value), row.Tolerance);
        }
    }
    for (const auto& [key, value] : outputs) EXPECT_TRUE(checked.contains(key)) << key << " is not checked";
}

double Phi(double z) { return boost::math::cdf(boost::math::normal(), z); }

// The limits of 100,000 sorted draws by definition: the 2.5th and 97.5th percentiles (the 2,500th
// and 97,501st values), and the 5th and 95th (the 5,000th and 95,001st).
struct DrawLimits {
    double TwoSidedLower, TwoSidedUpper, OneSidedLower, OneSidedUpper, Mean;
};
// (The method reads its limits from the probabilities of the scores there, which agree with the
// draws' own to about 1e-14.)
DrawLimits LimitsOf(std::vector<double> sorted)
{
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.size(), 100000u);
    long double sum = 0;
    for (const double v : sorted) sum += v;
    return {sorted[2499], sorted[97500], sorted[4999], sorted[95000], static_cast<double>(sum / sorted.size())};
}

// The single-case t-test's interval by its definition: the non-central t distributions whose
// non-centrality puts the observed z_cc sqrt(n) at their 97.5th and 2.5th percentiles.
void ExpectNoncentralLimits(const std::map<std::string, FieldValue>& out, const std::string& prefix, double zcc, int n)
{
    const double c = zcc * std::sqrt(static_cast<double>(n));
    const double lower = Real(out, prefix + "t_z_cc_two_sided_lower"), upper = Real(out, prefix + "t_z_cc_two_sided_upper");
    EXPECT_NEAR(boost::math::cdf(boost::math::non_central_t(n - 1, lower * std::sqrt(n)), c), 0.975, 1e-9);
    EXPECT_NEAR(boost::math::cdf(boost::math::non_central_t(n - 1, upper * std::sqrt(n)), c), 0.025, 1e-9);
}

// One task's single-task outputs under `prefix`: the closed-form figures from the inputs, the
// Bayesian limits on the effect size from those on the percentage (each draw's percentage is
// 100 Phi of its effect size, so the sorted positions agree), the percentages as published.
std::vector<Row> SingleTaskRows(const std::map<std::string, FieldValue>& out, const std::string& prefix, double mean,
                                double sd, int n, double score)
{
    const double zcc = (score - mean) / sd;
    const double t = zcc / std::sqrt((n + 1.0) / n);
    const double tOne = boost::math::cdf(boost::math::students_t(n - 1), -std::fabs(t));
    const double p = Real(out, prefix + "one_tailed_p");
    const auto pct = [&](const std::string& key) { return Real(out, prefix + key); };
    const auto zOf = [&](const std::string& key) { return 100 * Phi(Real(out, prefix + "z_cc_" + key)); };
    return {
        {prefix + "one_tailed_p", kApart},
        {prefix + "two_tailed_p", 2 * p, 1e-16},
        {prefix + "pct_below", 100 * p, 1e-13},
        {prefix + "pct_below_two_sided_lower", zOf("two_sided_lower"), 1e-9},
        {prefix + "pct_below_two_sided_upper", zOf("two_sided_upper"), 1e-9},
        {prefix + "pct_below_one_sided_lower", zOf("one_sided_lower"), 1e-9},
        {prefix + "pct_below_one_sided_upper", zOf("one_sided_upper"), 1e-9},
        {prefix + "z_cc", zcc, 1e-14},
        {prefix + "z_cc_two_sided_lower", kApart},
        {prefix + "z_cc_two_sided_upper", kApart},
        {prefix + "z_cc_one_sided_lower", kApart},
        {prefix + "z_cc_one_sided_upper", kApart},
        {prefix + "t", t, 1e-14},
        {prefix + "df", static_cast<double>(n - 1), 0},
        {prefix + "t_one_tailed_p", tOne, 1e-12},
        {prefix + "t_two_tailed_p", 2 * tOne, 1e-12},
        {prefix + "t_pct_below_two_sided_lower", 100 * Phi(pct("t_z_cc_two_sided_lower")), 1e-9},
        {prefix + "t_pct_below_two_sided_upper", 100 * Phi(pct("t_z_cc_two_sided_upper")), 1e-9},
        {prefix + "t_z_cc_two_sided_lower", kApart},
        {prefix + "t_z_cc_two_sided_upper", kApart},
    };
}

// A one-sided limit lies inside the two-sided one on its side, and the estimate between the two
// one-sided limits.
void ExpectLimitOrder(const std::map<std::string, FieldValue>& out, const std::string& quantity)
{
    const double twoLower = Real(out, quantity + "_two_sided_lower"), oneLower = Real(out, quantity + "_one_sided_lower");
    const double oneUpper = Real(out, quantity + "_one_sided_upper"), twoUpper = Real(out, quantity + "_two_sided_upper");
    EXPECT_LT(twoLower, oneLower) << quantity;
    EXPECT_LT(oneLower, Real(out, quantity)) << quantity;
    EXPECT_LT(Real(out, quantity), oneUpper) << quantity;
    EXPECT_LT(oneUpper, twoUpper) << quantity;
}

TEST(OutputKeysTest, SingleTask)
{
    const auto out = RunCase(methods::SingleTaskMethod(), {"100", "15", "20", "70"});
    ExpectTable(out, SingleTaskRows(out, "", 100, 15, 20, 70));
    ExpectLimitOrder(out, "pct_below");
    ExpectLimitOrder(out, "z_cc");
    ExpectNoncentralLimits(out, "", -2, 20);
    // The reference figures, as published.
    EXPECT_EQ(FormatOutputNumber(OutputKind::Probability, Real(out, "one_tailed_p"), '.'), "0.0328915");
    const std::pair<const char*, const char*> published[] = {{"pct_below_two_sided_lower", "0.2912"},
                                                             {"pct_below_two_sided_upper", "11.0714"},
                                                             {"pct_below_one_sided_lower", "0.4303"},
                                                             {"pct_below_one_sided_upper", "9.0525"}};
    for (const auto& [key, text] : published) EXPECT_EQ(FormatOutputNumber(OutputKind::Percentage, Real(out, key), '.'), text);
}

TEST(OutputKeysTest, TwoTasks)
{
    using test_support::kPublished;
    std::vector<std::string> texts = test_support::kPublishedTexts;
    const auto out = RunCase(methods::TwoTaskMethod(), texts);
    const DissociationInputs& in = kPublished;
    const double za = (in.ScoreA - in.MeanA) / in.SDA, zb = (in.ScoreB - in.MeanB) / in.SDB;
    const int n = in.N;
    const boost::math::students_t t(n - 1);
    // The unstandardised difference over its SD in the controls, with the sampling factor.
    const double udt = ((in.ScoreA - in.MeanA) - (in.ScoreB - in.MeanB)) /
                       std::sqrt((in.SDA * in.SDA + in.SDB * in.SDB - 2 * in.SDA * in.SDB * in.R) * (n + 1.0) / n);
    const double rsdt = Real(out, "rsdt_t"), bsdtOne = Real(out, "bsdt_one_tailed_p");
    // Each draw's percentage is 100 Phi of its standardised difference.
    const auto fromZ = [&](const char* key) { return 100 * Phi(Real(out, key)); };
    std::vector<Row> rows{
        {"z_a", za, 1e-14},
        {"z_b", zb, 1e-14},
        {"z_dcc", (za - zb) / std::sqrt(2 - 2 * in.R), 1e-14},
        {"udt_t", udt, 1e-13},
        {"udt_df", static_cast<double>(n - 1), 0},
        {"udt_two_tailed_p", 2 * boost::math::cdf(t, -std::fabs(udt)), 1e-12},
        {"rsdt_t", kApart},
        {"rsdt_df", static_cast<double>(n - 1), 0},
        {"rsdt_two_tailed_p", 2 * boost::math::cdf(t, -std::fabs(rsdt)), 1e-12},
        {"rsdt_pct_more_extreme", 100 * boost::math::cdf(t, -std::fabs(rsdt)), 1e-10},
        {"bsdt_one_tailed_p", kApart},
        {"bsdt_two_tailed_p", 2 * bsdtOne, 1e-16},
        {"bsdt_z_dcc_two_sided_lower", kApart},
        {"bsdt_z_dcc_two_sided_upper", kApart},
        {"bsdt_pct_below", 100 * bsdtOne, 1e-12}, // the patient's difference is below the controls' mean
        {"bsdt_pct_below_two_sided_lower", fromZ("bsdt_z_dcc_two_sided_lower"), 1e-9},
        {"bsdt_pct_below_two_sided_upper", fromZ("bsdt_z_dcc_two_sided_upper"), 1e-9},
        {"bsdt_prior", std::string("calibrated")},
        {"classical_classification", std::string("none")},
        {"bayesian_classification", std::string("none")},
        {"classical_impaired_task", std::string("A")},
        {"bayesian_impaired_task", std::string("A")},
    };
    for (const auto& task : {SingleTaskRows(out, "task_a_", in.MeanA, in.SDA, n, in.ScoreA),
                             SingleTaskRows(out, "task_b_", in.MeanB, in.SDB, n, in.ScoreB)})
        rows.insert(rows.end(), task.begin(), task.end());
    ExpectTable(out, rows);
    EXPECT_LT(Real(out, "bsdt_pct_below_two_sided_lower"), Real(out, "bsdt_pct_below"));
    EXPECT_LT(Real(out, "bsdt_pct_below"), Real(out, "bsdt_pct_below_two_sided_upper"));
    ExpectNoncentralLimits(out, "task_a_", za, n);
    ExpectNoncentralLimits(out, "task_b_", zb, n);
    // Each task is the single-task method on its inputs.
    const auto a = RunCase(methods::SingleTaskMethod(), {texts[0], texts[1], texts[5], texts[6]});
    for (const auto& [key, value] : a) EXPECT_EQ(out.at("task_a_" + key), value) << key;
}

// The covariate test's draws made again from the fixed seeds, their percentages sorted, and the
// limits read off at their positions by definition.
DrawLimits CovariateDrawLimits(const CovariateInputs& in)
{
    std::vector<double> z(100000), p(100000);
    distrib::UniformStream stream;
    distrib::ScopedUniformStream scope(stream);
    analysis::CovariateDraws(in, z, p);
    for (double& v : p) v *= 100;
    return LimitsOf(p);
}

TEST(OutputKeysTest, CovariatesOneTask)
{
    // The published example: memory against age.
    const double n = 28, m = 0.16462360325, s = 0.077769503578599, x = 0.028149213;
    const double cm = 65.75, cs = 4.703229780732637, c = 65, r = 0.13758577158877125;
    const auto out = RunCase(methods::CovariateMethod(),
                         methods::CovariateTexts("28", 1, {{"0.16462360325", "0.077769503578599", "0.028149213"},
                                                           {"65.75", "4.703229780732637", "65"}},
                                                 {"0.13758577158877125"}, ""));
    // The controls' regression on age: the expected score and the spread about it.
    const double mu = m + r * s / cs * (c - cm), sigma = s * std::sqrt(1 - r * r);
    const double p = Real(out, "one_tailed_p");
    const CovariateInputs in{n, {{"", m, s, x}}, {{"", cm, cs, c}}, {1, r, r, 1}, Prior::Calibrated};
    const DrawLimits limits = CovariateDrawLimits(in);
    ExpectTable(out, {
                         {"df", n - 1 - 1, 0},
                         {"conditional_mean_a", mu, 1e-15},
                         {"conditional_sd_a", sigma, 1e-15},
                         {"z_ccc", (x - mu) / sigma, 1e-13},
                         {"z_ccc_two_sided_lower", kApart},
                         {"z_ccc_two_sided_upper", kApart},
                         {"one_tailed_p", limits.Mean / 100, 1e-11},
                         {"two_tailed_p", 2 * p, 1e-16},
                         {"pct_below", limits.Mean, 1e-9},
                         {"pct_below_two_sided_lower", limits.TwoSidedLower, 1e-10},
                         {"pct_below_two_sided_upper", limits.TwoSidedUpper, 1e-10},
                         {"pct_below_one_sided_lower", limits.OneSidedLower, 1e-10},
                         {"pct_below_one_sided_upper", limits.OneSidedUpper, 1e-10},
                         {"draws", 100000.0, 0},
                     });
    ExpectLimitOrder(out, "pct_below");
    EXPECT_NEAR(Real(out, "pct_below_two_sided_lower"), 100 * Phi(Real(out, "z_ccc_two_sided_lower")), 1e-9);
    EXPECT_NEAR(Real(out, "pct_below_two_sided_upper"), 100 * Phi(Real(out, "z_ccc_two_sided_upper")), 1e-9);
}

TEST(OutputKeysTest, CovariatesTwoTasks)
{
    const std::vector<std::array<std::string, 3>> variables{
        {"0.16462360325", "0.077769503578599", "0.028149213"},
        {"0.1794425697142857", "0.10120695700743232", "0.10012712"},
        {"65.75", "4.703229780732637", "65"}};
    const auto out = RunCase(methods::CovariateMethod(),
                         methods::CovariateTexts("28", 2, variables,
                                                 {"0.584064322729785", "0.13758577158877125", "0.17126878259732223"},
                                                 "standard"));
    const double ya = 0.028149213, yb = 0.10012712;
    const double mua = Real(out, "conditional_mean_a"), sa = Real(out, "conditional_sd_a");
    const double mub = Real(out, "conditional_mean_b"), sb = Real(out, "conditional_sd_b");
    const double rc = Real(out, "conditional_r");
    // Each task's expected score from its regression on age alone (the tasks do not predict each other).
    const double cm = 65.75, cs = 4.703229780732637, c = 65;
    const double p = Real(out, "one_tailed_p"), below = Real(out, "pct_below");
    const CovariateInputs in{28,
                             {{"", 0.16462360325, 0.077769503578599, ya}, {"", 0.1794425697142857, 0.10120695700743232, yb}},
                             {{"", cm, cs, c}},
                             {1, 0.584064322729785, 0.13758577158877125, 0.584064322729785, 1, 0.17126878259732223,
                              0.13758577158877125, 0.17126878259732223, 1},
                             Prior::Standard};
    const DrawLimits limits = CovariateDrawLimits(in);
    ASSERT_LT(below, 50); // so the more extreme tail is the lower one
    ExpectTable(out, {
                         {"df", 28 - 1.0, 0},
                         {"conditional_mean_a", 0.16462360325 + 0.13758577158877125 * 0.077769503578599 / cs * (c - cm), 1e-15},
                         {"conditional_sd_a", 0.077769503578599 * std::sqrt(1 - 0.13758577158877125 * 0.13758577158877125), 1e-15},
                         {"conditional_mean_b", 0.1794425697142857 + 0.17126878259732223 * 0.10120695700743232 / cs * (c - cm), 1e-15},
                         {"conditional_sd_b",
                          0.10120695700743232 * std::sqrt(1 - 0.17126878259732223 * 0.17126878259732223), 1e-15},
                         // The partial correlation of the tasks given age.
                         {"conditional_r",
                          (0.584064322729785 - 0.13758577158877125 * 0.17126878259732223) /
                              std::sqrt((1 - 0.13758577158877125 * 0.13758577158877125) *
                                        (1 - 0.17126878259732223 * 0.17126878259732223)),
                          1e-14},
                         {"z_dccc", ((ya - mua) / sa - (yb - mub) / sb) / std::sqrt(2 - 2 * rc), 1e-13},
                         {"z_dccc_two_sided_lower", kApart},
                         {"z_dccc_two_sided_upper", kApart},
                         {"one_tailed_p", limits.Mean / 100, 1e-11},
                         {"two_tailed_p", 2 * p, 1e-16},
                         {"pct_below", limits.Mean, 1e-9},
                         {"pct_below_two_sided_lower", limits.TwoSidedLower, 1e-10},
                         {"pct_below_two_sided_upper", limits.TwoSidedUpper, 1e-10},
                         {"pct_more_extreme", below, 1e-13},
                         {"pct_more_extreme_two_sided_lower", limits.TwoSidedLower, 1e-10},
                         {"pct_more_extreme_two_sided_upper", limits.TwoSidedUpper, 1e-10},
                         {"prior", std::string("standard")},
                         {"draws", 100000.0, 0},
                     });
    EXPECT_NEAR(Real(out, "pct_below_two_sided_lower"), 100 * Phi(Real(out, "z_dccc_two_sided_lower")), 1e-9);
    EXPECT_NEAR(Real(out, "pct_below_two_sided_upper"), 100 * Phi(Real(out, "z_dccc_two_sided_upper")), 1e-9);
}

TEST(OutputKeysTest, BatteryBaseRates)
{
    analysis::BatteryInputs in;
    in.Tests = {{"Vocabulary", 10, 3, 4}, {"Similarities", 10, 3, 9}, {"Coding", 100, 15, 62.5}};
    in.R = matrix::CorrelationMatrix(3);
    in.R.SetPair(0, 1, 0.6);
    in.R.SetPair(0, 2, 0.3);
    in.R.SetPair(1, 2, 0.2);
    in.CutoffPercent = 10;
    methods::RunOptions options;
    options.Data = &in;
    methods::CaseBuffers buffers;
    const methods::RunOutcome outcome = methods::RunMethod(methods::BatteryBaseRateMethod(), {"t.csv", "r.csv", "10"},
                                                           buffers, options);
    ASSERT_TRUE(outcome.Verdict.Ok) << outcome.Verdict.Message;
    std::map<std::string, FieldValue> out;
    for (const Field& field : outcome.Result->Fields) out.emplace(field.Key, field.Value);
    const boost::math::normal normal;
    const double zCrit = boost::math::quantile(normal, 0.10), z2 = boost::math::quantile(normal, 1 - 0.10 / 2);
    std::vector<Row> rows{{"cutoff", 10.0, 0}, {"z_crit", zCrit, 1e-14}, {"z2", z2, 1e-14}};
    int low = 0;
    std::vector<double> z;
    for (std::size_t i = 0; i < in.Tests.size(); ++i) {
        const analysis::BatteryTest& t = in.Tests[i];
        const std::string test = "test_" + std::to_string(i + 1) + "_";
        z.push_back((t.Score - t.Mean) / t.SD);
        low += z.back() < zCrit;
        rows.push_back({test + "name", t.Name});
        rows.push_back({test + "z", z.back(), 1e-15});
        rows.push_back({test + "percentile", 100 * Phi(z.back()), 1e-12});
    }
    // Each deviation from the patient's own mean over its SD, sqrt(1 - (2/k) sum_j r_ij + (1/k^2) sum r).
    const double k = 3, mean = (z[0] + z[1] + z[2]) / k;
    double all = 0;
    for (int i = 0; i < 3; ++i)
        for (int l = 0; l < 3; ++l) all += in.R(i, l);
    int deviationLow = 0, deviationTwo = 0;
    for (int i = 0; i < 3; ++i) {
        double row = 0;
        for (int l = 0; l < 3; ++l) row += in.R(i, l);
        const double t = (z[i] - mean) / std::sqrt(1 - 2 / k * row + all / (k * k));
        rows.push_back({"test_" + std::to_string(i + 1) + "_deviation_t", t, 1e-13});
        deviationLow += t < zCrit;
        deviationTwo += std::fabs(t) > z2;
    }
    int pairs = 0;
    for (int i = 0; i < 3; ++i)
        for (int l = i + 1; l < 3; ++l) pairs += std::fabs(z[i] - z[l]) / std::sqrt(2 - 2 * in.R(i, l)) > z2;
    const int counts[] = {low, deviationLow, deviationTwo, pairs};
    const char* const families[] = {"low", "deviation_low", "deviation_two_tailed", "pair"};
    for (int f = 0; f < 4; ++f) {
        rows.push_back({std::string(families[f]) + "_count", static_cast<double>(counts[f]), 0});
        // The patient's percentage is the "j or more" one at the patient's own count (100 for none).
        const std::string atCount = std::string(families[f]) + "_pct_at_least_" + std::to_string(counts[f]);
        rows.push_back({std::string(families[f]) + "_pct_patient", counts[f] ? Real(out, atCount) : 100.0, 0});
        for (int j = 1; j <= 3; ++j) {
            const std::string key = std::string(families[f]) + "_pct_at_least_" + std::to_string(j);
            rows.push_back({key, kApart});
            if (j > 1) {
                EXPECT_LE(Real(out, key), Real(out, std::string(families[f]) + "_pct_at_least_" + std::to_string(j - 1)));
            }
        }
    }
    // Ignoring the correlations: binomial(3, 0.1) at 1, 2 and 3 or more.
    rows.push_back({"low_pct_independent_at_least_1", 100 * (1 - 0.9 * 0.9 * 0.9), 1e-12});
    rows.push_back({"low_pct_independent_at_least_2", 100 * (3 * 0.01 * 0.9 + 0.001), 1e-12});
    rows.push_back({"low_pct_independent_at_least_3", 100 * 0.001, 1e-12});
    rows.push_back({"draws", 100000.0, 0});
    rows.push_back({"low_pct_exact", std::string("false")});
    ExpectTable(out, rows);
}

// The single-case t-test's power straight from Boost's non-central t: t on n - 1 df with
// non-centrality z sqrt(n / (n + 1)), below its alpha quantile.
double DeficitTPower(double z, int n, double alpha)
{
    const double df = n - 1;
    const double critical = boost::math::quantile(boost::math::students_t(df), alpha);
    return boost::math::cdf(boost::math::non_central_t(df, z * std::sqrt(n / (n + 1.0))), critical);
}

// Both tails at alpha / 2 of the same t.
double TwoSidedTPower(double z, int n, double alpha)
{
    const double df = n - 1;
    const double critical = boost::math::quantile(boost::math::students_t(df), alpha / 2);
    const boost::math::non_central_t t(df, z * std::sqrt(n / (n + 1.0)));
    return boost::math::cdf(t, critical) + boost::math::cdf(boost::math::complement(t, -critical));
}

// The first n from which one more control adds less than half a percentage point.
template <class Power>
int Plateau(const Power& power)
{
    int n = 200;
    while (n > 3 && power(n) - power(n - 1) < 0.005) --n;
    return n;
}
int DeficitPlateau(double z, double alpha)
{
    return Plateau([&](int n) { return DeficitTPower(z, n, alpha); });
}

// The revised standardised difference test's two-sided power by studies of n controls drawn
// one by one (an independent generator), each run through the test itself: the method draws
// only the samples' statistics, so this checks that route.
double ControlByControlRsdtPower(double za, double zb, double r, int n, double alpha, int studies)
{
    std::mt19937_64 random(20260102);
    std::normal_distribution<double> normal;
    int rejected = 0;
    for (int s = 0; s < studies; ++s) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        for (int i = 0; i < n; ++i) {
            const double a = normal(random), b = r * a + std::sqrt(1 - r * r) * normal(random);
            sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        }
        const double ma = sa / n, mb = sb / n;
        const double va = (saa - n * ma * ma) / (n - 1), vb = (sbb - n * mb * mb) / (n - 1);
        const double cab = (sab - n * ma * mb) / (n - 1);
        const double pa = normal(random), pb = r * pa + std::sqrt(1 - r * r) * normal(random);
        DissociationInputs in;
        in.MeanA = ma, in.SDA = std::sqrt(va), in.MeanB = mb, in.SDB = std::sqrt(vb);
        in.R = cab / std::sqrt(va * vb), in.N = n, in.ScoreA = za + pa, in.ScoreB = zb + pb;
        rejected += analysis::RevisedStandardisedDifferenceTest(in).TwoTailedP < alpha;
    }
    return static_cast<double>(rejected) / studies;
}

TEST(OutputKeysTest, DeficitPower)
{
    const double z = -2, alpha = 0.05, limit = Phi(boost::math::quantile(boost::math::normal(), alpha) - z);
    const auto out = RunCase(methods::DeficitPowerMethod(), {"100", "15", "70", "16"});
    ExpectTable(out, {
                         {"power", DeficitTPower(z, 16, alpha), 1e-12},
                         {"mc_se", kAbsent},
                         {"simulations", kAbsent},
                         {"n", 16.0, 0},
                         {"target_power", kAbsent},
                         {"power_limit", limit, 1e-15},
                         {"n_plateau", static_cast<double>(DeficitPlateau(z, alpha)), 0},
                         {"expected_z", z, 1e-15},
                     });
    // With a target: the smallest n whose power reaches it.
    const auto sized = RunCase(methods::DeficitPowerMethod(), {"100", "15", "70", "", "0.5"});
    const int n = static_cast<int>(Real(sized, "n"));
    EXPECT_GE(DeficitTPower(z, n, alpha), 0.5);
    EXPECT_LT(DeficitTPower(z, n - 1, alpha), 0.5);
    EXPECT_NEAR(Real(sized, "power"), DeficitTPower(z, n, alpha), 1e-12);
    EXPECT_EQ(Real(sized, "target_power"), 0.5);
    // The Bayesian test's p tends to the t-test's one-tailed p as its draws grow, so its
    // simulated power lies within Monte Carlo error of the exact one.
    const auto simulated = RunCase(methods::DeficitPowerMethod(), {"100", "15", "70", "16", "", "", "200000", "", "bayesian"});
    const double p = Real(simulated, "power");
    ExpectTable(simulated, {
                               {"power", DeficitTPower(z, 16, alpha), 4 * std::sqrt(p * (1 - p) / 200000)},
                               {"mc_se", std::sqrt(p * (1 - p) / 200000), 1e-15},
                               {"simulations", 200000.0, 0},
                               {"n", 16.0, 0},
                               {"target_power", kAbsent},
                               {"power_limit", limit, 1e-15},
                               {"n_plateau", kAbsent},
                               {"expected_z", z, 1e-15},
                           });
}

TEST(OutputKeysTest, DifferencePower)
{
    // Task A 2 SDs below, task B at the mean, r = 0.5: the difference's SD is 15, so the
    // unstandardised test's z is -2, and the standardised difference z_dcc = -2 / sqrt(2 - 2r) = -2.
    const std::vector<std::string> texts = {"100", "15", "70", "100", "15", "100", "0.5", "16"};
    const auto with = [&](const std::string& test, const std::string& simulations) {
        std::vector<std::string> t = texts;
        t.insert(t.end(), {"", "", "", test, "", simulations});
        return t;
    };
    const double alpha = 0.05, c = boost::math::quantile(boost::math::normal(), alpha / 2);
    const double limit = Phi(c + 2) + Phi(c - 2), exact = TwoSidedTPower(-2, 16, alpha);
    const auto udt = RunCase(methods::DifferencePowerMethod(), with("udt", ""));
    ExpectTable(udt, {
                         {"power", exact, 1e-12},
                         {"mc_se", kAbsent},
                         {"simulations", kAbsent},
                         {"n", 16.0, 0},
                         {"target_power", kAbsent},
                         {"power_limit", limit, 1e-15},
                         {"n_plateau", static_cast<double>(Plateau([](int n) { return TwoSidedTPower(-2, n, 0.05); })), 0},
                         {"expected_z", -2.0, 1e-15},
                     });
    // The same test by simulated studies lies within its Monte Carlo error of the exact power.
    const auto simulated = RunCase(methods::DifferencePowerMethod(), with("udt", "400000"));
    const double p = Real(simulated, "power"), se = std::sqrt(p * (1 - p) / 400000);
    ExpectTable(simulated, {
                               {"power", exact, 4 * se},
                               {"mc_se", se, 1e-15},
                               {"simulations", 400000.0, 0},
                               {"n", 16.0, 0},
                               {"target_power", kAbsent},
                               {"power_limit", limit, 1e-15},
                               {"n_plateau", kAbsent},
                               {"expected_z", -2.0, 1e-15},
                           });
    const auto rsdt = RunCase(methods::DifferencePowerMethod(), with("rsdt", "400000"));
    const double q = Real(rsdt, "power"), qse = std::sqrt(q * (1 - q) / 400000);
    const int studies = 40000;
    const double brute = ControlByControlRsdtPower(-2, 0, 0.5, 16, alpha, studies);
    const double bruteSe = std::sqrt(brute * (1 - brute) / studies);
    ExpectTable(rsdt, {
                          {"power", brute, 4 * std::hypot(qse, bruteSe)},
                          {"mc_se", qse, 1e-15},
                          {"simulations", 400000.0, 0},
                          {"n", 16.0, 0},
                          {"target_power", kAbsent},
                          {"power_limit", limit, 1e-15},
                          {"n_plateau", kAbsent},
                          {"expected_z", -2.0, 1e-15},
                      });
}

// The covariate method's texts (n; mean, sd, expected score of each variable; the correlations;
// the prior) followed by the question's: target power, alpha, alternative, simulations.
std::vector<std::string> CovariatePowerTexts(const std::string& n, const std::vector<std::array<std::string, 3>>& variables,
                                             const std::vector<std::string>& correlations, const std::string& simulations)
{
    std::vector<std::string> texts = methods::CovariateTexts(n, 1, variables, correlations, "");
    texts.insert(texts.end(), {"", "", "", simulations});
    return texts;
}

TEST(OutputKeysTest, CovariatePower)
{
    // Without covariates the test's P in the limit of its draws is the t-test's one-tailed p,
    // so its simulated power lies within Monte Carlo error of the exact one.
    const auto plain = RunCase(methods::CovariatePowerMethod(), CovariatePowerTexts("16", {{"100", "15", "70"}}, {}, "200000"));
    const double p = Real(plain, "power"), se = std::sqrt(p * (1 - p) / 200000);
    const double zAlpha = boost::math::quantile(boost::math::normal(), 0.05);
    ExpectTable(plain, {
                           {"power", DeficitTPower(-2, 16, 0.05), 4 * se},
                           {"mc_se", se, 1e-15},
                           {"simulations", 200000.0, 0},
                           {"n", 16.0, 0},
                           {"target_power", kAbsent},
                           {"power_limit", Phi(zAlpha + 2), 1e-15},
                           {"n_plateau", kAbsent},
                           {"expected_z", -2.0, 1e-15},
                       });
    // One covariate at its mean, r = 0.5: the conditional SD is 15 sqrt(0.75), z_ccc = -2 / sqrt(0.75).
    const auto one = RunCase(methods::CovariatePowerMethod(),
                             CovariatePowerTexts("28", {{"100", "15", "70"}, {"100", "15", "100"}}, {"0.5"}, "100000"));
    const double zccc = -2 / std::sqrt(0.75), q = Real(one, "power");
    EXPECT_NEAR(Real(one, "expected_z"), zccc, 1e-15);
    EXPECT_NEAR(Real(one, "power_limit"), Phi(zAlpha - zccc), 1e-15);
    EXPECT_NEAR(Real(one, "mc_se"), std::sqrt(q * (1 - q) / 100000), 1e-15);
    // Fewer controls than the plain test's large-sample power, more than with no covariate.
    EXPECT_LT(q, Phi(zAlpha - zccc));
    EXPECT_GT(q, DeficitTPower(-2, 28, 0.05));
}

TEST(OutputKeysTest, EveryMethodIsListedWithItsInputs)
{
    std::set<std::string> names;
    for (const methods::MethodDescription* method : methods::AllMethods()) {
        EXPECT_TRUE(names.insert(method->Name).second) << method->Name;
        EXPECT_FALSE(method->Inputs.empty()) << method->Name;
        EXPECT_NE(method->Report, nullptr) << method->Name;
        EXPECT_NE(std::string(method->Summary), "") << method->Name;
    }
    EXPECT_EQ(names, (std::set<std::string>{"single-task", "two-task", "covariate", "battery", "power-deficit",
                                             "power-difference", "power-covariates"}));
}

} // namespace
