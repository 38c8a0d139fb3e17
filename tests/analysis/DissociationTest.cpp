// The two-task case as a whole: the classification and its boundaries, the checks of the
// eight inputs, and tarnwick-cli dissociation (report, JSON keys and values, exit codes).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/CovariateTests.h"
#include "analysis/Dissociation.h"
#include "checks/DissociationChecks.h"
#include "checks/Metrics_Papers.h"
#include "cli/ResultColumns.h"
#include "cli/CommandLine.h"
#include "cli/Dissociation.h"
#include "cli/SingleCase.h"
#include "results/DissociationReport.h"
#include "tests/engine/TestSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;
using Lines = std::vector<std::string>;

TEST(DissociationTest, ClassificationAndItsBoundaries)
{
    using C = DissociationClass;
    using I = ImpairedTasks;
    const struct {
        TaskEvidence a, b;
        double difference;
        C expected;
        I impaired;
    } cases[] = {
        {{0.049, true}, {0.2, true}, 0.049, C::Classical, I::A},
        {{0.2, true}, {0.01, true}, 0.001, C::Classical, I::B},
        {{0.05, true}, {0.2, true}, 0.001, C::None, I::None},   // p = 0.05 is not significant
        {{0.01, true}, {0.3, true}, 0.05, C::None, I::A},       // nor is a difference at 0.05
        {{0.01, true}, {0.04, true}, 0.04, C::Strong, I::Both},
        {{0.01, true}, {0.04, true}, 0.05, C::None, I::Both},
        {{0.001, false}, {0.3, true}, 0.001, C::None, I::None}, // far above the controls is no impairment
        {{0.001, true}, {0.001, false}, 0.001, C::Classical, I::A},
        {{0.3, true}, {0.4, false}, 0.0001, C::None, I::None},  // a difference alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.OneTailedP << " " << c.b.OneTailedP << " " << c.difference);
        const Classification got = Classify(c.a, c.b, c.difference);
        EXPECT_EQ(got.Class, c.expected);
        EXPECT_EQ(got.Impaired, c.impaired);
    }
}

TEST(DissociationTest, BothFamiliesClassifyComputedCases)
{
    // n = 28, r = 0.5, unit SDs: task A far below with B normal; B far below with A normal;
    // both below with A much further; the published case (A impaired, difference not significant).
    const struct {
        double xa, xb;
        DissociationClass expected;
        ImpairedTasks impaired;
    } cases[] = {
        {-4, 0, DissociationClass::Classical, ImpairedTasks::A},
        {0.5, -3.5, DissociationClass::Classical, ImpairedTasks::B},
        {-7, -2.5, DissociationClass::Strong, ImpairedTasks::Both},
        {-1.754857418, -0.783695628, DissociationClass::None, ImpairedTasks::A},
    };
    DissociationBuffers buffers;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.xa << " " << c.xb);
        const DissociationFigures f = ComputeDissociation({0, 1, 0, 1, 0.5, 28, c.xa, c.xb}, 1, buffers);
        ASSERT_TRUE(f.ClassicalClass && f.BayesianClass) << DissociationFailureText(f);
        EXPECT_EQ(f.ClassicalClass->Class, c.expected);
        EXPECT_EQ(f.ClassicalClass->Impaired, c.impaired);
        EXPECT_EQ(f.BayesianClass->Class, c.expected);
        EXPECT_EQ(f.BayesianClass->Impaired, c.impaired);
    }
}

