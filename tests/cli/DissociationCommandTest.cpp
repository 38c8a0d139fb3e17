// tarnwick-cli dissociation: the report of the published example, the JSON keys and values,
// the precision option and the exit codes with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/CovariateAbnormality.h"
#include "analysis/Dissociation.h"
#include "checks/DissociationChecks.h"
#include "cli/CommandLine.h"
#include "cli/Dissociation.h"
#include "cli/ResultColumns.h"
#include "cli/SingleCase.h"
#include "common/NumberFormat.h"
#include "methods/Method.h"
#include "results/DissociationReport.h"
#include "tests/support/CliSupport.h"
#include "tests/support/JsonSupport.h"
#include "tests/support/ReferenceCases.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;
using namespace tarnwick::test_support;

// Runs the two-task dissociation command through Cli and compares its exit code, output and error
// text with fixed figures and with direct calls to the analysis code. The tests start from
// PublishedArguments, a flat argument list that some of them edit by position: element 10 is the
// text of r, element 12 that of n, and the last two are --score-b and its text. Expected figures
// computed here go through CheckDissociationInputs first, as the command's texts do. The random
// draws repeat from run to run, so simulated figures can be compared as whole lines or as equal
// doubles.
TEST(DissociationCommandTest, ReportOfThePublishedExample)
{
    const Result run = Cli(PublishedArguments());
    EXPECT_EQ(run.exitCode, cli::kExitOk);
    EXPECT_EQ(run.err, "");
    const Lines lines = SplitLines(run.out);
    // Every run starts from the fixed seeds: the report is that of a fresh computation.
    const std::vector<std::string>& texts = kPublishedTexts;
    const InputVerdict v = CheckDissociationInputs({texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                                    texts[6], texts[7]});
    DissociationBuffers buffers;
    const DissociationFigures f = ComputeDissociation(v.Inputs, 1, buffers);
    EXPECT_EQ(lines, cli::DissociationReportLines({texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                                   texts[6], texts[7]},
                                                  f));
    // Stops the test here if the report is short, because the next lines index into it and would
    // otherwise read past the end of the vector.
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], kDissociationTitle);
    // Fixed texts pin the figures themselves; the comparison above would still hold if the
    // computation changed on both sides at once. The figures also hang together: the t of -1.0150
    // has a two-tailed p of 0.3191213, and half of that as a percentage is the 15.9561% of
    // controls with a more extreme difference.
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
    // Three elements are left from the heading on: the heading, the whole interpretation as a
    // single line, and the empty string that ends the report. A paragraph wrapped over two lines
    // would fail here before at[1] is read.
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
    // The search stops at the heading, and find_if returns that end when nothing matches, so
    // comparing with at instead of lines.end() requires the z_dcc line to come before the
    // plain-words section.
    EXPECT_NE(std::find_if(lines.begin(), at, [](const std::string& line) { return line.starts_with(" z_dcc: "); }), at);

    // Stays in force until the end of the test, so it is set up after the comparisons that expect
    // a decimal point. The second run then has to print -0,6667 where the first printed -0.6667.
    enginetest::DecimalSeparatorScope comma(',');
    const Lines withComma = SplitLines(Cli(PublishedArguments()).out);
    EXPECT_NE(std::find(withComma.begin(), withComma.end(), " t = -0,6667, df = 27, two-tailed probability = 0,5106195"),
              withComma.end());
}

