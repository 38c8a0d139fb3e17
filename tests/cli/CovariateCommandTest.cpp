// tarnwick-cli covariates and the covariate battery: the published example through the command
// (report and JSON keys at full precision), the rejections (exit 2, the message on standard
// error), and battery rows equal to the command's figures, with the header rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/SingleCase.h"
#include "tests/support/CliSupport.h"
#include "tests/support/JsonSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;
using namespace tarnwick::test_support;

// Kept as text in the order mean, SD, patient's score, because the report must repeat the digits
// as typed.
const std::string kTaskA = "0.16462360325,0.077769503578599,0.028149213";
const std::string kTaskB = "0.1794425697142857,0.10120695700743232,0.10012712";
const std::string kAge = "65.75,4.703229780732637,65";
// Named for the pair each one correlates: A with B, A with the covariate, B with the covariate.
const std::string kRab = "0.584064322729785", kRaAge = "0.13758577158877125", kRbAge = "0.17126878259732223";

// A valid command line with two tasks and one covariate, which the tests extend or alter. The
// correlations follow the upper triangle row by row, so their order is A-B, A-covariate,
// B-covariate.
std::vector<std::string> TwoTasks()
{
    return {"covariates", "--n", "28", "--task", kTaskA, "--task", kTaskB, "--covariate", kAge,
            "--correlations", kRab + "," + kRaAge + "," + kRbAge};
}

TEST(CovariateCommandTest, PublishedExampleReportAndJson)
{
    // One task and one covariate leave a single correlation. The space after the comma in the
    // names must be dropped, as the report shows "(age)".
    std::vector<std::string> one{"covariates", "--n", "28", "--task", kTaskA, "--covariate", kAge,
                                 "--correlations", kRaAge, "--names", "Memory, age"};
    const Result report = Cli(one);
    ASSERT_EQ(report.exitCode, kExitOk) << report.err;
    for (const char* line : {"\n Task (Memory): control mean = 0.16462360325, control SD = 0.077769503578599, "
                             "patient's score = 0.028149213\n",
                             "\n Covariate 1 (age): control mean = 65.75, control SD = 4.703229780732637, patient's "
                             "value = 65\n",
                             "\n Memory and age = 0.13758577158877125\n", "\n Degrees of freedom = 26\n",
                             "\n Point estimate of the effect size (z_ccc) = -1.7496\n"})
        EXPECT_NE(report.out.find(line), std::string::npos) << line;

    one.push_back("--json");
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(Cli(one).out);
    ExpectResultShape(j, "covariate");
    EXPECT_EQ(Value(j, "df"), 26);
    // Worked by hand: the covariate moves the expected score to 0.16462 + 0.13759 x (0.07777 /
    // 4.70323) x (65 - 65.75) = 0.16292 and narrows the SD to 0.07777 x sqrt(1 - 0.13759²) =
    // 0.07703, so z = (0.02815 - 0.16292) / 0.07703, about -1.7496.
    EXPECT_NEAR(Value(j, "z_ccc").get<double>(), -1.749556, 5e-7);
    EXPECT_EQ(Text(j, "z_ccc"), "-1.7496");
    EXPECT_EQ(Value(j, "draws"), 100000);
    // Exact equality holds only if the percentage is the same p times 100, not a figure rounded or
    // simulated separately.
    EXPECT_EQ(Value(j, "one_tailed_p").get<double>() * 100, Value(j, "pct_below").get<double>());
    // One task: the prior plays no part, so neither the JSON nor the report names one.
    EXPECT_FALSE(j["outputs"].contains("prior"));
    EXPECT_FALSE(j["outputs"].contains("conditional_mean_b")); // nor the two-task test's outputs
    std::vector<std::string> standard = one;
    standard.insert(standard.end(), {"--prior", "standard"});
    // Naming a prior with one task is accepted and changes no output. The comparison covers the
    // simulated figures too, so repeated runs must give identical draws.
    EXPECT_EQ(nlohmann::ordered_json::parse(Cli(standard).out)["outputs"], j["outputs"]);
    EXPECT_EQ(report.out.find("Prior"), std::string::npos);

    std::vector<std::string> two = TwoTasks();
    two.push_back("--json");
    const nlohmann::ordered_json d = nlohmann::ordered_json::parse(Cli(two).out);
    EXPECT_EQ(Value(d, "df"), 25);
    // With the covariate taken out, A's z is -1.7496, B's is -0.7677 and their correlation is
    // 0.5744, so the difference is (-1.7496 + 0.7677) / sqrt(2 - 2 x 0.5744), about -1.064.
    EXPECT_NEAR(Value(d, "z_dccc").get<double>(), -1.064152, 5e-7);
    EXPECT_EQ(Value(d, "prior"), "calibrated");
    EXPECT_EQ(Output(d, "pct_more_extreme"), Output(d, "pct_below")); // P below one half
    EXPECT_FALSE(d["outputs"].contains("pct_below_one_sided_lower"));
    // The prior is accepted in capitals and reported in lower case. It also changes the degrees of
    // freedom, from 25 to 27 for the same 28 controls.
    two.insert(two.end(), {"--prior", "STANDARD"});
    const nlohmann::ordered_json s = nlohmann::ordered_json::parse(Cli(two).out);
    EXPECT_EQ(Value(s, "df"), 27);
    EXPECT_EQ(Value(s, "prior"), "standard");
    EXPECT_NE(Value(s, "two_tailed_p"), Value(d, "two_tailed_p"));
}