TEST(DissociationTest, EachTaskIsTheSingleTaskComputation)
{
    const DissociationInputs in{0.16462360325, 0.077769503578599, 0.17944256971429, 0.10120695700743,
                                0.58406432272979, 28, 0.028149213, 0.10012712};
    DissociationBuffers buffers;
    const DissociationFigures f = ComputeDissociation(in, 0, buffers);
    EXPECT_PRINTED(*f.Zdcc, "-1.0647889");
    CaseBuffers single;
    const CaseFigures a = ComputeCaseFigures({in.MeanA, in.SDA, in.N, in.ScoreA}, 1, single);
    const CaseFigures b = ComputeCaseFigures({in.MeanB, in.SDB, in.N, in.ScoreB}, 1, single);
    EXPECT_EQ(f.TaskA.Bayes->P, a.Bayes->P);
    EXPECT_EQ(f.TaskA.Bayes->TwoSidedUpper, a.Bayes->TwoSidedUpper);
    EXPECT_EQ(f.TaskB.Bayes->P, b.Bayes->P);
    EXPECT_EQ(f.TaskA.TTest->T, a.TTest->T);
    // The task fields carry the single-task columns' names.
    for (const Field& field : TaskFields(f.TaskA))
        EXPECT_NE(std::find_if(cli::kResultColumns.begin(), cli::kResultColumns.end(),
                               [&](const char* column) { return std::string(column) == field.Key; }),
                  cli::kResultColumns.end())
            << field.Key;
}

TEST(DissociationTest, ChecksRejectTheFirstBadInputWithItsMessage)
{
    const std::array<std::string, 8> good{"100", "15", "50", "10", "0.6", "20", "70", "45"};
    const auto with = [&](int field, const std::string& text) {
        auto texts = good;
        texts[field - 1] = text;
        return texts;
    };
    const std::string rRule = "The correlation between the tasks must be greater than -1 and less than 1.";
    const struct {
        std::array<std::string, 8> texts;
        int field;
        std::string message;
    } cases[] = {
        {with(1, ""), 1, "INPUT ERROR\r\r(  Mean of the control sample on task A:  )\r\rData have not been entered in this field."},
        {with(2, "0"), 2, "INPUT ERROR\r(  Standard deviation of the control sample on task A:  0  )\rStandard deviations must have a positive value."},
        {with(4, "-1.5"), 4, "INPUT ERROR\r(  Standard deviation of the control sample on task B:  -1.5  )\rStandard deviations must have a positive value."},
        {with(5, "1"), 5, "INPUT ERROR\r(  Correlation between the two tasks in the control sample:  1  )\r" + rRule},
        {with(5, "-1"), 5, "INPUT ERROR\r(  Correlation between the two tasks in the control sample:  -1  )\r" + rRule},
        {with(5, "1.0001"), 5, "INPUT ERROR\r(  Correlation between the two tasks in the control sample:  1.0001  )\r" + rRule},
        {with(5, "r"), 5, "INPUT ERROR\r(  Correlation between the two tasks in the control sample:  r  )\r\rEnter numeric data only."},
        {with(6, "2"), 6, "INPUT ERROR\r(  Sample size of the control sample:  2  )\rThe value for sample size must be an integer greater than 2."},
        {with(6, "20.5"), 6, "INPUT ERROR\r(  Sample size of the control sample:  20.5  )\rThe value for sample size must be an integer greater than 2."},
        {with(8, "1e3"), 8, "INPUT ERROR\r(  Individual's score on task B:  1e3  )\r\rEnter numeric data only."},
        {{"100", "0", "50", "10", "1", "2", "70", ""}, 2, "INPUT ERROR\r(  Standard deviation of the control sample on task A:  0  )\rStandard deviations must have a positive value."},
    };
    for (const auto& c : cases) {
        const InputVerdict v = CheckDissociationInputs(c.texts);
        EXPECT_FALSE(v.Ok);
        EXPECT_EQ(v.Field, c.field);
        EXPECT_EQ(v.Message, c.message);
    }
    const InputVerdict ok = CheckDissociationInputs(with(5, "-.99999"));
    ASSERT_TRUE(ok.Ok);
    EXPECT_EQ(ok.Inputs.R, -0.99999);
    EXPECT_EQ(ok.Inputs.N, 20);
    EXPECT_EQ(ok.Inputs.ScoreB, 45);
}

struct CliRun {
    int exitCode;
    std::string out, err;
};

