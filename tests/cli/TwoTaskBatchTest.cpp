// Two-task batteries: told apart from single-task ones by the header, each row's figures
// those of `tarnwick-cli dissociation` for its inputs, printed to the report's decimals, and
// the same rules for rejected rows, decimal commas and header problems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CommandLine.h"
#include "cli/Dissociation.h"
#include "cli/SingleCase.h"
#include "common/Csv.h"
#include "tests/support/CliSupport.h"
#include "tests/support/JsonSupport.h"
#include "tests/support/ReferenceCases.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;

using namespace tarnwick::test_support;

// Runs the command line in process through Cli, passing each battery as standard input, and checks
// its rows against the dissociation command's own output for the same inputs. Rows turns the CSV
// output into maps keyed by column name, and Cell gives the text that a field of the command's
// JSON should have in a battery cell. A bad row leaves the others computed and puts its message in
// the error column, with an exit code that says some rows failed. A bad header stops the run
// before any output. The shared input texts are paired by position with DissociationInputList, so
// both must keep the same order.
const std::vector<std::string>& kPublished = kPublishedTexts;

// Puts the delimiter before a field once the line holds some text, so {"1", "2"} becomes "1,2".
// The first field must not be empty, and nothing is quoted, so no field may contain the delimiter.
std::string Joined(const std::vector<std::string>& fields, char delimiter)
{
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : std::string(1, delimiter)) + field;
    return line;
}

const std::string kRejectedR =
    "line 3: INPUT ERROR (  Correlation between the two tasks in the control sample:  1  ) The correlation "
    "between the tasks must be greater than -1 and less than 1.";

