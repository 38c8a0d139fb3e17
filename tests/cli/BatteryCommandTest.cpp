// `tarnwick-cli battery`: the files in each form they may take, the report and the JSON
// against the library's own figures, and the exit codes and messages of bad files and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/Battery.h"
#include "cli/Battery.h"
#include "cli/SingleCase.h"
#include "common/NumberFormat.h"
#include "methods/BatteryFiles.h"
#include "tests/support/CliSupport.h"
#include "tests/support/Files.h"
#include "tests/support/JsonSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;
using namespace tarnwick::methods;
using namespace tarnwick::test_support;

// In SD units the four scores are z = -2, -0.3333, -1.6667 and -2.5, for example (62.5 - 100) / 15
// for Coding. Digit Span lies just below the 5% point of -1.6449, so three tests count as low at
// 5% and also at 10%. The literal counts and report lines below depend on these numbers.
const char* const kTests = "name,mean,sd,score\n"
                           "Vocabulary,10,3,4\n"
                           "Similarities,10,3,9\n"
                           "Digit Span,10,3,5\n"
                           "Coding,100,15,62.5\n";
// The same correlations in every form the command reads.
const char* const kFull = "1,0.62,0.35,0.1\n0.62,1,0.48,0.22\n0.35,0.48,1,0.05\n0.1,0.22,0.05,1\n";
// Names on both the first row and the first column; the empty top left cell keeps the two apart.
// The names repeat those of the tests file in the same order.
const char* const kNamed = ",Vocabulary,Similarities,Digit Span,Coding\n"
                           "Vocabulary,1,0.62,0.35,0.1\nSimilarities,0.62,1,0.48,0.22\n"
                           "Digit Span,0.35,0.48,1,0.05\nCoding,0.1,0.22,0.05,1\n";
// Lower triangle with its diagonal, separated by spaces instead of commas: row i holds i values,
// so the last row has four.
const char* const kTriangle = "1\n0.62 1\n0.35 0.48 1\n0.1 0.22 0.05 1\n";
// Lower triangle without the diagonal: four tests give three rows, and the first value, 0.62,
// belongs to tests 2 and 1.
const char* const kStrictTriangle = "0.62\n0.35,0.48\n0.1,0.22,0.05\n";
// With a semicolon between cells the comma becomes the decimal mark, so 0,62 must be read as 0.62.
// The names stand on the first row only, with no names column and so no empty corner cell.
const char* const kSemicolons = "Vocabulary;Similarities;Digit Span;Coding\n1;0,62;0,35;0,1\n0,62;1;0,48;0,22\n"
                                "0,35;0,48;1;0,05\n0,1;0,22;0,05;1\n";
// The capitals in this header must be accepted too, and 62,5 must give the same score as 62.5 in
// kTests.
const char* const kTestsSemicolons = "Name;Mean;SD;Score\nVocabulary;10;3;4\nSimilarities;10;3;9\n"
                                     "Digit Span;10;3;5\nCoding;100;15;62,5\n";

// Writes the input files into a folder of the test's own and runs the command on them, so a test
// states only file texts and extra options.
class BatteryCommandTest : public ::testing::Test {
protected:
    // Returns the full path, ready to be passed as an argument. Tests call it again with the same
    // name and count on the new text replacing the old.
    std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = (dir_ / name).string();
        test_support::WriteFile(path, text);
        return path;
    }
    // The two file names are the same on each call, so anything in the output that depends on them
    // stays equal between runs. The extra options go last, after the two required ones.
    Result Run(const std::string& tests, const std::string& matrix, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"battery", "--tests", File("tests.csv", tests), "--correlations",
                                      File("r.csv", matrix)};
        args.insert(args.end(), more.begin(), more.end());
        return Cli(args);
    }
    // Must stay declared before dir_: members are initialised in declaration order, and dir_ asks
    // this one for its path.
    const TestFolder folder_{"battery_command"};
    const std::filesystem::path dir_ = folder_.Path();
};