CliRun RunCli(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "tarnwick-cli");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    const int code = cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {code, out.str(), err.str()};
}

const std::vector<std::string> kPublishedArguments{
    "dissociation", "--mean-a", "0.16462360325", "--sd-a", "0.077769503578599", "--mean-b", "0.17944256971429",
    "--sd-b", "0.10120695700743", "--r", "0.58406432272979", "--n", "28", "--score-a", "0.028149213",
    "--score-b", "0.10012712"};

Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

class DissociationCliTest : public testing::Test {};

TEST_F(DissociationCliTest, ReportOfThePublishedExample)
{
    const CliRun run = RunCli(kPublishedArguments);
    EXPECT_EQ(run.exitCode, cli::kExitOk);
    EXPECT_EQ(run.err, "");
    const Lines lines = SplitLines(run.out);
    // Every run starts from the fixed seeds: the report is that of a fresh computation.
    const InputVerdict v = CheckDissociationInputs({"0.16462360325", "0.077769503578599", "0.17944256971429",
                                                           "0.10120695700743", "0.58406432272979", "28",
                                                           "0.028149213", "0.10012712"});
    DissociationBuffers buffers;
    const DissociationFigures f = ComputeDissociation(v.Inputs, 1, buffers);
    EXPECT_EQ(lines, cli::DissociationReportLines({"0.16462360325", "0.077769503578599", "0.17944256971429",
                                                   "0.10120695700743", "0.58406432272979", "28", "0.028149213",
                                                   "0.10012712"},
                                                  f));
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], kDissociationTitle);
    for (const char* expected : {
             " Correlation between the two tasks in the control sample= 0.58406432272979",
             " Individual's score on task B= 0.10012712",
             " Standardised scores of the patient: task A z = -1.7549, task B z = -0.7837",
             " t = -0.6667, df = 27, two-tailed probability = 0.5106195",
             " t = -1.0150, df = 27, two-tailed probability = 0.3191213",
             " Percentage of control population expected to show a more extreme difference = 15.9561%",
             " Point estimate of the standardised difference (z_dcc) = -1.0648",
             " Classical (single-case t-tests, revised standardised difference test): no dissociation; task A impaired",
             " Bayesian (Bayesian single-case estimates, Bayesian standardised difference test): no dissociation; task A impaired",
         })
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    EXPECT_EQ(lines.back(), "");
    // The report ends with what its figures mean and a paragraph for a letter.
    const auto at = std::find(lines.begin(), lines.end(), " IN PLAIN WORDS:");
    ASSERT_NE(at, lines.end());
    ASSERT_EQ(lines.end() - at, 3);
    EXPECT_EQ(at[1],
              " Compared with the control sample: On task A an estimated " +
                  FormatFixed(f.TaskA.Bayes->P * 100, 4) +
                  "% of healthy people would score lower than the patient, so the patient's score is significantly "
                  "impaired. On task B an estimated " + FormatFixed(f.TaskB.Bayes->P * 100, 4) +
                  "% of healthy people would score lower than the patient, which is not a significant impairment. A "
                  "difference between the tasks as large as the patient's, in the same direction, would be shown by "
                  "an estimated " + FormatFixed(f.Bsdt->PctBelow, 4) + "% of healthy people (common; two-tailed p = " +
                  FormatFixed(f.Bsdt->TwoTailedP, 7) +
                  "). This pattern does not meet the criteria for a dissociation between the tasks.");
    EXPECT_NE(std::find_if(lines.begin(), at, [](const std::string& line) { return line.starts_with(" z_dcc: "); }), at);

    enginetest::DecimalSeparatorScope comma(',');
    const Lines withComma = SplitLines(RunCli(kPublishedArguments).out);
    EXPECT_NE(std::find(withComma.begin(), withComma.end(), " t = -0,6667, df = 27, two-tailed probability = 0,5106195"),
              withComma.end());
}

