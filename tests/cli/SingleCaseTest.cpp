// One case on the command line: the report, the limit choices, the notes, the exit codes
// with their messages and the JSON object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "distrib/ArgumentError.h"
#include "distrib/UniformRandom.h"
#include "estimation/BayesianAbnormality.h"
#include "results/Metrics_Papers.h"
#include "tests/support/CliSupport.h"
#include "tests/support/JsonSupport.h"
#include "tests/support/Files.h"
#include "tests/support/ReferenceCases.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;
using Lines = std::vector<std::string>;

using tarnwick::test_support::ReadFile;
using tarnwick::test_support::ReferenceReport;
using tarnwick::test_support::Result;
using tarnwick::test_support::SplitLines;
using tarnwick::test_support::ExpectResultShape;
using tarnwick::test_support::Text;
using tarnwick::test_support::Value;
// Checks the one-case command from two sides: in process, by handing options and string streams to
// RunSingleCase, and as a started program, where a shell supplies real exit codes, redirections
// and memory limits. Both routes end in a Result of exit code, standard output and standard error,
// so a test can require that the wrong stream stayed empty. Expected reports come from
// ReferenceReport, which is given the block of limit lines and, where needed, a notes block. Many
// of the tests share the case 100, 15, 20, 70 and change one option at a time. A few others drive
// the argument parser in process through Cli.
const char* const kPointPrefix = tarnwick::test_support::kPointEstimatePrefix;
const Lines& kTwoSidedLines = tarnwick::test_support::kReferenceTwoSidedLines;

// Keeps no state between tests: both helpers are static, and a test builds its own options, so a
// changed option cannot leak into the next one.
class SingleCaseTest : public testing::Test {
protected:

    // Gives the command two separate string streams, so text sent to the wrong one shows up as a
    // failure. The Result is filled by position: exit code, standard output, standard error.
    static Result Run(const SingleCaseOptions& options)
    {
        std::ostringstream out, err;
        const int code = RunSingleCase(options, out, err);
        return {code, out.str(), err.str()};
    }

    // Returns a fresh copy that the caller may alter. The texts go in the order mean, standard
    // deviation, sample size, score; here the score lies (70 - 100) / 15 = -2 control standard
    // deviations from the mean.
    static SingleCaseOptions Reference()
    {
        SingleCaseOptions o;
        o.Inputs = {"100", "15", "20", "70"};
        return o;
    }
};

// Compares the whole report as a list of lines, so a changed word, digit, order or blank line
// fails, and the failure shows which lines differ.
TEST_F(SingleCaseTest, ReferenceReportLineForLine)
{
    const Result r = Run(Reference());
    EXPECT_EQ(r.exitCode, kExitOk);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(SplitLines(r.out), ReferenceReport(kTwoSidedLines));
}

// Runs three limit choices under two precisions, six runs in all. The expected lines depend on the
// choice alone, so both precisions must agree in the printed digits.
TEST_F(SingleCaseTest, EachLimitChoice)
{
    const struct {
        LimitChoice choice;
        Lines lines;
    } cases[] = {
        {LimitChoice::TwoSided, kTwoSidedLines},
        {LimitChoice::OneSidedLower, tarnwick::test_support::kReferenceOneSidedLowerLines},
        {LimitChoice::OneSidedUpper, tarnwick::test_support::kReferenceOneSidedUpperLines},
    };
    for (const auto precision : {tarnwick::estimation::Precision::Fast, tarnwick::estimation::Precision::Extended}) {
        for (const auto& c : cases) {
            // Both traces last until the end of this pass of the loop, so a failure names the
            // limit choice and the precision together.
            SCOPED_TRACE(LimitChoiceName(c.choice));
            SCOPED_TRACE(precision == tarnwick::estimation::Precision::Fast ? "fast" : "extended");
            SingleCaseOptions o = Reference();
            o.Limits = c.choice;
            o.Precision = precision;
            const Result r = Run(o);
            EXPECT_EQ(r.exitCode, kExitOk);
            EXPECT_EQ(SplitLines(r.out), ReferenceReport(c.lines));
        }
    }
}

