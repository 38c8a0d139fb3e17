// tarnwick-cli power-deficit and power-difference: the report, the JSON, the exit codes with
// their messages, the power curve's file, and a batch of power cases row by row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/Battery.h"
#include "cli/SingleCase.h"
#include "results/PowerReport.h"
#include "tests/support/CliSupport.h"
#include "tests/support/Files.h"
#include "tests/support/ReferenceCases.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::test_support;

// Runs the three power commands and batches of power cases through Cli, and checks reports, JSON
// texts, refusals and chart files. A test takes a base argument list, adds options using With, and
// reads the result as lines, JSON or batch rows keyed by column name. Single runs and batch rows
// are compared through their printed texts, so both routes must round alike. The base lists are
// shared constants that some tests copy and edit by position: element 6 here is the score, and
// element 14 of kDifference is r.
const std::vector<std::string> kDeficit = {"power-deficit", "--mean", "100", "--sd", "15", "--score", "70"};

// Takes the base by value and appends to that copy, so the shared constants stay as they are. An
// option already in the base is not replaced but given twice, which the command refuses; to change
// such a value, a test edits its position instead.
std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

TEST(PowerCommandTest, DeficitReportGivesThePowerItsLimitAndPlateauInWords)
{
    const Result run = Cli(With(kDeficit, {"--n", "16"}));
    EXPECT_EQ(run.exitCode, cli::kExitOk);
    EXPECT_EQ(run.err, "");
    const Lines lines = SplitLines(run.out);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[1], kPowerTitle);
    // The expected score is (70 - 100) / 15 = -2 standard deviations. With unlimited controls the
    // one-tailed 5% cut-off tends to -1.6449, and a normal score centred on -2 falls below it with
    // probability Phi(0.3551) = 0.63876, the printed limit. The test, its side and alpha are the
    // defaults, since the arguments name none of them.
    for (const char* expected : {
             " Sample size of the control sample= 16",
             " Power of the classical single-case t-test (one-tailed: below the controls; alpha = 0.05)",
             " Patient's expected standardised score = -2.0000",
             " Power = 0.5819579, control sample size = 16",
             " Limit of the power as the control sample grows = 0.6387600",
             " Sample size from which one more control adds less than 0.5 percentage points = 14",
             " With 16 controls, a study has a 58.20% chance that the classical single-case t-test finds the patient's "
             "score significantly below the controls' (alpha = 0.05). However many controls there are, the power "
             "cannot exceed 63.88%. From 14 controls on, each further control adds less than half a percentage point.",
         })
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

TEST(PowerCommandTest, TargetPowerGivesTheSmallestNOrSaysNoneReachesIt)
{
    const Result sized = Cli(With(kDeficit, {"--target-power", "0.5", "--json"}));
    EXPECT_EQ(sized.exitCode, cli::kExitOk);
    const nlohmann::json j = nlohmann::json::parse(sized.out);
    EXPECT_EQ(j["method"], "power-deficit");
    EXPECT_EQ(j["inputs"]["target_power"], "0.5");
    // n is a result here, not an input: 7 is the smallest sample that reaches the target, and the
    // power given is the 0.5046802 attained with it, not the 0.5 asked for.
    EXPECT_EQ(j["outputs"]["n"]["text"], "7");
    EXPECT_EQ(j["outputs"]["power"]["text"], "0.5046802");
    EXPECT_TRUE(j["outputs"]["mc_se"]["value"].is_null()); // exact
    EXPECT_TRUE(j["error"].is_null());

    // The limit is 63.88%: no n gives 80%, and the report says so rather than failing.
    const Result out = Cli(With(kDeficit, {"--target-power", "0.8"}));
    // An unreachable target is an answer, not a failure, so the text report ends with the success
    // code.
    EXPECT_EQ(out.exitCode, cli::kExitOk);
    EXPECT_NE(out.out.find(" No number of controls gives a power of 80.00%: however many controls there are, the "
                           "power stays below 63.88%"),
              std::string::npos);
    const nlohmann::json unreachable = nlohmann::json::parse(Cli(With(kDeficit, {"--target-power", "0.8", "--json"})).out);
    // In JSON the same answer is a null n with a reason under "error". The limit is still filled
    // in, so a caller can see how far the target is out of reach.
    EXPECT_TRUE(unreachable["outputs"]["n"]["value"].is_null());
    EXPECT_EQ(unreachable["outputs"]["power_limit"]["text"], "0.6387600");
    EXPECT_FALSE(unreachable["error"].is_null());
}