TEST(DissociationCommandTest, JsonKeysAndFullPrecisionValues)
{
    std::vector<std::string> arguments = PublishedArguments();
    arguments.push_back("--json");
    const Result run = Cli(arguments);
    ASSERT_EQ(run.exitCode, cli::kExitOk) << run.err;
    // ordered_json keeps the keys as they stand in the text, whereas plain nlohmann::json sorts
    // them by name; the order checks on inputs and outputs depend on this.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(run.out);
    ExpectResultShape(j, "two-task");
    std::vector<std::string> keys;
    for (const auto& item : j["inputs"].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"mean_a", "sd_a", "mean_b", "sd_b", "r", "n", "score_a", "score_b"}));
    keys.clear();
    for (const auto& item : j["outputs"].items()) keys.push_back(item.key());
    // The outputs are the batch's result columns, in their order.
    std::vector<std::string> columns = methods::TwoTaskMethod().ResultColumns();
    // A batch has its error as the last column, while the JSON holds it beside "outputs" at the
    // top level, so it has to go before the two key lists can be equal.
    columns.pop_back(); // "error"
    EXPECT_EQ(keys, columns);
    // Inputs are echoed as the strings that were typed, not as numbers, so all the digits of the
    // standard deviation come back unchanged.
    EXPECT_EQ(j["inputs"]["sd_b"], "0.10120695700743");
    // The values carry more digits than the report prints: udt_t is -0.666702839 here, while its
    // text further down is the rounded -0.6667.
    EXPECT_PRINTED(Value(j, "udt_t").get<double>(), "-0.666702839");
    EXPECT_PRINTED(Value(j, "udt_two_tailed_p").get<double>(), "0.5106195");
    EXPECT_PRINTED(Value(j, "rsdt_t").get<double>(), "-1.014987894");
    EXPECT_PRINTED(Value(j, "rsdt_two_tailed_p").get<double>(), "0.3191212502");
    EXPECT_PRINTED(Value(j, "rsdt_pct_more_extreme").get<double>(), "15.95606251");
    EXPECT_PRINTED(Value(j, "z_dcc").get<double>(), "-1.0647889");
    EXPECT_EQ(Value(j, "udt_df"), 27);
    EXPECT_EQ(Text(j, "udt_t"), "-0.6667");
    EXPECT_EQ(Value(j, "classical_classification"), "none");
    EXPECT_EQ(Value(j, "bayesian_impaired_task"), "A");
    EXPECT_TRUE(j["error"].is_null());
    // Doubling a binary floating-point number is exact, so strict equality is right here. It has
    // to be tested on the values: with the standard prior the printed one-tailed 0.1534857 doubles
    // to 0.3069714, but the report prints 0.3069713.
    EXPECT_EQ(Value(j, "bsdt_two_tailed_p").get<double>(), 2 * Value(j, "bsdt_one_tailed_p").get<double>());

    // task_a_ holds the single case's figures for task A's inputs, the same values and texts.
    const Result single = Cli({"--mean", kPublishedTexts[0], "--sd", kPublishedTexts[1], "--n", kPublishedTexts[5], "--score",
                               "0.028149213", "--json"});
    const nlohmann::ordered_json s = nlohmann::ordered_json::parse(single.out);
    // Walks the single case's outputs rather than the two-task ones, so a figure that the
    // single-case command gives without a task_a_ counterpart fails here under its own name.
    for (const auto& item : s["outputs"].items())
        EXPECT_EQ(Output(j, "task_a_" + item.key()), item.value()) << item.key();
    // Task B's single-case t-test has n - 1 = 28 - 1 = 27 degrees of freedom, the same as the
    // unstandardised difference test above.
    EXPECT_EQ(Value(j, "task_b_df"), 27);
}

TEST(DissociationCommandTest, ExtendedPrecisionPrintsTheSameReport)
{
    // --precision before or after the subcommand; the probabilities of every draw then come
    // from the extended Cdf, and the printed figures of the published example stay the same.
    const Result fast = Cli(PublishedArguments());
    ASSERT_EQ(fast.exitCode, cli::kExitOk);
    std::vector<std::string> before = PublishedArguments(), after = PublishedArguments();
    // Puts the option ahead of the subcommand's name, which is then no longer the first argument;
    // the other list has it at the very end.
    before.insert(before.begin(), {"--precision", "extended"});
    after.insert(after.end(), {"--precision", "extended"});
    for (const auto& arguments : {before, after}) {
        const Result extended = Cli(arguments);
        EXPECT_EQ(extended.exitCode, cli::kExitOk) << extended.err;
        // Compares the entire output, so the report may not mention the precision, and a change in
        // the last printed digit of any figure fails.
        EXPECT_EQ(extended.out, fast.out);
    }
    std::vector<std::string> wrong = after;
    // The last element is the option's value, since the list was built by appending the pair;
    // replacing it leaves an unknown word after --precision.
    wrong.back() = "exact";
    EXPECT_EQ(Cli(wrong).exitCode, cli::kExitUsage);
}