TEST_F(SingleCaseTest, NotesSplitAtLineBreaks)
{
    // The label with its blanks is 15 characters long, so the 15 spaces put the second note line
    // under the first one's text. The single blank closes the block.
    const Lines notesBlock{" User's Notes: Patient A, session 2", std::string(15, ' ') + "retest", " "};
    // The first text holds a backslash and the letter n as two characters, as a shell would pass
    // them; the second holds real line breaks. Both must give the same block, so the break at the
    // end of the second adds no further line.
    for (const char* notes : {"Patient A, session 2\\nretest", "Patient A, session 2\nretest\n"}) {
        SCOPED_TRACE(notes);
        SingleCaseOptions o = Reference();
        o.Notes = notes;
        EXPECT_EQ(SplitLines(Run(o).out), ReferenceReport(kTwoSidedLines, notesBlock));
    }
}

// Puts an already used random stream in place before running the command twice. A run that drew
// from it would miss the reference figures, and the second run would start further along than the
// first.
TEST_F(SingleCaseTest, EveryRunStartsFromTheFixedSeeds)
{
    // Whatever the calling thread's stream has done before.
    tarnwick::distrib::UniformStream used;
    // The draws move the stream away from its starting state; a fresh one could give the right
    // figures by coincidence.
    for (int i = 0; i < 1000; ++i) tarnwick::distrib::UniformRandom(used);
    tarnwick::distrib::ScopedUniformStream scope(used);
    const Result first = Run(Reference());
    const Result second = Run(Reference());
    // Comparing the two runs with each other is not enough, since both could be wrong in the same
    // way; the first is therefore held against the fixed reference lines too.
    EXPECT_EQ(SplitLines(first.out), ReferenceReport(kTwoSidedLines));
    EXPECT_EQ(second.out, first.out);
}

TEST_F(SingleCaseTest, HugeAndTinyScalesPrintTheReferenceFigures)
{
    // The reference case times 10^200 and 10^-200 (its SD 1.5e201 and 1.5e-199): the same
    // figures, the inputs echoed as typed, and blanks around a number not echoed.
    const std::string zeros(200, '0'), tinyZeros(197, '0');
    // The small texts are written without an exponent, which the input rules reject. A point, 197
    // zeros and "1" put the 1 in decimal place 198, so the mean is 1e-198, or 100 times 1e-200. At
    // these scales a squared SD leaves the range of a double: 1.5e201 squared is 2.25e402, and
    // 1.5e-199 squared falls to zero.
    const struct {
        CaseTexts texts;
        Lines inputLines;
    } cases[] = {
        {{"100" + zeros, "15" + zeros, " 20", "70" + zeros + "\t"},
         {" Mean of the control or normative sample= 100" + zeros, " Standard deviation for the control sample= 15" + zeros,
          " Sample size of the control sample= 20", " Individual's test score= 70" + zeros}},
        {{"." + tinyZeros + "1", "." + tinyZeros + "015", "20", "." + tinyZeros + "07"},
         {" Mean of the control or normative sample= ." + tinyZeros + "1",
          " Standard deviation for the control sample= ." + tinyZeros + "015", " Sample size of the control sample= 20",
          " Individual's test score= ." + tinyZeros + "07"}},
    };
    Lines expected = ReferenceReport(kTwoSidedLines);
    // Points at the first of the four echoed input lines. The report must contain the heading,
    // because the position after it is used without a check.
    const auto inputs = std::find(expected.begin(), expected.end(), " INPUTS:") + 1;
    SingleCaseOptions json = Reference();
    json.Json = true;
    // Taken once from the unscaled case; both scaled cases are compared with these outputs.
    const nlohmann::json reference = nlohmann::json::parse(Run(json).out);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.SD);
        // Overwrites the four lines in place, so the list keeps its length, the iterator stays
        // valid, and the second case replaces the lines of the first.
        std::copy(c.inputLines.begin(), c.inputLines.end(), inputs);
        SingleCaseOptions o = Reference();
        o.Inputs = c.texts;
        const Result r = Run(o);
        EXPECT_EQ(r.exitCode, kExitOk) << r.err;
        EXPECT_EQ(SplitLines(r.out), expected);
        o.Json = true;
        const nlohmann::json j = nlohmann::json::parse(Run(o).out);
        // Compares the printed texts and not the numbers behind them, because scaled inputs are
        // rounded differently in binary and may differ in the last bits. The inputs are left out,
        // as they repeat what was typed.
        for (const auto& output : reference.at("outputs").items())
            EXPECT_EQ(Text(j, output.key()), output.value().at("text")) << output.key();
        EXPECT_EQ(j.at("error"), reference.at("error"));
    }
}