TEST(PowerCommandTest, BadInputGetsTheChecksMessagesAndExitCodes)
{
    // The cases sit at the edges of what is allowed: 2 where more than 2 controls are needed,
    // alpha at the excluded 1, the target at the excluded 0, and 100000001 studies, one above the
    // maximum. The exit codes separate three kinds of refusal: a value out of range, options that
    // do not go together, and a request that the chosen test cannot use, such as simulated studies
    // for an exact power.
    const struct {
        std::vector<std::string> more;
        int code;
        std::string err; // the start of what is said
    } cases[] = {
        {{"--n", "2"}, cli::kExitBadInput,
         "INPUT ERROR\n(  Sample size of the control sample:  2  )\nThe value for sample size must be an integer greater than 2."},
        {{"--n", "16", "--alpha", "1"}, cli::kExitBadInput,
         "INPUT ERROR\n(  Alpha:  1  )\nThe value must be greater than 0 and less than 1."},
        {{"--target-power", "0"}, cli::kExitBadInput,
         "INPUT ERROR\n(  Target power:  0  )\nThe value must be greater than 0 and less than 1."},
        {{"--n", "16", "--test", "bayesian", "--simulations", "100000001"}, cli::kExitBadInput,
         "INPUT ERROR\n(  Simulated studies:  100000001  )\nThe number of simulations must be a whole number from 1 to "
         "100000000."},
        {{"--n", "16", "--simulations", "1000"}, cli::kExitEstimationError,
         "the classical test's power is exact: leave out the number of simulated studies"},
        {{}, cli::kExitUsage, "tarnwick-cli: --n or --target-power is required"},
        {{"--n", "16", "--target-power", "0.8"}, cli::kExitUsage, "tarnwick-cli: --n excludes --target-power"},
        {{"--n", "16", "--alternative", "below"}, cli::kExitUsage, "tarnwick-cli: --alternative: below not in"},
        {{"--n", "16", "--precision", "extended"}, cli::kExitUsage,
         "tarnwick-cli: --precision cannot be combined with power-deficit"},
    };
    for (const auto& c : cases) {
        const Result run = Cli(With(kDeficit, c.more));
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        // Compares just the beginning, as usage errors may go on after the quoted text. A message
        // shorter than expected makes substr return what there is, so the comparison fails without
        // an exception.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST(PowerCommandTest, ChartIsTheCurveFileOrRefusedBeforeAnythingIsWritten)
{
    TestFolder folder("power_chart");
    const std::string svg = (folder.Path() / "curve.svg").string();
    const Result run = Cli(With(kDeficit, {"--target-power", "0.5", "--chart", svg}));
    // Whether charts can be drawn is asked at run time. Where they cannot, the option must be
    // refused with its own message, and the rest of the test, which reads a drawn file, does not
    // apply.
    if (!cli::CanDrawCharts()) {
        EXPECT_EQ(run.exitCode, cli::kExitBadInput);
        EXPECT_EQ(run.err, std::string(cli::kNoChartsMessage) + "\n");
        return;
    }
    EXPECT_EQ(run.exitCode, cli::kExitOk) << run.err;
    const std::string drawn = ReadFile(svg);
    EXPECT_NE(drawn.find("<svg"), std::string::npos);
    // The drawing marks the result of the search, the 7 controls that the target of 0.5 leads to,
    // and the target itself as a percentage with one decimal.
    EXPECT_NE(drawn.find("n = 7"), std::string::npos);
    EXPECT_NE(drawn.find("target 50.0%"), std::string::npos);

    const Result jpg = Cli(With(kDeficit, {"--n", "16", "--chart", (folder.Path() / "curve.jpg").string()}));
    EXPECT_EQ(jpg.exitCode, cli::kExitBadInput);
    EXPECT_NE(jpg.err.find("does not end in .svg, .png or .pdf"), std::string::npos);
    // The ending is checked before any output: neither a report nor a file is left behind,
    // although the power itself could have been computed.
    EXPECT_EQ(jpg.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "curve.jpg"));
}

// Each row of a batch is the single case: the same printed figures under the same keys.
TEST(PowerCommandTest, BatchRowsAreTheSingleCases)
{
    // Empty cells stand for options that are not given, so a row falls back on the same defaults
    // as a single run. The last row has neither n nor a target power and is there to fail without
    // stopping the others.
    const std::string batch = "mean,sd,expected_score,n,target_power,alpha,alternative,test,simulations\n"
                              "100,15,70,16,,,,,\n"
                              "100,15,70,,0.5,0.1,two-sided,,\n"
                              "100,15,130,12,,,greater,bayesian,20000\n"
                              "100,15,70,,,,,,\n";
    const Result r = Cli({"--batch", "-"}, batch);
    // This code says that the batch ran but at least one row failed; all four rows are still in
    // the output.
    EXPECT_EQ(r.exitCode, cli::kExitRowsFailed) << r.err;
    const std::vector<Row> rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 4u);
    // The options matching the first three rows, in the same order. The fourth has no counterpart
    // because a single run without n and target is refused as a usage error.
    const std::vector<std::vector<std::string>> singles = {
        {"--n", "16"},
        {"--target-power", "0.5", "--alpha", "0.1", "--alternative", "two-sided"},
        {"--n", "12", "--alternative", "greater", "--test", "bayesian", "--simulations", "20000"},
    };
    for (std::size_t i = 0; i < singles.size(); ++i) {
        std::vector<std::string> arguments = With(kDeficit, singles[i]);
        // The third row expects a score above the controls. It is put in place of the 70 because a
        // second --score would be refused as a repeated option.
        if (i == 2) arguments[6] = "130";
        const nlohmann::json j = nlohmann::json::parse(Cli(With(arguments, {"--json"})).out);
        for (const char* key : {"power", "mc_se", "simulations", "n", "target_power", "power_limit", "n_plateau", "expected_z"}) {
            const nlohmann::json& text = j["outputs"][key]["text"];
            // A figure that does not apply has a null text in JSON and an empty cell in the batch.
            // The exact power of the first two rows has no Monte Carlo error, for example, so
            // their mc_se is blank.
            EXPECT_EQ(rows[i].at(key), text.is_null() ? "" : text.get<std::string>()) << i << " " << key;
        }
        EXPECT_EQ(rows[i].at("error"), "");
    }
    EXPECT_EQ(rows[2].at("simulations"), "20000");
    EXPECT_EQ(rows[3].at("error"), "line 5: give the control sample's size or a target power");

    const Result neither = Cli({"--batch", "-"}, "mean,sd,expected_score\n100,15,70\n");
    // With neither column in the header no row could be computed, so the batch as a whole is bad
    // input. In the batch above both columns exist and just one row leaves them empty.
    EXPECT_EQ(neither.exitCode, cli::kExitBadInput);
    EXPECT_NE(neither.err.find("no column \"n\" or \"target_power\" in the header line"), std::string::npos) << neither.err;
}