// The inputs as the library's own readers take them from the files.
analysis::BatteryInputs ExpectedInputs()
{
    // CutoffPercent is left at the library's default, which is what a run without --cutoff is
    // compared with. The checks here are EXPECT, because ASSERT cannot be used in a function that
    // returns a value.
    analysis::BatteryInputs in;
    const BatteryTestsRead tests = ReadBatteryTestsText(kTests);
    EXPECT_TRUE(tests.Ok) << tests.Message;
    in.Tests = tests.Tests;
    const matrix::MatrixReadResult R = matrix::ReadMatrixText(kFull);
    EXPECT_TRUE(R.Ok) << R.Message;
    in.R = R.Matrix;
    return in;
}

TEST_F(BatteryCommandTest, JsonHoldsEveryFigureAtFullPrecision)
{
    // The figures are compared with ==, not within a tolerance. That needs the JSON to carry
    // enough digits to read back the same double, and two separate computations to arrive at the
    // same simulated percentages.
    const Result r = Run(kTests, kFull, {"--json", "--cutoff", "10"});
    ASSERT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
    ExpectResultShape(j, "battery");
    // The inputs keep the cutoff as the text that was typed, while the outputs further down hold
    // it as the number 10.
    EXPECT_EQ(j["inputs"]["cutoff"], "10");
    analysis::BatteryInputs in = ExpectedInputs();
    // Has to match the --cutoff given to the command above, or the critical z and all that follows
    // from it would differ.
    in.CutoffPercent = 10;
    const analysis::BatteryResult expected = analysis::ComputeBattery(in);
    // Each list under its quantity's key, numbered from 1 (the test, or j of "j or more").
    const auto list = [&](const std::string& prefix, const std::string& suffix, std::size_t count) {
        std::vector<double> values;
        for (std::size_t i = 1; i <= count; ++i) values.push_back(Value(j, prefix + std::to_string(i) + suffix).get<double>());
        // The key one past the end must be absent, so a list that is too long fails as well as one
        // that is too short.
        EXPECT_FALSE(j["outputs"].contains(prefix + std::to_string(count + 1) + suffix)) << prefix;
        return values;
    };
    EXPECT_EQ(list("test_", "_z", 4), expected.Patient.Z);
    EXPECT_EQ(list("test_", "_percentile", 4), expected.Patient.Percentile);
    EXPECT_EQ(list("test_", "_deviation_t", 4), expected.Patient.DeviationT);
    EXPECT_EQ(Value(j, "test_4_name"), "Coding");
    // At a cutoff of 10% the critical z is about -1.2816; -2, -1.6667 and -2.5 lie below it and
    // -0.3333 does not.
    EXPECT_EQ(Value(j, "low_count"), 3);
    EXPECT_EQ(Value(j, "deviation_low_count"), expected.Patient.Counts.DeviationLow);
    EXPECT_EQ(Value(j, "deviation_two_tailed_count"), expected.Patient.Counts.DeviationTwoTailed);
    EXPECT_EQ(Value(j, "pair_count"), expected.Patient.Counts.Pair);
    EXPECT_EQ(list("low_pct_at_least_", "", 4), expected.Population.LowPct);
    EXPECT_EQ(list("low_pct_independent_at_least_", "", 4), expected.Population.LowPctIndependent);
    EXPECT_EQ(list("deviation_low_pct_at_least_", "", 4), expected.Population.DeviationLowPct);
    EXPECT_EQ(list("deviation_two_tailed_pct_at_least_", "", 4), expected.Population.DeviationTwoTailedPct);
    // Four tests form 4 x 3 / 2 = 6 pairs, so this list runs to 6 where the others stop at 4.
    EXPECT_EQ(list("pair_pct_at_least_", "", 6), expected.Population.PairPct);
    EXPECT_EQ(Value(j, "low_pct_patient").get<double>(), expected.LowPctPatient);
    EXPECT_EQ(Value(j, "deviation_low_pct_patient").get<double>(), expected.DeviationLowPctPatient);
    EXPECT_EQ(Value(j, "deviation_two_tailed_pct_patient").get<double>(), expected.DeviationTwoTailedPctPatient);
    EXPECT_EQ(Value(j, "pair_pct_patient").get<double>(), expected.PairPctPatient);
    // The text beside the value is the rounded form with four decimals; the value itself stays
    // unrounded.
    EXPECT_EQ(Text(j, "pair_pct_patient"), FormatFixed(expected.PairPctPatient, 4, '.'));
    EXPECT_EQ(Value(j, "draws"), analysis::kBatteryDraws);
    EXPECT_EQ(Value(j, "cutoff").get<double>(), 10.0);
    EXPECT_EQ(Value(j, "z_crit").get<double>(), expected.Rule.ZCrit);
    EXPECT_TRUE(j["error"].is_null());
}