TEST_F(SingleCaseTest, RejectedInputExitsTwoWithTheWorksheetMessage)
{
    // The fields are checked in the order mean, SD, sample size, score, and the first bad one ends
    // the check. The first row has an empty mean, an SD of 0, a sample of 2 and no score, yet the
    // message names the mean alone. The second shows that an exponent such as 1e3 does not count
    // as numeric data.
    const struct {
        CaseTexts texts;
        std::string message;
    } cases[] = {
        {{"", "0", "2", ""},
         "INPUT ERROR\n\n(  Mean of the control or normative sample:  )\n\nData have not been entered in this field.\n"},
        {{"100", "1e3", "2", ""},
         "INPUT ERROR\n(  Standard deviation for the control sample:  1e3  )\n\nEnter numeric data only.\n"},
        {{"100", "0", "2", ""},
         "INPUT ERROR\n(  Standard deviation for the control sample:  0  )\nStandard deviations must have a positive value.\n"},
        {{"100", "15", "2.5", "70"},
         "INPUT ERROR\n(  Sample size of the control sample:  2.5  )\n"
         "The value for sample size must be an integer greater than 2.\n"},
        {{"100", "15", "20", "7 0-"}, "INPUT ERROR\n(  Individual's test score:  7 0-  )\n\nEnter numeric data only.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SingleCaseOptions o;
        o.Inputs = c.texts;
        const Result r = Run(o);
        EXPECT_EQ(r.exitCode, kExitBadInput);
        EXPECT_EQ(r.err, c.message);
        // Rejected input leaves standard output empty, so a script that reads it never takes an
        // error message for a result.
        EXPECT_EQ(r.out, "");
    }
}

// Each of these texts passes the input checks, so the failure arises in the computation and has
// its own code, not the one for bad input. The score lies 100 / 0.001 = 100000 standard deviations
// from the mean.
TEST_F(SingleCaseTest, EstimationErrorExitsThree)
{
    SingleCaseOptions o;
    o.Inputs = {"0", "0.001", "20", "100"};
    // JSON is requested to show that a failed estimate prints no object either: the message goes
    // to standard error and standard output stays empty.
    o.Json = true;
    const Result r = Run(o);
    EXPECT_EQ(r.exitCode, kExitEstimationError);
    // The desktop's plain sentence, not the library's bound of 2147483647, which nobody typed.
    EXPECT_EQ(r.err, "The patient's score lies too many standard deviations from the control mean for the "
                     "computation: the result would be 0% or 100%.\n");
    EXPECT_EQ(r.out, "");
}

// Computes the expected numbers by calling the estimator directly, then requires the command to
// return exactly those doubles while a decimal comma is in force.
TEST_F(SingleCaseTest, JsonWithPointDecimalsWhateverTheSeparator)
{
    tarnwick::estimation::AbnormalityEstimate e;
    {
        // A fresh stream gives this direct call the same random draws as the command's own run;
        // without it the exact comparison of the limits below would not hold. The block ends the
        // scope before the command is run.
        tarnwick::distrib::UniformStream fresh;
        tarnwick::distrib::ScopedUniformStream scope(fresh);
        e = tarnwick::estimation::EstimateAbnormality(20, 100, 15, 70, 1);
    }
    // Stays in force to the end of the test, so it covers the JSON run and the plain report that
    // follows.
    enginetest::DecimalSeparatorScope comma(',');
    SingleCaseOptions o = Reference();
    // A whole number written with a decimal part is accepted as a sample size, and is later echoed
    // as "20.0", not as 20.
    o.Inputs.N = "20.0";
    o.Json = true;
    const Result r = Run(o);
    ASSERT_EQ(r.exitCode, kExitOk);
    EXPECT_EQ(r.err, "");
    const nlohmann::json j = nlohmann::json::parse(r.out);
    ExpectResultShape(j, "single-task");
    EXPECT_EQ(j.at("inputs"), (nlohmann::json{{"mean", "100"}, {"sd", "15"}, {"n", "20.0"}, {"score", "70"}}));
    // P is a proportion, while the limits are already percentages: 0.0328915 becomes 3.2891 below,
    // and doubled 0.0657830. The products are formed in P's own type and then cast, so they are
    // rounded to double once, as exact equality needs.
    const struct {
        const char* key;
        const char* text;
        double value;
    } outputs[] = {
        {"one_tailed_p", "0.0328915", static_cast<double>(e.P)},
        {"two_tailed_p", "0.0657830", static_cast<double>(2 * e.P)},
        {"pct_below", "3.2891", static_cast<double>(100 * e.P)},
        {"pct_below_two_sided_lower", "0.2912", e.TwoSidedLower},
        {"pct_below_two_sided_upper", "11.0714", e.TwoSidedUpper},
        {"pct_below_one_sided_lower", "0.4303", e.OneSidedLower},
        {"pct_below_one_sided_upper", "9.0525", e.OneSidedUpper},
    };
    // Inside this loop the name o means the table row and hides the options, which are used again
    // afterwards.
    for (const auto& o : outputs) {
        EXPECT_EQ(Text(j, o.key), o.text) << o.key;
        // Exact equality means that the number written to the JSON must carry enough digits to be
        // read back as the same double.
        EXPECT_EQ(Value(j, o.key).get<double>(), o.value) << o.key;
    }
    // In this output a comma between members is followed by a blank or a line break. A comma
    // followed by a digit would be a decimal comma and would break the JSON for its readers.
    for (std::size_t at = r.out.find(','); at != std::string::npos; at = r.out.find(',', at + 1))
        EXPECT_TRUE(r.out[at + 1] == ' ' || r.out[at + 1] == '\n') << r.out.substr(at - 5, 10); // no decimal comma

    o.Json = false; // the report itself follows the separator
    const Lines report = SplitLines(Run(o).out);
    // The computed figure takes the comma, while the echoed sample size below keeps the point it
    // was typed with.
    EXPECT_NE(std::find(report.begin(), report.end(), " One-tailed probability = 0,0328915"), report.end());
    EXPECT_NE(std::find(report.begin(), report.end(), " Sample size of the control sample= 20.0"), report.end());
}

// ---------------------------------------------------------------- the program itself

// Runs tarnwick-cli with `arguments` (shell words) under the C locale; standard output goes
// to `outputRedirection` when given (such as ">/dev/full"), and is then read as empty.
// `before`: shell commands run first in the same shell (such as "ulimit -v 10000;").
Result RunProgram(const std::string& arguments, const std::string& outputRedirection = "",
                  const std::string& before = "")
{
    // The process id and test name keep tests that run at the same time apart. Calls within one
    // test share the name, so they must follow one another.
    const std::string base =
        testing::TempDir() + "tarnwick_cli_" + std::to_string(::getpid()) + "_" +
        testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string output = outputRedirection.empty() ? ">\"" + base + ".out\"" : outputRedirection;
    // The parentheses put the commands in `before` and the program under one error redirection, so
    // a message from either ends up in the .err file. The locale setting applies to the program
    // alone.
    const std::string command = "(" + before + " LC_ALL=C \"" + TARNWICK_CLI_PATH + "\" " + arguments + " " + output +
                                ") 2>\"" + base + ".err\"";
    const int status = std::system(command.c_str());
    // The value from system() is a wait status and has to be decoded. A shell that did not exit
    // normally gives -1, which no real exit status (0 to 255) can equal.
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(base + ".out"), ReadFile(base + ".err")};
    // Removing the files matters for the next call in the same test: with its output redirected
    // elsewhere it would otherwise read the old .out file as its own.
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return r;
}