// Task A is expected at -2 and task B at 0 standard deviations. With r = 0.5 the divisor sqrt(2 -
// 2r) is 1, so the expected standardised difference is -2.
const std::vector<std::string> kDifference = {"power-difference", "--mean-a", "100", "--sd-a", "15", "--score-a", "70",
                                              "--mean-b", "100", "--sd-b", "15", "--score-b", "100", "--r", "0.5"};

TEST(PowerCommandTest, DifferenceReportNamesTheTestAndItsSides)
{
    const Result rsdt = Cli(With(kDifference, {"--n", "16", "--simulations", "100000"}));
    EXPECT_EQ(rsdt.exitCode, cli::kExitOk) << rsdt.err;
    const Lines lines = SplitLines(rsdt.out);
    // No test or side is named, so these lines also fix the defaults: the revised test,
    // two-tailed. Its limit is the chance that a normal score centred on -2 lies beyond either
    // cut-off of 1.96: Phi(0.0400) + Phi(-3.9600) = 0.51600, lower than the one-tailed limit for
    // the same distance.
    for (const char* expected : {
             " Correlation between the tasks in the controls= 0.5",
             " Power of the revised standardised difference test (two-tailed: a difference between the tasks either "
             "way; alpha = 0.05)",
             " Patient's expected standardised difference (z_dcc) = -2.0000",
             " Simulated studies= 100000",
             " Limit of the power as the control sample grows = 0.5160053",
         })
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    // The unstandardised test is exact unless simulated studies are asked for.
    const Result udt = Cli(With(kDifference, {"--n", "16", "--test", "udt", "--alternative", "less"}));
    EXPECT_EQ(udt.exitCode, cli::kExitOk) << udt.err;
    EXPECT_NE(udt.out.find(" Power of the unstandardised difference test (one-tailed: task A lower than task B, "
                           "relative to the controls; alpha = 0.05)"),
              std::string::npos);
    // An exact power has no simulation error, so the report must not speak of one.
    EXPECT_EQ(udt.out.find("Monte Carlo"), std::string::npos);
    const nlohmann::json bayesian = nlohmann::json::parse(
        Cli(With(kDifference, {"--n", "8", "--test", "bayesian", "--prior", "standard", "--simulations", "500", "--json"})).out);
    EXPECT_EQ(bayesian["outputs"]["simulations"]["text"], "500");
    // A simulated power comes with its standard error, unlike the exact ones above, where it is
    // null. The 500 studies are too few for a precise power, so the test looks at the count and
    // the presence of the error and leaves the power alone.
    EXPECT_FALSE(bayesian["outputs"]["mc_se"]["value"].is_null());
}