TEST_F(DissociationCliTest, JsonKeysAndFullPrecisionValues)
{
    std::vector<std::string> arguments = kPublishedArguments;
    arguments.push_back("--json");
    const CliRun run = RunCli(arguments);
    ASSERT_EQ(run.exitCode, cli::kExitOk) << run.err;
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    const std::vector<std::string> expectedKeys{
        "mean_a", "sd_a", "mean_b", "sd_b", "r", "n", "score_a", "score_b",
        "z_a", "z_b", "z_dcc", "udt_t", "udt_df", "udt_two_tailed_p", "rsdt_t", "rsdt_df", "rsdt_two_tailed_p",
        "rsdt_pct_more_extreme", "bsdt_one_tailed_p", "bsdt_two_tailed_p", "bsdt_z_dcc_lower", "bsdt_z_dcc_upper",
        "bsdt_pct_below", "bsdt_pct_below_lower", "bsdt_pct_below_upper", "bsdt_prior", "classical_classification",
        "bayesian_classification", "classical_impaired_task", "bayesian_impaired_task", "error", "task_a", "task_b"};
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(j["sd_b"], "0.10120695700743");
    EXPECT_PRINTED(j["udt_t"].get<double>(), "-0.666702839");
    EXPECT_PRINTED(j["udt_two_tailed_p"].get<double>(), "0.5106195");
    EXPECT_PRINTED(j["rsdt_t"].get<double>(), "-1.014987894");
    EXPECT_PRINTED(j["rsdt_two_tailed_p"].get<double>(), "0.3191212502");
    EXPECT_PRINTED(j["rsdt_pct_more_extreme"].get<double>(), "15.95606251");
    EXPECT_PRINTED(j["z_dcc"].get<double>(), "-1.0647889");
    EXPECT_EQ(j["udt_df"], 27);
    EXPECT_EQ(j["classical_classification"], "none");
    EXPECT_EQ(j["bayesian_impaired_task"], "A");
    EXPECT_TRUE(j["error"].is_null());
    EXPECT_EQ(j["bsdt_two_tailed_p"].get<double>(), 2 * j["bsdt_one_tailed_p"].get<double>());

    // task_a holds the single case's figures for task A's inputs, at full precision.
    const CliRun single = RunCli({"--mean", "0.16462360325", "--sd", "0.077769503578599", "--n", "28", "--score",
                               "0.028149213", "--json"});
    const nlohmann::ordered_json s = nlohmann::ordered_json::parse(single.out);
    for (const char* key : {"one_tailed_p", "point_estimate_pct", "two_sided_upper_pct", "t", "t_one_tailed_p",
                            "z_cc_two_sided_lower", "t_two_sided_lower_pct"})
        EXPECT_EQ(FormatFixed(j["task_a"][key].get<double>(), key == std::string("one_tailed_p") ||
                                                                    key == std::string("t_one_tailed_p") ? 7 : 4, '.'),
                  s[key].get<std::string>())
            << key;
    EXPECT_EQ(j["task_b"]["df"], 27);
}

TEST_F(DissociationCliTest, ExtendedPrecisionPrintsTheSameReport)
{
    // --precision before or after the subcommand; the probabilities of every draw then come
    // from the extended Cdf, and the printed figures of the published example stay the same.
    const CliRun fast = RunCli(kPublishedArguments);
    ASSERT_EQ(fast.exitCode, cli::kExitOk);
    std::vector<std::string> before = kPublishedArguments, after = kPublishedArguments;
    before.insert(before.begin(), {"--precision", "extended"});
    after.insert(after.end(), {"--precision", "extended"});
    for (const auto& arguments : {before, after}) {
        const CliRun extended = RunCli(arguments);
        EXPECT_EQ(extended.exitCode, cli::kExitOk) << extended.err;
        EXPECT_EQ(extended.out, fast.out);
    }
    std::vector<std::string> wrong = after;
    wrong.back() = "exact";
    EXPECT_EQ(RunCli(wrong).exitCode, cli::kExitUsage);
}