TEST(TwoTaskBatchTest, RowsEqualTheSingleCaseToThePrintedDecimals)
{
    // Mixes a good row whose quoted note contains a comma, a row with r = 1, a blank row, and the
    // good row again. The header's capitals must be matched to the inputs and still be copied
    // unchanged.
    const std::string battery = "ID,Mean_A,SD_A,Mean_B,SD_B,r,N,Score_A,Score_B,note\n"
                                "pub," + Joined(kPublished, ',') + ",\"first, again below\"\n"
                                "r1,0.16,0.07,0.17,0.1,1,28,0.02,0.1,\n"
                                ",,,,,,,,,\n"
                                "again," + Joined(kPublished, ',') + ",\n";
    // Two jobs may finish rows out of order; the checks by index below require the output to keep
    // the order of the input.
    const Result r = Cli({"--batch", "-", "--jobs", "2"}, battery);
    EXPECT_EQ(r.exitCode, kExitRowsFailed);
    // The rejected row is reported in its own error cell, so standard error stays empty.
    EXPECT_EQ(r.err, "");
    std::vector<std::string> header;
    const std::vector<Row> rows = Rows(r.out, &header);
    std::vector<std::string> expectedHeader{"ID", "Mean_A", "SD_A", "Mean_B", "SD_B", "r", "N", "Score_A", "Score_B", "note"};
    const std::vector<std::string> results = DissociationResultColumns();
    expectedHeader.insert(expectedHeader.end(), results.begin(), results.end());
    EXPECT_EQ(header, expectedHeader);
    ASSERT_EQ(rows.size(), 3u); // the blank row skipped

    const Row& pub = rows[0];
    // The figures agree with one another: half the two-tailed 0.3191213 is 0.15956, printed as
    // 15.9561 percent. Task A is named as impaired although the classification is "none", since a
    // deficit on one task is not yet a dissociation.
    const std::map<std::string, std::string> published{
        {"z_a", "-1.7549"},         {"z_b", "-0.7837"},           {"z_dcc", "-1.0648"},
        {"udt_t", "-0.6667"},       {"udt_df", "27"},             {"udt_two_tailed_p", "0.5106195"},
        {"rsdt_t", "-1.0150"},      {"rsdt_df", "27"},            {"rsdt_two_tailed_p", "0.3191213"},
        {"rsdt_pct_more_extreme", "15.9561"},
        {"classical_classification", "none"}, {"bayesian_classification", "none"},
        {"classical_impaired_task", "A"},     {"bayesian_impaired_task", "A"},
        {"note", "first, again below"},       {"error", ""},
    };
    for (const auto& [column, text] : published) EXPECT_EQ(pub.at(column), text) << column;
    EXPECT_EQ(rows[2].at("ID"), "again");
    // The same inputs must give the same figures wherever the row stands, so the result may not
    // depend on the rows before it or on the job that computed it.
    for (const std::string& column : results) EXPECT_EQ(rows[2].at(column), pub.at(column)) << column;

    std::vector<std::string> arguments{"dissociation", "--json"};
    for (std::size_t i = 0; i < kPublished.size(); ++i) {
        // Takes the option names from the program's own list, so value i must belong to input i.
        arguments.push_back(std::string("--") + DissociationInputList()[i].Option);
        arguments.push_back(kPublished[i]);
    }
    const Result single = Cli(arguments);
    ASSERT_EQ(single.exitCode, kExitOk) << single.err;
    const nlohmann::json j = nlohmann::json::parse(single.out);
    std::size_t compared = 0;
    for (const auto& [key, value] : j.at("outputs").items()) {
        // Looking up a key that has no column throws, so an output of the command that the battery
        // lacks fails the test.
        EXPECT_EQ(pub.at(key), Cell(j, key)) << key;
        ++compared;
    }
    // The loop above follows the JSON's keys; the count shows that it also reached the battery's
    // result columns.
    EXPECT_EQ(compared, results.size() - 1); // every result column but "error"

    const Row& rejected = rows[1];
    EXPECT_EQ(rejected.at("error"), kRejectedR);
    EXPECT_EQ(rejected.at("r"), "1");
    // A rejected row keeps its inputs but leaves its results empty, so no figure can be mistaken
    // for a computed one.
    for (const std::string& column : results) {
        if (column != "error") {
            EXPECT_EQ(rejected.at(column), "") << column;
        }
    }

    // The JSON output: the same texts, null where the CSV is empty.
    const Result json = Cli({"--batch", "-", "--json"}, battery);
    EXPECT_EQ(json.exitCode, kExitRowsFailed);
    const nlohmann::json objects = nlohmann::json::parse(json.out);
    // Stops the test here if the counts differ, because the loop below indexes both lists
    // together.
    ASSERT_EQ(objects.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // An object holds the full set of columns even for a rejected row, where the results are
        // null and not left out.
        ASSERT_EQ(objects[i].size(), header.size());
        for (const std::string& column : header) {
            const nlohmann::json& value = objects[i].at(column);
            if (value.is_null()) EXPECT_EQ(rows[i].at(column), "") << column;
            else EXPECT_EQ(value.get<std::string>(), rows[i].at(column)) << column;
        }
    }
    EXPECT_TRUE(objects[0].at("error").is_null());
    EXPECT_TRUE(objects[1].at("udt_t").is_null());
}

TEST(TwoTaskBatchTest, DecimalCommaInASemicolonFile)
{
    std::vector<std::string> commas = kPublished;
    // The numbers now contain commas, which is why the columns must be separated by semicolons.
    for (std::string& text : commas) std::replace(text.begin(), text.end(), '.', ',');
    // Starts with a UTF-8 byte order mark and ends its lines with CR LF. The last hex escape stops
    // at the "i" because that is not a hex digit; a column name starting with a to f would need a
    // separate literal.
    const std::string battery = "\xEF\xBB\xBFid;mean_a;sd_a;mean_b;sd_b;r;n;score_a;score_b\r\n"
                                "pub;" + Joined(commas, ';') + "\r\n"
                                "bad;1;2;3;4;0,5;20;5;1,2,3\r\n";
    const Result r = Cli({"--batch", "-"}, battery);
    EXPECT_EQ(r.exitCode, kExitRowsFailed);
    std::vector<std::string> header;
    const std::vector<Row> rows = Rows(r.out, &header);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("mean_a"), "0,16462360325"); // copied as typed
    // The results keep the decimal point although the inputs use a comma, and they equal those of
    // the same case typed with points.
    EXPECT_EQ(rows[0].at("udt_t"), "-0.6667");
    EXPECT_EQ(rows[0].at("rsdt_two_tailed_p"), "0.3191213");
    EXPECT_EQ(rows[0].at("error"), "");
    // One comma is read as the decimal sign, so "1,2,3" with two of them is not a number. The
    // message repeats the text as typed.
    EXPECT_EQ(rows[1].at("error"), "line 3: INPUT ERROR (  Individual's score on task B:  1,2,3  ) Enter numeric data only.");
}