TEST(PowerCommandTest, DifferenceBadInputAndBatchRow)
{
    const Result r = Cli(With(kDifference, {"--n", "16", "--r", "1"}));
    EXPECT_EQ(r.exitCode, cli::kExitUsage); // --r given twice
    std::vector<std::string> one = kDifference;
    // Changes r in place, in contrast to the run above, so that the value itself gets as far as
    // the range check and is reported as bad input instead of a usage error.
    one[14] = "1";
    const Result correlation = Cli(With(one, {"--n", "16"}));
    EXPECT_EQ(correlation.exitCode, cli::kExitBadInput);
    EXPECT_EQ(correlation.err, "INPUT ERROR\n(  Correlation between the tasks in the controls:  1  )\nThe correlation "
                               "between the tasks must be greater than -1 and less than 1.\n");
    // The Bayesian test is chosen by the word bayesian; the abbreviation used in other names and
    // keys is not accepted here.
    EXPECT_EQ(Cli(With(kDifference, {"--n", "16", "--test", "bsdt"})).exitCode, cli::kExitUsage);

    // The batch calls the patient's scores expected_score_a and expected_score_b, where the
    // command line has --score-a and --score-b.
    const Result batch = Cli({"--batch", "-"}, "mean_a,sd_a,expected_score_a,mean_b,sd_b,expected_score_b,r,n,test,alternative\n"
                                               "100,15,70,100,15,100,0.5,16,udt,less\n");
    EXPECT_EQ(batch.exitCode, cli::kExitOk) << batch.err;
    const std::vector<Row> rows = Rows(batch.out);
    ASSERT_EQ(rows.size(), 1u);
    const nlohmann::json j =
        nlohmann::json::parse(Cli(With(kDifference, {"--n", "16", "--test", "udt", "--alternative", "less", "--json"})).out);
    // Reading a null text as a string would throw, so these five figures must be present in the
    // JSON as well as equal. mc_se is null for the exact test and is therefore checked separately,
    // as an empty cell.
    for (const char* key : {"power", "n", "power_limit", "n_plateau", "expected_z"})
        EXPECT_EQ(rows[0].at(key), j["outputs"][key]["text"].get<std::string>()) << key;
    EXPECT_EQ(rows[0].at("mc_se"), "");
}