TEST(DissociationCommandTest, ThePriorOfTheBayesianDifferenceTest)
{
    // --prior standard prints today's test, figure for figure; the default is the calibrated
    // prior, the two-task test allowing for no covariates. Each report names its prior.
    const auto bayesLines = [](const Result& run) {
        const Lines lines = SplitLines(run.out);
        const auto at = std::find(lines.begin(), lines.end(),
                                  " Bayesian standardised difference test (p values akin to frequentist significance test):");
        return at == lines.end() ? Lines{} : Lines(at + 1, std::find(at, lines.end(), ""));
    };
    std::vector<std::string> standardArguments = PublishedArguments(), calibratedArguments = PublishedArguments();
    standardArguments.insert(standardArguments.end(), {"--prior", "standard"});
    // The capital letter is deliberate input: the run must give the same output as the default,
    // which shows that the option's value is matched without regard to case.
    calibratedArguments.insert(calibratedArguments.end(), {"--prior", "Calibrated"});
    const Result standard = Cli(standardArguments), calibrated = Cli(calibratedArguments),
                 byDefault = Cli(PublishedArguments());
    ASSERT_EQ(standard.exitCode, cli::kExitOk) << standard.err;
    // Equality of the whole list also fixes the order of the lines and rules out extra ones. The
    // percentage is the one-tailed probability times 100: 0.1534857 prints as 15.3486%.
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
    const std::vector<std::string>& texts = kPublishedTexts;
    const DissociationInputs in = CheckDissociationInputs({texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                                           texts[6], texts[7]})
                                      .Inputs;
    DifferenceBuffers buffers;
    BayesianDifference expected;
    {
        // The expected figures need the draws the command makes, so they come from a newly built
        // stream. The stream is declared before the scope that refers to it and is therefore
        // destroyed after it; the braces end the scope as soon as the figures are known.
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        expected = CalibratedStandardisedDifference(in, buffers);
    }
    // Index 2 follows the layout fixed above for the standard prior: the prior at 0, the
    // one-tailed probability at 1, the two-tailed at 2. The separator is given explicitly to match
    // the report's point.
    EXPECT_EQ(calibratedLines[2], " Two-tailed probability = " + FormatFixed(expected.TwoTailedP, 7, '.'));
    // Guards against both priors running the same test under two names, which the comparison with
    // expected would not reveal by itself.
    EXPECT_NE(calibratedLines[2], bayesLines(standard)[2]);
    std::vector<std::string> json = PublishedArguments();
    json.push_back("--json");
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(Cli(json).out);
    EXPECT_EQ(Value(j, "bsdt_prior"), "calibrated");
    // Strict equality of doubles holds only if the draws are the same and the JSON writes the
    // value with enough digits to read it back exactly.
    EXPECT_EQ(Value(j, "bsdt_two_tailed_p").get<double>(), expected.TwoTailedP);
    EXPECT_EQ(Value(j, "bsdt_pct_below_two_sided_upper").get<double>(), expected.PctBelowUpper);

    // With three controls the calibrated prior cannot be used: said, and the classical tests printed.
    std::vector<std::string> three = PublishedArguments();
    // Three passes the general check on sample size, which asks for more than 2, but falls below
    // the 4 that the calibrated prior needs. The run therefore succeeds with one test left out
    // instead of being rejected as bad input.
    three[12] = "3"; // n
    const Result small = Cli(three);
    EXPECT_EQ(small.exitCode, cli::kExitOk) << small.err;
    EXPECT_EQ(bayesLines(small), (Lines{" Prior: calibrated", " Not computed: The calibrated prior needs a control "
                                                              "sample of at least 4; with n = 3 choose the standard prior."}));
    const Lines smallLines = SplitLines(small.out);
    EXPECT_NE(std::find(smallLines.begin(), smallLines.end(),
                        " Bayesian (Bayesian single-case estimates, Bayesian standardised difference test): not available "
                        "with the calibrated prior"),
              smallLines.end());
    // Shows that the classical tests still ran, with 3 - 1 = 2 degrees of freedom. The comma is
    // part of the search, so that "df = 27," or "df = 20," cannot match.
    EXPECT_NE(std::find_if(smallLines.begin(), smallLines.end(),
                           [](const std::string& line) { return line.starts_with(" t = ") && line.find("df = 2,") != std::string::npos; }),
              smallLines.end());
    // The comparison is case-sensitive: the reason printed in the Bayesian section begins "Not
    // computed: The" and does not match, so this rejects a line with the lower-case wording.
    EXPECT_EQ(std::find_if(smallLines.begin(), smallLines.end(),
                           [](const std::string& line) { return line.starts_with(" Not computed: the"); }),
              smallLines.end());
    three.push_back("--json");
    const nlohmann::ordered_json smallJson = nlohmann::ordered_json::parse(Cli(three).out);
    EXPECT_TRUE(Value(smallJson, "bsdt_two_tailed_p").is_null());
    // The JSON words the reason differently from the report: it starts with the test's name,
    // continues in lower case and has no full stop.
    EXPECT_EQ(smallJson["error"], "Bayesian standardised difference test: the calibrated prior needs a control "
                                  "sample of at least 4; with n = 3 choose the standard prior");
    // The same three controls with the standard prior do give a probability, so the lower limit of
    // 4 belongs to the calibrated prior alone.
    three.insert(three.end(), {"--prior", "standard"});
    EXPECT_FALSE(Value(nlohmann::ordered_json::parse(Cli(three).out), "bsdt_two_tailed_p").is_null());

    std::vector<std::string> unknown = PublishedArguments();
    unknown.insert(unknown.end(), {"--prior", "flat"});
    EXPECT_EQ(Cli(unknown).exitCode, cli::kExitUsage);
    // The battery's prior column is checked by the same rule.
    std::vector<std::string> withPrior{"100", "15", "50", "10", "0.6", "20", "70", "45", "", "", " flat "};
    const InputVerdict v = CheckDissociationInputs(withPrior);
    // Fields are counted from 1: the prior is element 10 of the vector, after eight figures and
    // two blank texts, and is reported as field 11.
    EXPECT_EQ(v.Field, 11);
    // The message quotes the text without the spaces around it: the two on either side of flat are
    // the ones the format puts around a value, as in "(  Alpha:  1  )". Its lines are parted by \r
    // here, while the command prints \n.
    EXPECT_EQ(v.Message, "INPUT ERROR\r(  Prior of the Bayesian standardised difference test:  flat  )\r"
                         "Enter calibrated or standard.");
    withPrior.back() = "STANDARD";
    EXPECT_EQ(CheckDissociationInputs(withPrior).Inputs.Prior, Prior::Standard);
}