TEST(CovariateCommandTest, RejectionsExitTwoWithTheMessage)
{
    // A single departure from the valid two-task command, with the complete message it must
    // produce.
    struct Case {
        std::vector<std::string> change; // option, value replaced or appended
        const char* message;
    };
    // The messages quote the input as typed (1.0, -0.50, 4.0), with outer spaces removed. A whole
    // number written as 4.0 passes as an integer and fails only on the minimum size. The
    // correlation of task A with covariate 1 is second in the list but is named by its place below
    // the diagonal, row 3, column 1.
    const Case cases[] = {
        {{"--correlations", kRab + "," + kRaAge},
         "The correlations list 2 values; 2 tasks and 1 covariate need 3 (the upper triangle of the 3 x 3 matrix, row "
         "by row)."},
        {{"--correlations", kRab + ",x," + kRbAge},
         "INPUT ERROR\n(  Correlation between task A and covariate 1:  x  )\n\nEnter numeric data only."},
        {{"--correlations", kRab + ",1.0," + kRbAge},
         "A correlation must lie between -1 and 1 (both excluded): row 3, column 1 (covariate 1, task A) holds 1.0."},
        {{"--n", "27.5"},
         "INPUT ERROR\n(  Sample size of the control sample:  27.5  )\nThe value for sample size must be an integer "
         "greater than 2."},
        {{"--covariate", "65.75, -0.50 ,65"},
         "INPUT ERROR\n(  Standard deviation of the control sample on covariate 1:  -0.50  )\nStandard deviations "
         "must have a positive value."},
        {{"--n", "4.0"},
         "INPUT ERROR\n(  Sample size of the control sample:  4.0  )\nWith 2 tasks and 1 covariate and the calibrated "
         "prior the control sample must have at least 5 members. The standard prior can be used."},
        {{"--covariate", "65.75,4"},
         "--covariate takes MEAN,SD,VALUE: three numbers separated by commas, not \"65.75,4\"."},
        {{"--names", "a,b"}, "--names lists 2 names for 3 variables (the tasks, then the covariates)."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = TwoTasks();
        // Finds the first occurrence of the option, and at[1] is the value after it. An option
        // that TwoTasks does not use, such as --names, is appended with its value instead.
        const auto at = std::find(arguments.begin(), arguments.end(), c.change[0]);
        if (at != arguments.end()) at[1] = c.change[1];
        else arguments.insert(arguments.end(), c.change.begin(), c.change.end());
        const Result r = Cli(arguments);
        EXPECT_EQ(r.exitCode, kExitBadInput) << c.message;
        EXPECT_EQ(r.out, "");
        // The whole of standard error is compared, so an extra line or a program name before the
        // message would fail.
        EXPECT_EQ(r.err, std::string(c.message) + "\n");
    }
    // Three tasks: the command's own count; an unknown prior: a usage error.
    std::vector<std::string> three = TwoTasks();
    // Four variables would also need six correlations, and three are given. The message shows that
    // the number of tasks is checked first.
    three.insert(three.end(), {"--task", kTaskA});
    EXPECT_EQ(Cli(three).err, "The test takes 1 or 2 tasks (--task), not 3.\n");
    std::vector<std::string> prior = TwoTasks();
    // On the command line a wrong prior is a usage error; in a battery, tested below, it fails
    // just its own row.
    prior.insert(prior.end(), {"--prior", "flat"});
    EXPECT_EQ(Cli(prior).exitCode, kExitUsage);
}

// A far-out score exits 3 with the plain sentence, never the library's bound 2147483647.
TEST(CovariateCommandTest, FarOutScoreExitsThreeWithThePlainSentence)
{
    // The score lies (100 - 0) / 0.001 = 100000 control SDs above the mean, before the covariate
    // is allowed for.
    const Result r = Cli({"covariates", "--n", "30", "--task", "0,0.001,100", "--covariate", "50,10,60",
                          "--correlations", "0.5"});
    // The inputs are valid in themselves, so this is not the exit code of bad input: it is the
    // estimation that cannot give a result.
    EXPECT_EQ(r.exitCode, kExitEstimationError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Bayesian test: The patient's score lies too many standard deviations from the control mean for "
                     "the computation: the result would be 0% or 100%.\n");
}

TEST(CovariateBatteryTest, RowsEqualTheCommandAndHeadersAreChecked)
{
    // The column names tell which variables are present: two tasks, one covariate and the three
    // correlations among them. The prior is the last column and may be left empty in a row.
    const std::string header = "id,n,mean_a,sd_a,score_a,mean_b,sd_b,score_b,cov1_mean,cov1_sd,cov1_value,r_a_b,"
                               "r_a_cov1,r_b_cov1,prior\n";
    const std::string values = "0.16462360325,0.077769503578599,0.028149213,0.1794425697142857,0.10120695700743232,"
                               "0.10012712,65.75,4.703229780732637,65," + kRab + "," + kRaAge + "," + kRbAge;
    // Four rows on the same figures: an empty prior, which means calibrated, the standard prior, a
    // sample that is too small and an unknown prior. The last two must fail without disturbing the
    // first two.
    const std::string battery = header + "pub,28," + values + ",\nstd,28," + values + ",standard\nsmall,4," + values +
                                ",\nbad,28," + values + ",flat\n";
    // The dash takes the battery from standard input, here the second argument of Cli. With two
    // jobs the rows may finish in another order, yet the output must keep that of the input.
    const Result r = Cli({"--batch", "-", "--jobs", "2"}, battery);
    // Failed rows are reported through the exit code even though the others succeeded and all four
    // are written.
    EXPECT_EQ(r.exitCode, kExitRowsFailed) << r.err;
    const std::vector<Row> rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 4u);
    // The single command gives the reference figures for both priors, from the same strings that
    // went into the rows.
    std::vector<std::string> arguments = TwoTasks();
    arguments.push_back("--json");
    const nlohmann::ordered_json calibrated = nlohmann::ordered_json::parse(Cli(arguments).out);
    arguments.insert(arguments.end(), {"--prior", "standard"});
    const nlohmann::ordered_json standard = nlohmann::ordered_json::parse(Cli(arguments).out);
    // The battery writes rounded text, with seven decimals for p and four for percentages and
    // effect sizes, so the command's full value is formatted the same way before comparing.
    EXPECT_EQ(rows[0].at("two_tailed_p"), FormatFixed(Value(calibrated, "two_tailed_p").get<double>(), 7, '.'));
    EXPECT_EQ(rows[0].at("pct_more_extreme_two_sided_upper"), FormatFixed(Value(calibrated, "pct_more_extreme_two_sided_upper").get<double>(), 4, '.'));
    EXPECT_EQ(rows[0].at("z_dccc_two_sided_lower"), FormatFixed(Value(calibrated, "z_dccc_two_sided_lower").get<double>(), 4, '.'));
    EXPECT_EQ(rows[0].at("df"), "25");
    EXPECT_EQ(rows[0].at("z_ccc"), ""); // the one-task columns stay empty
    EXPECT_EQ(rows[1].at("two_tailed_p"), FormatFixed(Value(standard, "two_tailed_p").get<double>(), 7, '.'));
    EXPECT_EQ(rows[1].at("prior"), "standard");
    EXPECT_EQ(rows[2].at("error"), "line 4: INPUT ERROR (  Sample size of the control sample:  4  ) With 2 tasks and 1 "
                                   "covariate and the calibrated prior the control sample must have at least 5 "
                                   "members. The standard prior can be used.");
    EXPECT_EQ(rows[2].at("two_tailed_p"), "");
    EXPECT_EQ(rows[3].at("error"),
              "line 5: INPUT ERROR (  Prior of the two-task test:  flat  ) Enter calibrated or standard.");

    // The header decides the tasks and covariates; a missing or stray column stops the batch.
    std::vector<std::pair<std::string, std::string>> problems{
        {"n,mean_a,sd_a,score_a,cov1_mean,cov1_sd,cov1_value", "no column \"r_a_cov1\" in the header line"},
        {"n,mean_a,sd_a,score_a,cov1_mean,cov1_value,r_a_cov1", "no column \"cov1_sd\" in the header line"},
        {"n,mean_a,sd_a,score_a,cov2_mean,cov2_sd,cov2_value,r_a_cov2",
         "no column \"cov1_mean\" in the header line (covariates are numbered from 1)"},
        {"n,mean_a,sd_a,score_a,r_a_b", "column \"r_a_b\" names a variable the header line has no columns for"},
        {"n,sd_a,score_a,cov1_mean,cov1_sd,cov1_value,r_a_cov1", "no column \"mean_a\" in the header line"},
        {"n,mean_a,sd_a,score_a,cov1_mean,cov1_sd,cov1_value,r_a_cov1,R_A_COV7",
         "column \"r_a_cov7\": the test takes at most 5 covariates"},
    };
    // Six whole covariates are refused, not computed with five and the sixth copied as text.
    std::string six = "n,mean_a,sd_a,score_a";
    // Builds a complete header: each covariate brings its three columns, its correlation with task
    // A and one with each earlier covariate, such as r_cov1_cov2. Nothing is missing, so the limit
    // of five is the one reason left to refuse it.
    for (int v = 1; v <= 6; ++v) {
        const std::string cov = "cov" + std::to_string(v);
        six += "," + cov + "_mean," + cov + "_sd," + cov + "_value,r_a_" + cov;
        for (int w = 1; w < v; ++w) six += ",r_cov" + std::to_string(w) + "_" + cov;
    }
    problems.emplace_back(six, "column \"cov6_mean\": the test takes at most 5 covariates");
    for (const auto& [line, message] : problems) {
        // The data row does not fit these headers, but the message must still be about the header,
        // which is judged before any row.
        const Result bad = Cli({"--batch", "-"}, line + "\n1,2,3,4,5,6,7,8\n");
        EXPECT_EQ(bad.exitCode, kExitBadInput) << line;
        EXPECT_EQ(bad.err, "tarnwick-cli: standard input: " + message + "\n") << line;
    }
    // Without covariates two tasks are a covariate battery by r_a_b, and the standard prior is
    // then the dissociation test's Bayesian difference.
    const Result plain = Cli({"--batch", "-"}, "n,mean_a,sd_a,score_a,mean_b,sd_b,score_b,r_a_b,prior\n"
                                               "28,0,1,-2,0,1,0,0.5,standard\n");
    // Scores of -2 and 0 on standardised tasks that correlate 0.5 are enough here; r_a_b alone
    // marks the header as one of this kind.
    ASSERT_EQ(plain.exitCode, kExitOk) << plain.err;
    const nlohmann::json dissociation = nlohmann::json::parse(
        Cli({"dissociation", "--mean-a", "0", "--sd-a", "1", "--mean-b", "0", "--sd-b", "1", "--r", "0.5", "--n", "28",
             "--score-a", "-2", "--score-b", "0", "--prior", "standard", "--json"})
            .out);
    // The same quantity under two names: the battery's two_tailed_p is compared with the key
    // bsdt_two_tailed_p of the dissociation command.
    EXPECT_EQ(Rows(plain.out)[0].at("two_tailed_p"), FormatFixed(Value(dissociation, "bsdt_two_tailed_p").get<double>(), 7, '.'));
}

} // namespace