TEST_F(BatteryCommandTest, NamesThatAreNotUtf8AreWrittenByteForByte)
{
    // "Müller" saved in a Western code page, in the tests file and in the matrix's names row.
    const std::string tests = "name,mean,sd,score\nM\xFCller,10,3,4\nSimilarities,10,3,9\n";
    // The first matrix has no names, the second must match the name from the tests file byte for
    // byte. In the literal the escape \xFC ends before the l, which is not a hexadecimal digit.
    for (const char* matrix : {"1,0.5\n0.5,1\n", ",M\xFCller,Similarities\nM\xFCller,1,0.5\nSimilarities,0.5,1\n"}) {
        const Result r = Run(tests, matrix, {"--json"});
        ASSERT_EQ(r.exitCode, kExitOk) << r.err;
        // The parser throws on text that is not valid UTF-8, so a raw 0xFC byte in the output
        // would already fail here.
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
        EXPECT_EQ(Value(j, "test_1_name"), "M\\xFCller"); // the byte as \xNN, the text valid UTF-8
        EXPECT_EQ(Value(j, "test_2_name"), "Similarities");
    }
}

TEST_F(BatteryCommandTest, EveryMatrixFormGivesTheSameFigures)
{
    // The whole output is compared, not single figures, so names, inputs and key order must agree
    // as well. The plain full matrix serves as the reference.
    const Result reference = Run(kTests, kFull, {"--json"});
    ASSERT_EQ(reference.exitCode, kExitOk) << reference.err;
    const std::pair<const char*, const char*> forms[] = {
        {kTests, kNamed}, {kTests, kTriangle}, {kTests, kStrictTriangle}, {kTestsSemicolons, kSemicolons}};
    for (const auto& [tests, matrix] : forms) {
        const Result r = Run(tests, matrix, {"--json"});
        EXPECT_EQ(r.exitCode, kExitOk) << matrix << r.err;
        EXPECT_EQ(r.out, reference.out) << matrix;
    }
}

TEST_F(BatteryCommandTest, ReportShowsEachTestTheCountsTheTableAndASentencePerFamily)
{
    const Result r = Run(kTests, kFull);
    ASSERT_EQ(r.exitCode, kExitOk) << r.err;
    const analysis::BatteryResult e = analysis::ComputeBattery(ExpectedInputs());
    // On a miss this prints the wanted text and then the whole report, since a difference in
    // spacing is hard to see otherwise. The spaces in the table rows are part of what is checked.
    const auto has = [&](const std::string& text) { EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out; };
    has("TARNWICK-BATTERY.EXE");
    has("  4. Coding: mean = 100, SD = 15, score = 62.5");
    // The lowest score of the four is not a large deviation, while Similarities, which is not low,
    // is one on the high side: the two verdicts are independent of each other.
    has(" Coding          -2.5000      0.6210  yes                 -0.9829  no");
    has(" Similarities    -0.3333     36.9441  no                   2.2923  large two-tailed (high)");
    has(" Abnormally low scores (z below -1.6449): 3 of 4");
    has("   j  Low scores  Binomial rule");
    // The patient has 3 low scores, so the sentence needs the entry for "3 or more", which is
    // index 2 because the list starts at "1 or more".
    has(" 3 abnormally low scores: " + FormatFigure(e.LowPctPatient, '.') + "% of the healthy population would show 3 or "
        "more (binomial rule: " + FormatFigure(e.Population.LowPctIndependent[2], '.') + "%).");
    has(" abnormally large pairwise difference");
    has("from 100000 draws");
}