// Covers no arguments at all, a missing score, an unknown option, and unknown values for two
// options. The usage text must go to standard error, leaving standard output empty.
TEST(CliProgramTest, UsageErrorsExitSixtyFour)
{
    for (const char* arguments : {"", "--mean 100 --sd 15 --n 20", "--mean 100 --sd 15 --n 20 --score 70 --bogus",
                                  "--mean 100 --sd 15 --n 20 --score 70 --limits both",
                                  "--mean 100 --sd 15 --n 20 --score 70 --precision double"}) {
        SCOPED_TRACE(arguments);
        const Result r = RunProgram(arguments);
        EXPECT_EQ(r.exitCode, kExitUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: tarnwick-cli --mean TEXT --sd TEXT --n TEXT --score TEXT"), std::string::npos)
            << r.err;
    }
}

TEST(CliProgramTest, ReportAndBadInputFromTheProgram)
{
    // The blank in front of each option is needed because the text is appended directly to the
    // arguments. The empty entry runs the default precision, which must print the same report as
    // the other two.
    for (const char* precision : {"", " --precision extended", " --precision fast"}) {
        SCOPED_TRACE(precision);
        const Result ok =
            RunProgram(std::string("--mean 100 --sd 15 --n 20 --score 70 --limits one-sided-upper") + precision);
        EXPECT_EQ(ok.exitCode, kExitOk);
        EXPECT_EQ(ok.err, "");
        EXPECT_EQ(SplitLines(ok.out), ReferenceReport(tarnwick::test_support::kReferenceOneSidedUpperLines));
    }

    // The value starts with a dash but is still taken as the value of --sd, so the run ends as bad
    // input and not as a usage error.
    const Result bad = RunProgram("--mean 100 --sd -1.5 --n 20 --score 70");
    EXPECT_EQ(bad.exitCode, kExitBadInput);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err,
              "INPUT ERROR\n(  Standard deviation for the control sample:  -1.5  )\nStandard deviations must have a positive value.\n");
}