TEST(TwoTaskBatchTest, HeaderProblemsExitTwo)
{
    // Starts with a line break because the headers below have none. Its nine cells do not fit most
    // of those headers, yet the message must be about the header, so that is judged first.
    const std::string row = "\n1,2,3,4,5,6,7,8,9\n";
    // One missing column and several are worded differently. Names are compared without regard to
    // case, so Score_A repeats score_a. The fourth header completes both sets, with n shared
    // between them. The last lacks n and score and so is no single-task set; its score_a and
    // score_b make it a two-task battery with six columns missing.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"mean_a,sd_a,mean_b,sd_b,n,score_a,score_b", "no column \"r\" in the header line"},
        {"id,mean_a,sd_a,mean_b,r,n,score_a,note", "no columns \"sd_b\", \"score_b\" in the header line"},
        {"mean_a,sd_a,mean_b,sd_b,r,n,score_a,score_b,Score_A", "column \"score_a\" appears twice"},
        {"mean,sd,n,score,mean_a,sd_a,mean_b,sd_b,r,score_a,score_b",
         "the header line holds both the single-task columns \"mean\", \"sd\", \"n\", \"score\" and the two-task "
         "columns \"mean_a\", \"sd_a\", \"mean_b\", \"sd_b\", \"r\", \"n\", \"score_a\", \"score_b\"; keep one set"},
        {"mean,sd,score_a,score_b", "no columns \"mean_a\", \"sd_a\", \"mean_b\", \"sd_b\", \"r\", \"n\" in the header line"},
    };
    for (const auto& [header, message] : cases) {
        const Result r = Cli({"--batch", "-"}, header + row);
        EXPECT_EQ(r.exitCode, kExitBadInput) << header;
        EXPECT_EQ(r.err, "tarnwick-cli: standard input: " + message + "\n") << header;
        EXPECT_EQ(r.out, "");
    }
    // The whole single-task set with a stray "r" or "score_a" stays a single-task battery.
    const Result single = Cli({"--batch", "-"}, "mean,sd,n,score,r,score_a\n100,15,20,70,x,y\n");
    // The extra cells "x" and "y" are not numbers; the run succeeds because they are copied and
    // not read as inputs.
    EXPECT_EQ(single.exitCode, kExitOk) << single.err;
    // Compares the whole header line, so a two-task result column appearing in a single-task
    // battery would fail here.
    EXPECT_EQ(single.out.substr(0, single.out.find('\n')),
              "mean,sd,n,score,r,score_a,one_tailed_p,two_tailed_p,pct_below,pct_below_two_sided_lower,"
              "pct_below_two_sided_upper,pct_below_one_sided_lower,pct_below_one_sided_upper,z_cc,z_cc_two_sided_lower,"
              "z_cc_two_sided_upper,z_cc_one_sided_lower,z_cc_one_sided_upper,t,df,t_one_tailed_p,t_two_tailed_p,"
              "t_pct_below_two_sided_lower,t_pct_below_two_sided_upper,t_z_cc_two_sided_lower,t_z_cc_two_sided_upper,error");
}