TEST(PowerCommandTest, CovariatePowerFollowsTheCovariatesOptions)
{
    // The task is given as mean, SD and expected score, the covariate as mean, SD and the
    // patient's value. No sample size or target is included, so that the cases below can add
    // either, both or neither.
    const std::vector<std::string> base = {"power-covariates", "--task", "100,15,70", "--covariate", "100,15,100",
                                           "--correlations", "0.5", "--simulations", "20000"};
    const Result run = Cli(With(base, {"--n", "28", "--names", "Memory,Age"}));
    EXPECT_EQ(run.exitCode, cli::kExitOk) << run.err;
    EXPECT_NE(run.out.find(" Power of the Bayesian test for a deficit allowing for covariates (one-tailed: below the "
                           "controls; alpha = 0.05)"),
              std::string::npos);
    // The covariate is at its mean, so the score predicted from it is the task's mean of 100. The
    // conditional SD is 15 * sqrt(1 - 0.5 * 0.5) = 12.990, and (70 - 100) / 12.990 = -2.3094,
    // further out than the -2 without the covariate.
    EXPECT_NE(run.out.find(" Patient's expected score in units of the conditional SD (z_ccc) = -2.3094"), std::string::npos);

    // Holds this command to the rules of power-deficit: exactly one of n and target power, both
    // probabilities strictly between 0 and 1, and more than 2 controls.
    const struct {
        std::vector<std::string> more;
        int code;
        std::string err;
    } cases[] = {
        {{}, cli::kExitUsage, "tarnwick-cli: --n or --target-power is required"},
        {{"--n", "28", "--target-power", "0.8"}, cli::kExitUsage, "tarnwick-cli: --n excludes --target-power"},
        {{"--target-power", "1.5"}, cli::kExitBadInput, "INPUT ERROR\n(  Target power:  1.5  )"},
        {{"--n", "2"}, cli::kExitBadInput, "INPUT ERROR\n(  Sample size of the control sample:  2  )"},
        {{"--n", "28", "--alpha", "0"}, cli::kExitBadInput, "INPUT ERROR\n(  Alpha:  0  )"},
    };
    for (const auto& c : cases) {
        const Result bad = Cli(With(base, c.more));
        EXPECT_EQ(bad.exitCode, c.code) << bad.err;
        EXPECT_EQ(bad.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(bad.out, "");
    }

    // A batch row of the same case gives the same figures.
    const Result batch = Cli({"--batch", "-"}, "n,mean_a,sd_a,expected_score_a,cov1_mean,cov1_sd,cov1_value,r_a_cov1,"
                                               "target_power,simulations\n"
                                               ",100,15,70,100,15,100,0.5,0.5,20000\n");
    EXPECT_EQ(batch.exitCode, cli::kExitOk) << batch.err;
    const std::vector<Row> rows = Rows(batch.out);
    ASSERT_EQ(rows.size(), 1u);
    const nlohmann::json j = nlohmann::json::parse(Cli(With(base, {"--target-power", "0.5", "--json"})).out);
    EXPECT_EQ(j["method"], "power-covariates");
    // The search for n and the power found both rest on simulated studies, so equal texts also
    // require the batch to make the same draws as the single run.
    for (const char* key : {"power", "mc_se", "simulations", "n", "target_power", "power_limit", "expected_z"})
        EXPECT_EQ(rows[0].at(key), j["outputs"][key]["text"].get<std::string>()) << key;
}

// Cells of the revised test's power table (bench/power_table_rsdt.csv) as one batch at 10^6
// studies a row, task B at its mean and task A z_dcc sqrt(2 - 2r) above: the printed powers.
// Beside each, an independent brute force of 2 x 10^6 studies simulated control by control
// (bench/brute_force_power.py), which every printed power lies within 1.7 combined MC SEs of.
TEST(PowerCommandTest, RevisedTestsTableCellsAgreeWithSimulatingEveryControl)
{
    // The expected score of task A is z_dcc * sqrt(2 - 2r): with r = 0.5 the factor is 1 and 2
    // means z_dcc = 2, while with r = 0 the 4.2426 stands for 3 * sqrt(2), so z_dcc = 3. The
    // standard error is sqrt(p * (1 - p) / 1000000); for p = 0.103721 that is 0.0003049.
    const struct {
        const char* row; // expected_score_a,r,n,alpha,alternative
        const char* power;
        const char* mcSe;
    } cells[] = {
        {"0.5,0.5,4,0.05,greater", "0.1037210", "0.0003049"},                  // brute 0.10405 +- 0.00022
        {"2,0.5,10,0.05,two-sided", "0.3736340", "0.0004838"},                 // brute 0.37387 +- 0.00034
        {"4,0.5,24,0.1,greater", "0.9913810", "0.0000924"},                    // brute 0.99131 +- 0.00007
        {"4.242640687119286,0,16,0.1,two-sided", "0.8512260", "0.0003559"},    // brute 0.85182 +- 0.00025
        {"1.4142135623730951,0,5,0.05,greater", "0.1850230", "0.0003883"},     // brute 0.18530 +- 0.00027
        {"1.5,0.5,7,0.1,two-sided", "0.3242620", "0.0004681"},                 // brute 0.32522 +- 0.00033
    };
    std::string batch = "mean_a,sd_a,mean_b,sd_b,expected_score_b,test,simulations,expected_score_a,r,n,alpha,alternative\n";
    // The cells' strings are appended to the fixed columns, so the header must list those seven
    // first and then the five of row in the same order. Task B sits at 0 with SD 1.
    for (const auto& c : cells) batch += std::string("0,1,0,1,0,rsdt,1000000,") + c.row + "\n";
    const Result r = Cli({"--batch", "-"}, batch);
    EXPECT_EQ(r.exitCode, cli::kExitOk) << r.err;
    const std::vector<Row> rows = Rows(r.out);
    // Must hold before the loop, which uses the row number as an index into cells.
    ASSERT_EQ(rows.size(), std::size(cells));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The texts are compared exactly, not within a tolerance, so a change in the number or
        // order of the draws shows up even when the power stays plausible. With a million studies
        // the power is a count over 10^6: 0.1037210 means 103721 significant results. New figures
        // should be held against the brute-force values beside them; the last cell, for instance,
        // differs by 0.00096 with a combined error of 0.00057, a ratio of about 1.7.
        EXPECT_EQ(rows[i].at("power"), cells[i].power) << cells[i].row;
        EXPECT_EQ(rows[i].at("mc_se"), cells[i].mcSe) << cells[i].row;
        EXPECT_EQ(rows[i].at("simulations"), "1000000");
    }
}

} // namespace