const std::string kDissociationArguments =
    "dissociation --mean-a 100 --sd-a 15 --mean-b 50 --sd-b 10 --r 0.5 --n 20 --score-a 70 --score-b 45";

TEST(CliProgramTest, OutputThatCannotBeWrittenExitsSeventyFour)
{
    // A full disk and a closed standard output: the run fails loudly instead of exiting 0.
    const char* const report = "--mean 100 --sd 15 --n 20 --score 70";
    // Writing to /dev/full fails as on a full disk, and ">&-" starts the program with no standard
    // output at all. The two give different system messages, and `reason` holds the one expected.
    struct Case {
        std::string arguments, redirection, reason;
    };
    // Short output can wait in a buffer and fail only when it is flushed, so a check made before
    // the flush would miss the full disk.
    const Case cases[] = {
        {report, ">/dev/full", "No space left on device"},
        {report, ">&-", "Bad file descriptor"},
        {std::string(report) + " --json", ">/dev/full", "No space left on device"},
        {std::string(report) + " --json", ">&-", "Bad file descriptor"},
        {"--help", ">/dev/full", "No space left on device"},
        {"--help", ">&-", "Bad file descriptor"},
        {kDissociationArguments, ">/dev/full", "No space left on device"},
        {kDissociationArguments, ">&-", "Bad file descriptor"},
        {kDissociationArguments + " --json", ">/dev/full", "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.redirection);
        const Result r = RunProgram(c.arguments, c.redirection);
        EXPECT_EQ(r.exitCode, kExitWriteError);
        EXPECT_EQ(r.err, "tarnwick-cli: cannot write to standard output: " + c.reason + "\n");
    }
    // A batch written to standard output fails alike.
    const std::string csv = testing::TempDir() + "tarnwick_cli_unwritable_" + std::to_string(::getpid()) + ".csv";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(csv) << "mean,sd,n,score\n100,15,20,70\n";
    // The arguments stay empty here because the loop builds its own --batch command.
    for (const Case& c : {Case{"", ">/dev/full", "No space left on device"}, Case{"", ">&-", "Bad file descriptor"}}) {
        SCOPED_TRACE(c.redirection);
        const Result r = RunProgram("--batch \"" + csv + "\"", c.redirection);
        EXPECT_EQ(r.exitCode, kExitWriteError);
        EXPECT_EQ(r.err, "tarnwick-cli: cannot write to standard output: " + c.reason + "\n");
    }
    // With its output in a file, a closed standard output is no failure.
    const Result toFile = RunProgram("--batch \"" + csv + "\" --output \"" + csv + ".out\"", ">&-");
    EXPECT_EQ(toFile.exitCode, kExitOk);
    // Searching backwards from position 0 can match only at the start, so this tests that the file
    // begins with the input columns followed by the first result column.
    EXPECT_EQ(ReadFile(csv + ".out").rfind("mean,sd,n,score,one_tailed_p,", 0), 0u);
    std::remove(csv.c_str());
    std::remove((csv + ".out").c_str());
}

TEST(CliProgramTest, OutOfMemoryIsAPlainMessageAndItsOwnCode)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The first test uses macros that GCC defines; the one below asks Clang through __has_feature.
    // That query is nested in its own #if because a preprocessor without it could not parse the
    // expression.
    GTEST_SKIP() << "a sanitizer's shadow memory does not run under a small address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer's shadow memory does not run under a small address-space limit";
#endif
#endif
    // Under limits from where the program can just start to where it computes, each run
    // either computes, or says it ran out of memory; it never aborts, and never names the
    // bare exception. Which limit fails where depends on the threads it can start,
    // and on the libraries it loads: where the battery's chart links Qt, those (ICU's data
    // among them) take about 70 MB of address space before anything is computed.
    const std::string message =
        "tarnwick-cli: out of memory: the computation needs more memory than the system allows this program\n";
    for (const std::string& arguments : {std::string("--mean 100 --sd 15 --n 20 --score 70"), kDissociationArguments}) {
        int outOfMemory = 0;
        // Tries 57 limits, from 8 to 120 MB in steps of 2. The shell's ulimit counts in kilobytes,
        // so 8 MB is passed as 8192.
        for (int megabytes = 8; megabytes <= 120; megabytes += 2) {
            SCOPED_TRACE(arguments + " under " + std::to_string(megabytes) + " MB");
            const std::string limit = "ulimit -v " + std::to_string(megabytes * 1024) + ";";
            // Under a limit where the program cannot even start (the loader cannot map its
            // libraries, or their own initialisers run out before main), there is nothing of
            // ours to judge: --version, which computes nothing, fails there too.
            if (RunProgram("--version", "", limit).exitCode != kExitOk) continue;
            const Result r = RunProgram(arguments, "", limit);
            if (r.exitCode == kExitOutOfMemory) {
                ++outOfMemory;
                EXPECT_EQ(r.err, message);
                // A run that gives up must not leave part of a report behind.
                EXPECT_EQ(r.out, "");
                continue;
            }
            EXPECT_EQ(r.exitCode, kExitOk) << r.err;
            EXPECT_EQ(r.err, "");
        }
        // Without this the test would pass even if the limits were all skipped or all large
        // enough, and the message would never have been checked.
        EXPECT_GT(outOfMemory, 0) << arguments;
    }
}