// Task B far above its controls: an impairment only where high scores indicate one.
const std::vector<std::string> kHighOnB{"dissociation", "--mean-a", "0", "--sd-a", "1", "--mean-b", "0", "--sd-b", "1",
                                        "--r", "0.5", "--n", "28", "--score-a", "0", "--score-b", "3.5"};

// Task A scores at its control mean and task B 3.5 standard deviations above. By default only low
// scores count as impaired, so neither task is; once high scores count on B, the same figures
// become a dissociation.
TEST(ImpairedDirectionTest, HighScoresOnATaskTurnTheClassificationAndAreStated)
{
    std::vector<std::string> json = kHighOnB;
    json.push_back("--json");
    const Result low = Cli(json);
    // Extends the arguments that the first run has already used, so the low run must come before
    // this line.
    json.insert(json.end(), {"--impaired-when-b", "HIGH"});
    const Result high = Cli(json);
    ASSERT_EQ(low.exitCode, kExitOk) << low.err;
    ASSERT_EQ(high.exitCode, kExitOk) << high.err;
    const nlohmann::json l = nlohmann::json::parse(low.out), h = nlohmann::json::parse(high.out);
    // A direction that was not given is left out of the inputs, not shown as a default.
    EXPECT_FALSE(l.at("inputs").contains("impaired_when_b"));
    EXPECT_EQ(h.at("inputs").at("impaired_when_b"), "HIGH"); // as typed, as every input
    for (const char* family : {"classical", "bayesian"}) {
        EXPECT_EQ(Value(l, family + std::string("_classification")), "none") << family;
        EXPECT_EQ(Value(l, family + std::string("_impaired_task")), "none") << family;
        EXPECT_EQ(Value(h, family + std::string("_classification")), "classical dissociation") << family;
        EXPECT_EQ(Value(h, family + std::string("_impaired_task")), "B") << family;
    }
    // The tests themselves do not depend on the direction.
    for (const char* key : {"z_dcc", "rsdt_two_tailed_p", "bsdt_pct_below", "bsdt_two_tailed_p"})
        EXPECT_EQ(Output(l, key), Output(h, key)) << key;

    std::vector<std::string> report = kHighOnB;
    report.insert(report.end(), {"--impaired-when-b", "high"});
    const std::string text = Cli(report).out;
    EXPECT_NE(text.find("\n Task B: high scores indicate impairment\n"), std::string::npos);
    // The report states a direction just for the task where high scores count; the run without the
    // option, checked below, states none.
    EXPECT_EQ(text.find("Task A: high scores"), std::string::npos);
    EXPECT_NE(text.find("classical dissociation: task B impaired, task A not"), std::string::npos);
    EXPECT_EQ(Cli(kHighOnB).out.find("high scores indicate"), std::string::npos);

    // An unknown direction on the command line is a usage error, whereas in a battery it is bad
    // input for that row alone.
    std::vector<std::string> bad = kHighOnB;
    bad.insert(bad.end(), {"--impaired-when-a", "up"});
    EXPECT_EQ(Cli(bad).exitCode, kExitUsage);
}

TEST(ImpairedDirectionTest, BatteryColumnsAreOptionalInputs)
{
    // The three rows share their figures and differ only in the last cell, so a different
    // classification can come from the direction alone.
    const std::string battery = "id,mean_a,sd_a,mean_b,sd_b,r,n,score_a,score_b,impaired_when_b\n"
                                "high,0,1,0,1,0.5,28,0,3.5,High\n"
                                "blank,0,1,0,1,0.5,28,0,3.5,\n"
                                "bad,0,1,0,1,0.5,28,0,3.5,up\n";
    const Result r = Cli({"--batch", "-"}, battery);
    EXPECT_EQ(r.exitCode, kExitRowsFailed) << r.err;
    const std::vector<Row> rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("impaired_when_b"), "High"); // copied as typed
    EXPECT_EQ(rows[0].at("bayesian_classification"), "classical dissociation");
    EXPECT_EQ(rows[0].at("classical_impaired_task"), "B");
    // A blank cell acts like a missing column: low scores indicate impairment.
    EXPECT_EQ(rows[1].at("bayesian_classification"), "none");
    EXPECT_EQ(rows[2].at("error"),
              "line 4: INPUT ERROR (  Scores indicating impairment on task B:  up  ) Enter low or high.");

    // Each row is the dissociation command's figures for its inputs and direction.
    std::vector<std::string> json = kHighOnB;
    json.insert(json.end(), {"--impaired-when-b", "high", "--json"});
    const nlohmann::json single = nlohmann::json::parse(Cli(json).out);
    // The command is given "high" and the row "High", so the match also shows that the case of the
    // word does not alter the figures.
    EXPECT_EQ(rows[0].at("bsdt_two_tailed_p"), Cell(single, "bsdt_two_tailed_p"));
    EXPECT_EQ(rows[0].at("bayesian_impaired_task"), Cell(single, "bayesian_impaired_task"));
}