// One refused run: the two file texts, the extra options, the exit code and a part of the message
// to look for on standard error.
struct FailureCase {
    const char* Name;
    const char* Tests;
    const char* Matrix;
    std::vector<std::string> More;
    int Exit;
    const char* Message;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

// Adds the parameter to the existing fixture, so the cases can use its folder and Run.
class BatteryCommandFailureTest : public BatteryCommandTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BatteryCommandFailureTest, SaysWhatIsWrongAndWritesNothing)
{
    const FailureCase& c = GetParam();
    // A chart is requested along with the bad input so that the last check means something: a
    // refused run must not leave a chart behind.
    const std::string chart = (dir_ / "chart.svg").string();
    std::vector<std::string> more = c.More;
    const bool asksChart = std::find(more.begin(), more.end(), "--chart") != more.end();
    // A case with its own --chart keeps it, and a build without charts gets none added, since that
    // option would then be refused before the input at fault is reached.
    if (!asksChart && CanDrawCharts()) more.insert(more.end(), {"--chart", chart});
    const Result r = Run(c.Tests, c.Matrix, more);
    EXPECT_EQ(r.exitCode, c.Exit) << r.err;
    // A build without charts refuses every --chart first.
    const std::string message = asksChart && !CanDrawCharts() ? kNoChartsMessage : c.Message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(chart));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BatteryCommandFailureTest,
    ::testing::Values(
        FailureCase{"NoSdColumn", "name,mean,score\nA,1,2\nB,1,2\n", kFull, {}, kExitBadInput, "the header has no column sd"},
        FailureCase{"NotANumber", "name,mean,sd,score\nA,10,3,4\nB,10,three,4\nC,1,1,1\nD,1,1,1\n", kFull, {},
                    kExitBadInput, "Line 3, column sd (B): \"three\" is not a number."},
        FailureCase{"NoName", "name,mean,sd,score\nA,10,3,4\n ,10,3,4\n", kFull, {}, kExitBadInput, "Line 3: the test has no name."},
        FailureCase{"MatrixOfOtherSize", kTests, "1,0.5\n0.5,1\n", {}, kExitBadInput, "r.csv:"},
        FailureCase{"MatrixNamesOtherTests", kTests,
                    ",Vocabulary,Fluency,Digit Span,Coding\nVocabulary,1,0.62,0.35,0.1\nFluency,0.62,1,0.48,0.22\n"
                    "Digit Span,0.35,0.48,1,0.05\nCoding,0.1,0.22,0.05,1\n",
                    {}, kExitBadInput, "Fluency"},
        FailureCase{"NotPositiveDefinite", kTests, "1\n0.9 1\n-0.9 0.2 1\n0 0 0 1\n", {}, kExitBadInput,
                    "not positive definite: its leading 3 x 3 block"},
        FailureCase{"OneTest", "name,mean,sd,score\nA,10,3,4\n", "1\n", {}, kExitBadInput, "2 to 20 tests; this one has 1."},
        FailureCase{"CutoffFifty", kTests, kFull, {"--cutoff", "50"}, kExitBadInput, "above 0 and below 50; it is 50."},
        // A message quotes the text as typed, never the double it was read as.
        FailureCase{"CutoffJustBelowFiftyAsTyped", kTests, kFull, {"--cutoff", " 49.99999999999999999 "}, kExitBadInput,
                    "above 0 and below 50; it is 49.99999999999999999."},
        FailureCase{"ZeroSdAsTyped", "name,mean,sd,score\nA,10,3,4\nB,10,0.000,4\nC,1,1,1\nD,1,1,1\n", kFull, {},
                    kExitBadInput, "The SD of test 2 (B) must be above 0; it is 0.000."},
        FailureCase{"CutoffNoNumber", kTests, kFull, {"--cutoff", "five"}, kExitBadInput, "--cutoff: \"five\" is not a number."},
        FailureCase{"ChartOfAnotherKind", kTests, kFull, {"--chart", "chart.jpg"}, kExitBadInput, "does not end in .svg, .png or .pdf"},
        FailureCase{"WithSingleCaseOption", kTests, kFull, {"--mean", "3"}, kExitUsage, "cannot be combined with battery"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BatteryCommandTest, MissingFilesAndOptions)
{
    Result r = Cli({"battery", "--tests", (dir_ / "none.csv").string(), "--correlations", File("r.csv", kFull)});
    EXPECT_EQ(r.exitCode, kExitBadInput);
    // The message holds both the path as given and the system's own reason.
    EXPECT_NE(r.err.find("cannot read " + (dir_ / "none.csv").string() + ": No such file or directory"), std::string::npos) << r.err;
    // A folder can be opened like a file on some systems and fails only when read, so this case is
    // separate from the missing file.
    r = Cli({"battery", "--tests", dir_.string(), "--correlations", File("r.csv", kFull)});
    EXPECT_EQ(r.exitCode, kExitBadInput);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
    // Leaving out a required option is a usage error, with another exit code than a file that
    // cannot be read.
    r = Cli({"battery", "--correlations", File("r.csv", kFull)});
    EXPECT_EQ(r.exitCode, kExitUsage);
    EXPECT_NE(r.err.find("--tests is required"), std::string::npos) << r.err;
}

TEST_F(BatteryCommandTest, ChartThatCannotBeWrittenLeavesTheOldFile)
{
    if (!CanDrawCharts()) GTEST_SKIP() << "built without charts";
    // The parent folder does not exist, so writing must fail although the inputs are good and the
    // ending is accepted.
    const std::string chart = (dir_ / "no folder" / "chart.svg").string();
    Result r = Run(kTests, kFull, {"--chart", chart});
    EXPECT_EQ(r.exitCode, kExitWriteError);
    EXPECT_NE(r.err.find("cannot write the chart to"), std::string::npos) << r.err;
    // The report is held back when the chart fails, so a failed run puts nothing on standard
    // output.
    EXPECT_EQ(r.out, "");

    // A file already at the path is no obstacle: a successful run replaces its text.
    const std::string good = File("chart.svg", "old");
    r = Run(kTests, kFull, {"--chart", good});
    ASSERT_EQ(r.exitCode, kExitOk) << r.err;
    // rfind with position 0 can match only at the start, so this asks whether the file begins with
    // the XML declaration.
    EXPECT_EQ(test_support::ReadFile(good).rfind("<?xml", 0), 0u);
}

TEST(BatteryTestsReaderTest, RefusesMoreTestsThanABatteryHoldsAndTakesColumnsInAnyOrder)
{
    std::string text = "score,SD,Name,mean,notes\n";
    for (int i = 0; i < 21; ++i) text += "5,3,T" + std::to_string(i) + ",10,x\n";
    BatteryTestsRead read = ReadBatteryTestsText(text);
    EXPECT_FALSE(read.Ok);
    EXPECT_NE(read.Message.find("2 to 20 tests; the tests file has more (Line 22 is test 21)"), std::string::npos) << read.Message;
    // The reader accepts a single test; the lower limit of 2 is applied later, as the OneTest case
    // shows. The columns are found by name whatever their case, and the extra notes column is
    // ignored.
    read = ReadBatteryTestsText("score,SD,Name,mean,notes\n5,3,A,10,x\n");
    ASSERT_TRUE(read.Ok) << read.Message;
    EXPECT_EQ(read.Tests[0].Name, "A");
    EXPECT_EQ(read.Tests[0].Mean, 10);
    EXPECT_EQ(read.Tests[0].SD, 3);
    EXPECT_EQ(read.Tests[0].Score, 5);
    // A column given twice is refused, since it would be unclear which one counts. Empty text and
    // a header without tests are refused too.
    EXPECT_FALSE(ReadBatteryTestsText("name,mean,sd,score,mean\nA,1,1,1,1\n").Ok);
    EXPECT_FALSE(ReadBatteryTestsText("").Ok);
    EXPECT_FALSE(ReadBatteryTestsText("name,mean,sd,score\n").Ok);
}

} // namespace