// "--name=" gives the option an empty value, as "--name=TEXT" gives it TEXT: it never takes
// the next argument for its value.
TEST(CommandLineTest, EmptyValueAfterAnEqualsSignIsEmpty)
{
    const std::vector<std::string> reference{"--mean", "100", "--sd", "15", "--n", "20", "--score", "70"};
    std::vector<std::string> notes = reference;
    // If "--notes=" took the next argument, "--json" would become the note, the output would be
    // the plain report, and parsing it below would fail.
    notes.insert(notes.end(), {"--notes=", "--json"});
    const Result json = test_support::Cli(notes);
    EXPECT_EQ(json.exitCode, kExitOk) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["outputs"]["one_tailed_p"]["text"], "0.0328915"); // --json was kept

    const Result blank = test_support::Cli({"--mean=", "100", "--sd", "15", "--n", "20", "--score", "70"});
    EXPECT_EQ(blank.exitCode, kExitUsage) << blank.err; // "100" is then an argument of its own
    // With no stray argument the command line itself is valid. The empty mean then reaches the
    // input check and is reported as a field without data, with a different exit code.
    const Result empty = test_support::Cli({"--mean=", "--sd", "15", "--n", "20", "--score", "70"});
    EXPECT_EQ(empty.exitCode, kExitBadInput);
    EXPECT_NE(empty.err.find("Data have not been entered in this field."), std::string::npos) << empty.err;
}

TEST_F(SingleCaseTest, AStreamThatTakesNothingGivesTheWriteErrorCode)
{
    // The buffer is declared before the stream that points to it, so it outlives the stream. This
    // checks the write failure inside the test process, without a shell or a real descriptor.
    ClosedStreamBuffer closed;
    std::ostream out(&closed);
    std::ostringstream err;
    EXPECT_EQ(RunSingleCase(Reference(), out, err), kExitWriteError);
    EXPECT_EQ(err.str(), "tarnwick-cli: cannot write to standard output: Bad file descriptor\n");
}

// The score has 301 digits and lies 1e300 standard deviations above the mean; its square would no
// longer fit in a double. The run must still end normally, with a percentage of 100 and no error.
TEST(CliProgramTest, AScoreOfOneFollowedByThreeHundredZerosFinishes)
{
    // |z| about 1e300 held the classical interval's quadrature for minutes.
    const std::string score = "1" + std::string(300, '0');
    const Result report = RunProgram("--mean 0 --sd 1 --n 20 --score " + score);
    EXPECT_EQ(report.exitCode, kExitOk);
    EXPECT_NE(report.out.find(std::string(kPointPrefix) + "100.0000%"), std::string::npos) << report.out;
    const Result json = RunProgram("--mean 0 --sd 1 --n 20 --score " + score + " --json");
    EXPECT_EQ(json.exitCode, kExitOk) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    // At this distance even the lower limit of the classical interval prints as 100, so the
    // interval has shrunk to a point at the printed decimals.
    EXPECT_EQ(Text(j, "t_pct_below_two_sided_lower"), "100.0000");
    EXPECT_EQ(j["error"], nullptr);
}

} // namespace