TEST(TwoTaskBatchTest, PriorColumnChoosesEachRowsPrior)
{
    // A row's prior as the command's --prior gives it; blank (or no column) the calibrated one.
    const std::string battery = "id,mean_a,sd_a,mean_b,sd_b,r,n,score_a,score_b,prior\n"
                                "standard," + Joined(kPublished, ',') + ",Standard\n"
                                "blank," + Joined(kPublished, ',') + ",\n"
                                "three,0,1,0,1,0.5,3,-2,1,\n"
                                "bad," + Joined(kPublished, ',') + ",flat\n";
    const Result r = Cli({"--batch", "-"}, battery);
    // Two of the four rows carry an error, the one with three controls and the one with an unknown
    // prior, and the exit code reports that.
    EXPECT_EQ(r.exitCode, kExitRowsFailed) << r.err;
    const std::vector<Row> rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> arguments{"dissociation", "--json"};
    for (std::size_t i = 0; i < kPublished.size(); ++i) {
        arguments.push_back(std::string("--") + DissociationInputList()[i].Option);
        arguments.push_back(kPublished[i]);
    }
    // Run before --prior is added, so these are the figures of the default prior, which the blank
    // row must match.
    const nlohmann::json calibrated = nlohmann::json::parse(Cli(arguments).out);
    arguments.insert(arguments.end(), {"--prior", "standard"});
    const nlohmann::json standard = nlohmann::json::parse(Cli(arguments).out);
    for (const char* key : {"bsdt_two_tailed_p", "bsdt_pct_below_two_sided_lower", "bsdt_z_dcc_two_sided_upper", "bsdt_prior"}) {
        EXPECT_EQ(rows[0].at(key), Cell(standard, key)) << key;
        EXPECT_EQ(rows[1].at(key), Cell(calibrated, key)) << key;
    }
    // Shows that the two priors give different figures for this case; otherwise the comparisons
    // above could not tell which one a row had used.
    EXPECT_NE(rows[0].at("bsdt_two_tailed_p"), rows[1].at("bsdt_two_tailed_p"));
    EXPECT_EQ(rows[0].at("prior"), "Standard"); // copied as typed
    EXPECT_EQ(rows[0].at("error"), "");
    // Three controls: no Bayesian difference with the calibrated prior, the classical tests all there.
    EXPECT_EQ(rows[2].at("bsdt_two_tailed_p"), "");
    // Unlike a rejected row, this one passed the input checks: it keeps its classical results,
    // leaves the Bayesian ones empty and still has an error text.
    EXPECT_NE(rows[2].at("rsdt_two_tailed_p"), "");
    EXPECT_EQ(rows[2].at("error"), "line 4: Bayesian standardised difference test: the calibrated prior needs a "
                                   "control sample of at least 4; with n = 3 choose the standard prior");
    EXPECT_EQ(rows[3].at("error"),
              "line 5: INPUT ERROR (  Prior of the Bayesian standardised difference test:  flat  ) Enter calibrated "
              "or standard.");
}

} // namespace