TEST(DissociationCommandTest, ExitCodesAndMessages)
{
    std::vector<std::string> bad = PublishedArguments();
    // The range of r is open at both ends. At r = 1 the divisor sqrt(2 - 2r) of the standardised
    // difference would be zero.
    bad[10] = "1"; // r
    const Result rejected = Cli(bad);
    EXPECT_EQ(rejected.exitCode, cli::kExitBadInput);
    EXPECT_EQ(rejected.out, "");
    EXPECT_EQ(rejected.err, "INPUT ERROR\n(  Correlation between the two tasks in the control sample:  1  )\n"
                            "The correlation between the tasks must be greater than -1 and less than 1.\n");

    // z_a = 100000: the normal probability's range is exceeded.
    const Result failed = Cli({"dissociation", "--mean-a", "0", "--sd-a", "0.001", "--mean-b", "0", "--sd-b", "1",
                               "--r", "0.5", "--n", "20", "--score-a", "100", "--score-b", "0", "--json"});
    // These inputs pass the field checks and fail in the computation, hence an exit code other
    // than that for bad input. Standard output stays empty even with --json, so a reader of the
    // JSON must look at the exit code first.
    EXPECT_EQ(failed.exitCode, cli::kExitEstimationError);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("Bayesian standardised difference test: The patient's score lies too many standard "
                              "deviations from the control mean for the computation: the result would be 0% or 100%."),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(failed.err.find("2147483647"), std::string::npos) << failed.err;

    const std::vector<std::string> published = PublishedArguments();
    // Drops the option together with its value; dropping the value alone would leave --score-b
    // without an argument, a different mistake.
    std::vector<std::string> missing(published.begin(), published.end() - 2);
    const Result usage = Cli(missing);
    EXPECT_EQ(usage.exitCode, cli::kExitUsage);
    EXPECT_NE(usage.err.find("--score-b is required"), std::string::npos) << usage.err;
    EXPECT_NE(usage.err.find("tarnwick-cli dissociation --mean-a TEXT"), std::string::npos);

    std::vector<std::string> mixed = PublishedArguments();
    // --mean belongs to the single-case form, so combining it with the subcommand is a usage error
    // even though the subcommand's own arguments are complete.
    mixed.insert(mixed.begin(), {"--mean", "1"});
    EXPECT_EQ(Cli(mixed).exitCode, cli::kExitUsage);

    const Result help = Cli({"dissociation", "--help"});
    EXPECT_EQ(help.exitCode, cli::kExitOk);
    // Help that was asked for goes to standard output with a success code, while the usage text
    // after a mistake goes to standard error.
    EXPECT_NE(help.out.find("--score-b"), std::string::npos);
}

} // namespace