TEST_F(DissociationCliTest, ThePriorOfTheBayesianDifferenceTest)
{
    // --prior standard prints today's test, figure for figure; the default is the calibrated
    // prior, the two-task test allowing for no covariates. Each report names its prior.
    const auto bayesLines = [](const CliRun& run) {
        const Lines lines = SplitLines(run.out);
        const auto at = std::find(lines.begin(), lines.end(),
                                  " Bayesian standardised difference test (p values akin to frequentist significance test):");
        return at == lines.end() ? Lines{} : Lines(at + 1, std::find(at, lines.end(), ""));
    };
    std::vector<std::string> standardArguments = kPublishedArguments, calibratedArguments = kPublishedArguments;
    standardArguments.insert(standardArguments.end(), {"--prior", "standard"});
    calibratedArguments.insert(calibratedArguments.end(), {"--prior", "Calibrated"});
    const CliRun standard = RunCli(standardArguments), calibrated = RunCli(calibratedArguments),
                 byDefault = RunCli(kPublishedArguments);
    ASSERT_EQ(standard.exitCode, cli::kExitOk) << standard.err;
    EXPECT_EQ(bayesLines(standard),
              (Lines{" Prior: standard", " One-tailed probability = 0.1534857", " Two-tailed probability = 0.3069713",
                     " Point estimate of the standardised difference (z_dcc) = -1.0648",
                     " 95% lower credible limit on the standardised difference = -1.7140",
                     " 95% upper credible limit on the standardised difference = -0.4509",
                     " Bayesian point estimate of percentage of control population with a difference below the "
                     "patient's = 15.3486%",
                     " 95% lower credible limit on the percentage = 4.3260%",
                     " 95% upper credible limit on the percentage = 32.6026%"}));
    EXPECT_EQ(calibrated.out, byDefault.out);
    const Lines calibratedLines = bayesLines(calibrated);
    ASSERT_FALSE(calibratedLines.empty());
    EXPECT_EQ(calibratedLines[0], " Prior: calibrated");

    // The calibrated figures are those of the two-task test allowing for no covariates.
    // From the texts as the command converts them (a literal may differ in its last bit).
    const DissociationInputs in = CheckDissociationInputs({"0.16462360325", "0.077769503578599", "0.17944256971429",
                                                           "0.10120695700743", "0.58406432272979", "28",
                                                           "0.028149213", "0.10012712"})
                                      .Inputs;
    DifferenceBuffers buffers;
    BayesianDifference expected;
    {
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        expected = CalibratedStandardisedDifference(in, buffers);
    }
    EXPECT_EQ(calibratedLines[2], " Two-tailed probability = " + FormatFixed(expected.TwoTailedP, 7, '.'));
    EXPECT_NE(calibratedLines[2], bayesLines(standard)[2]);
    std::vector<std::string> json = kPublishedArguments;
    json.push_back("--json");
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(RunCli(json).out);
    EXPECT_EQ(j["bsdt_prior"], "calibrated");
    EXPECT_EQ(j["bsdt_two_tailed_p"].get<double>(), expected.TwoTailedP);
    EXPECT_EQ(j["bsdt_pct_below_upper"].get<double>(), expected.PctBelowUpper);

    // With three controls the calibrated prior cannot be used: said, and the classical tests printed.
    std::vector<std::string> three = kPublishedArguments;
    three[12] = "3"; // n
    const CliRun small = RunCli(three);
    EXPECT_EQ(small.exitCode, cli::kExitOk) << small.err;
    EXPECT_EQ(bayesLines(small), (Lines{" Prior: calibrated", " Not computed: The calibrated prior needs a control "
                                                              "sample of at least 4; with n = 3 choose the standard prior."}));
    const Lines smallLines = SplitLines(small.out);
    EXPECT_NE(std::find(smallLines.begin(), smallLines.end(),
                        " Bayesian (Bayesian single-case estimates, Bayesian standardised difference test): not available "
                        "with the calibrated prior"),
              smallLines.end());
    EXPECT_NE(std::find_if(smallLines.begin(), smallLines.end(),
                           [](const std::string& line) { return line.starts_with(" t = ") && line.find("df = 2,") != std::string::npos; }),
              smallLines.end());
    EXPECT_EQ(std::find_if(smallLines.begin(), smallLines.end(),
                           [](const std::string& line) { return line.starts_with(" Not computed: the"); }),
              smallLines.end());
    three.push_back("--json");
    const nlohmann::ordered_json smallJson = nlohmann::ordered_json::parse(RunCli(three).out);
    EXPECT_TRUE(smallJson["bsdt_two_tailed_p"].is_null());
    EXPECT_EQ(smallJson["error"], "Bayesian standardised difference test: the calibrated prior needs a control "
                                  "sample of at least 4; with n = 3 choose the standard prior");
    three.insert(three.end(), {"--prior", "standard"});
    EXPECT_FALSE(nlohmann::ordered_json::parse(RunCli(three).out)["bsdt_two_tailed_p"].is_null());

    std::vector<std::string> unknown = kPublishedArguments;
    unknown.insert(unknown.end(), {"--prior", "flat"});
    EXPECT_EQ(RunCli(unknown).exitCode, cli::kExitUsage);
    // The battery's prior column is checked by the same rule.
    std::vector<std::string> texts{"100", "15", "50", "10", "0.6", "20", "70", "45", "", "", " flat "};
    const InputVerdict v = CheckDissociationInputs(texts);
    EXPECT_EQ(v.Field, 11);
    EXPECT_EQ(v.Message, "INPUT ERROR\r(  Prior of the Bayesian standardised difference test:  flat  )\r"
                         "Enter calibrated or standard.");
    texts.back() = "STANDARD";
    EXPECT_EQ(CheckDissociationInputs(texts).Inputs.Prior, Prior::Standard);
}

TEST_F(DissociationCliTest, ExitCodesAndMessages)
{
    std::vector<std::string> bad = kPublishedArguments;
    bad[10] = "1"; // r
    const CliRun rejected = RunCli(bad);
    EXPECT_EQ(rejected.exitCode, cli::kExitBadInput);
    EXPECT_EQ(rejected.out, "");
    EXPECT_EQ(rejected.err, "INPUT ERROR\n(  Correlation between the two tasks in the control sample:  1  )\n"
                            "The correlation between the tasks must be greater than -1 and less than 1.\n");

    // z_a = 100000: the normal probability's range is exceeded.
    const CliRun failed = RunCli({"dissociation", "--mean-a", "0", "--sd-a", "0.001", "--mean-b", "0", "--sd-b", "1",
                               "--r", "0.5", "--n", "20", "--score-a", "100", "--score-b", "0", "--json"});
    EXPECT_EQ(failed.exitCode, cli::kExitEstimationError);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("Bayesian standardised difference test: "), std::string::npos) << failed.err;

    std::vector<std::string> missing(kPublishedArguments.begin(), kPublishedArguments.end() - 2);
    const CliRun usage = RunCli(missing);
    EXPECT_EQ(usage.exitCode, cli::kExitUsage);
    EXPECT_NE(usage.err.find("--score-b is required"), std::string::npos) << usage.err;
    EXPECT_NE(usage.err.find("tarnwick-cli dissociation --mean-a TEXT"), std::string::npos);

    std::vector<std::string> mixed = kPublishedArguments;
    mixed.insert(mixed.begin(), {"--mean", "1"});
    EXPECT_EQ(RunCli(mixed).exitCode, cli::kExitUsage);

    const CliRun help = RunCli({"dissociation", "--help"});
    EXPECT_EQ(help.exitCode, cli::kExitOk);
    EXPECT_NE(help.out.find("--score-b"), std::string::npos);
}

} // namespace
