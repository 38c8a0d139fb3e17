// Batch mode of tarnwick-cli: reading spreadsheet CSV, the rows' figures and errors,
// reproducibility whatever the order and the thread count, the file problems and the
// atomic output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/SingleCase.h"
#include "common/Csv.h"
#include "distrib/ArgumentError.h"
#include "tests/support/CliSupport.h"
#include "tests/support/JsonSupport.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace tarnwick::cli;

using namespace tarnwick::test_support;

// Printed texts for mean 100, SD 15, n 20 and score 70, compared as strings so that a changed
// number of decimals also fails. By hand: z_cc = (70 - 100) / 15 = -2, t = -2 / sqrt(1 + 1/20) =
// -1.9518 and df = 20 - 1 = 19. The empty error text says that the row was computed.
const std::map<std::string, std::string> kReferenceFigures{
    {"one_tailed_p", "0.0328915"},      {"two_tailed_p", "0.0657830"},       {"pct_below", "3.2891"},
    {"pct_below_two_sided_lower", "0.2912"},  {"pct_below_two_sided_upper", "11.0714"},  {"pct_below_one_sided_lower", "0.4303"},
    {"pct_below_one_sided_upper", "9.0525"},  {"z_cc", "-2.0000"},                 {"t", "-1.9518"},
    {"df", "19"},                       {"error", ""},
};

void ExpectReferenceFigures(const Row& row)
{
    // EXPECT rather than ASSERT, so one run reports each column that differs, with its name.
    for (const auto& [column, text] : kReferenceFigures) EXPECT_EQ(row.at(column), text) << column;
}

// GoogleTest builds a new fixture object for each test, so a test's files are written afresh
// through Write and Listing sees the folder of that test.
class BatchFiles : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the "\r\n" pairs and byte order marks as the test spells them. The
        // temporary stream closes at the end of this statement, so the text is on disk before the
        // path is handed to a command line.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    static std::string Read(const std::string& path) { return ReadFile(path); }
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        // directory_iterator gives its entries in no specified order; sorting makes the list
        // comparable with a literal one.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay declared before dir_: members are initialised in order of declaration, and dir_
    // takes its value from folder_.
    const TestFolder folder_{"tarnwick_batch"};
    const fs::path dir_ = folder_.Path();
};

TEST(BatchCsvTest, SpreadsheetDialects)
{
    const CsvTable semicolon = ParseCsv("\xEF\xBB\xBFid;\"a;b\";c\r\n1;\"x \"\"quoted\"\"\r\nnext line\";3\r\n\r\n ; ;\r\n2;y;4");
    EXPECT_EQ(semicolon.Delimiter, ';');
    EXPECT_EQ(semicolon.Header.Fields, (std::vector<std::string>{"id", "a;b", "c"}));
    ASSERT_EQ(semicolon.Rows.size(), 2u);
    EXPECT_EQ(semicolon.Rows[0].Line, 2u);
    EXPECT_EQ(semicolon.Rows[0].Fields, (std::vector<std::string>{"1", "x \"quoted\"\r\nnext line", "3"}));
    EXPECT_EQ(semicolon.Rows[1].Line, 6u); // after the quoted line end, a blank line and a blank row
    EXPECT_EQ(semicolon.Rows[1].Fields, (std::vector<std::string>{"2", "y", "4"}));

    // Empty lines ahead of the header are passed over. The header has two tabs against one comma,
    // and the comma stays part of the name "sd,x".
    EXPECT_EQ(ParseCsv("\n\nmean\tsd,x\tn\n1\t2,5\t3\n").Delimiter, '\t');
    EXPECT_EQ(ParseCsv("\"a,b;c\";d;e\n").Delimiter, ';');
    // The header's quotes are read as the reader reads them: a quote inside a field is text,
    // and a quoted name ends with its closing quote, so no data row's commas count.
    const struct {
        const char* text;
        char delimiter;
        std::vector<std::string> header;
    } quotedHeaders[] = {
        {"id;height 5\";n\n1;\"1,2,3,4\";3\n", ';', {"id", "height 5\"", "n"}},
        {"id;\"height 5\"\"\";n\n1;\"1,2,3,4\";3\n", ';', {"id", "height 5\"", "n"}},
        {"id;\"a,b,c,d\";n\n1;\"1,2,3,4,5,6\";3\n", ';', {"id", "a,b,c,d", "n"}},
        {"id\t\"x\"\"\ty\"\t5\"\n1\t2\t3\n", '\t', {"id", "x\"\ty", "5\""}},
        {"id;\"open,a,b\n1;2,3,4,5\n", ';', {"id", "open,a,b"}}, // never closed: ends with its line
        {"a,\"x;y;z\",b\n", ',', {"a", "x;y;z", "b"}},
    };
    // In the first case, a quote wrongly taken as opening after "height 5" would run on to the
    // quote before 1,2,3,4. That would leave three commas outside quotes against one semicolon,
    // and the comma would win. In the "open" case the two commas after the unclosed quote must not
    // outvote the single semicolon either.
    for (const auto& c : quotedHeaders) {
        SCOPED_TRACE(c.text);
        const CsvTable table = ParseCsv(c.text);
        EXPECT_EQ(table.Delimiter, c.delimiter);
        EXPECT_EQ(table.Header.Fields, c.header);
    }
    EXPECT_EQ(ParseCsv("mean,sd\r1,2\r3,4\r").Rows.size(), 2u); // CR alone ends a line
    EXPECT_EQ(ParseCsv("mean,sd\r1,2\r3,4\r").Rows[1].Line, 3u);
    // A byte order mark and lines of blanks give no header at all, which is reported through the
    // flag and not as a header with an empty name.
    EXPECT_FALSE(ParseCsv("\xEF\xBB\xBF\r\n  \r\n").HasHeader);

    // Quotes are added only where the text needs them: for a comma, a quote (which is doubled), a
    // line end or a leading space. Plain text stays as it is.
    EXPECT_EQ(CsvField("plain text"), "plain text");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(CsvField(" padded"), "\" padded\"");
    // A run of carriage returns becomes one space, while the double spaces inside the brackets
    // stay. The row errors expected further down have this one-line form.
    EXPECT_EQ(OneLine("INPUT ERROR\r\r(  x  )\rText"), "INPUT ERROR (  x  ) Text");
}

TEST_F(BatchFiles, BatteryWithEveryKindOfRow)
{
    const std::string battery = Write("battery.csv", "\xEF\xBB\xBFID;Mean;SD;N;Score;Note\r\n"
                                                     "ref;100;15;20;70;\"quoted; note\"\r\n"
                                                     "sd0;100;0;20;70;\r\n"
                                                     "\r\n"
                                                     "comma;100,5;15;20;70,25;\r\n"
                                                     "badtext;1,2,3;15;20;70;\r\n"
                                                     "n25;100;15;2,5;70;\r\n"
                                                     "empty;;15;20;70;\r\n"
                                                     "far;0;0,001;10;5;\r\n"
                                                     "toofar;0;0,001;10;100;\r\n"
                                                     "extra;100;15;20;70;x;y\r\n"
                                                     ";;;;;\r\n");
    const Result r = Cli({"--batch", battery});
    // Failed rows change the exit code but do not stop the batch: the table is still printed in
    // full, and the errors are in its error column, not on the error stream.
    EXPECT_EQ(r.exitCode, kExitRowsFailed);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> header;
    const std::vector<Row> rows = Rows(r.out, &header);
    std::vector<std::string> expectedHeader{"ID", "Mean", "SD", "N", "Score", "Note"};
    // The input's columns come first, with their order and spelling kept, and the result columns
    // follow.
    expectedHeader.insert(expectedHeader.end(), kResultColumns.begin(), kResultColumns.end());
    EXPECT_EQ(header, expectedHeader);
    ASSERT_EQ(rows.size(), 9u);
    std::map<std::string, Row> byId;
    for (const Row& row : rows) byId[row.at("ID")] = row;

    ExpectReferenceFigures(byId["ref"]);
    EXPECT_EQ(byId["ref"].at("Note"), "quoted; note");

    // "2,5" is read as 2.5, so it fails as a sample size that is not an integer, whereas "1,2,3"
    // with its two commas is no number at all. The "extra" row is refused for its field count, 7
    // against 6, before any figure is given.
    const std::map<std::string, std::string> errors{
        {"sd0", "line 3: INPUT ERROR (  Standard deviation for the control sample:  0  ) Standard deviations "
                "must have a positive value."},
        {"badtext", "line 6: INPUT ERROR (  Mean of the control or normative sample:  1,2,3  ) Enter numeric data only."},
        {"n25", "line 7: INPUT ERROR (  Sample size of the control sample:  2,5  ) The value for sample size must "
                "be an integer greater than 2."},
        {"empty", "line 8: INPUT ERROR (  Mean of the control or normative sample:  ) Data have not been entered in "
                  "this field."},
        {"extra", "line 11: 7 fields where the header line has 6 columns"},
    };
    for (const auto& [id, error] : errors) {
        SCOPED_TRACE(id);
        const Row& row = byId.at(id);
        EXPECT_EQ(row.at("error"), error);
        // A row with refused input has no figures, only its error. The "toofar" row below differs:
        // there an error stands beside the figures that could still be computed.
        for (const std::string& column : kResultColumns)
            if (std::string(column) != "error") {
                EXPECT_EQ(row.at(column), "") << column;
            }
    }
    // Input cells are repeated as typed, even the one that was refused.
    EXPECT_EQ(byId["badtext"].at("Mean"), "1,2,3");

    // A decimal comma reads as the point the single case is given.
    const Row& comma = byId["comma"];
    EXPECT_EQ(comma.at("Mean"), "100,5");
    EXPECT_EQ(comma.at("Score"), "70,25");
    // The expected figures come from the single case instead of literals, so each of its outputs
    // is compared with the batch cell of the same name.
    const Result single = Cli({"--mean", "100.5", "--sd", "15", "--n", "20", "--score", "70.25", "--json"});
    ASSERT_EQ(single.exitCode, kExitOk);
    const nlohmann::json singleJson = nlohmann::json::parse(single.out);
    for (const auto& output : singleJson.at("outputs").items())
        EXPECT_EQ(comma.at(output.key()), Cell(singleJson, output.key())) << output.key();

    // Far out but computable; farther out the estimator gives up and the classical figures stay.
    const Row& far = byId["far"];
    // z_cc = (5 - 0) / 0.001 = 5000. The percentage prints as 100.0000, and that is still a
    // result, not an error.
    EXPECT_EQ(far.at("error"), "");
    EXPECT_EQ(far.at("pct_below"), "100.0000");
    EXPECT_EQ(far.at("z_cc"), "5000.0000");
    EXPECT_EQ(far.at("t_z_cc_two_sided_lower"), "2738.8102");
    EXPECT_EQ(far.at("t_z_cc_two_sided_upper"), "7269.1831");
    const Row& tooFar = byId["toofar"];
    EXPECT_EQ(tooFar.at("error"), "line 10: estimation: The patient's score lies too many standard deviations from the "
                                  "control mean for the computation: the result would be 0% or 100%.");
    EXPECT_EQ(tooFar.at("one_tailed_p"), "");
    EXPECT_EQ(tooFar.at("z_cc_two_sided_lower"), "");
    // (100 - 0) / 0.001 = 100000 and df = 10 - 1 = 9 need no estimation, so they are printed
    // although the row has an error.
    EXPECT_EQ(tooFar.at("z_cc"), "100000.0000");
    EXPECT_EQ(tooFar.at("df"), "9");
    EXPECT_NE(tooFar.at("t_z_cc_two_sided_lower"), "");
}

TEST_F(BatchFiles, RowsIdenticalWhateverOrderAndJobs)
{
    // The first line is the reference case. The others bring in a score equal to the mean, a
    // number without a leading zero (.5) and n = 3, the smallest sample size allowed.
    const std::vector<std::string> lines{"a,100,15,20,70", "b,50,10,5,58.5", "c,0,1,28,-1.754857",
                                         "d,20,4,40,20", "e,7.5,.5,3,9"};
    // The second header reverses the columns and also changes their case, so columns have to be
    // found by name, ignoring case, and not by position.
    std::string forward = "id,mean,sd,n,score\n", backward = "Score,N,SD,Mean,ID\n";
    for (const std::string& line : lines) forward += line + "\n";
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // the same row, its columns reversed
        std::vector<std::string> cells;
        std::stringstream s(*it);
        // Splitting at each comma is enough because none of these cells is quoted or empty.
        // "a,100,15,20,70" becomes "70,20,15,100,a".
        for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
        std::reverse(cells.begin(), cells.end());
        std::string row;
        for (const std::string& cell : cells) row += (row.empty() ? "" : ",") + cell;
        backward += row + "\n";
    }
    const Result one = Cli({"--batch", Write("forward.csv", forward), "--jobs", "1"});
    const Result two = Cli({"--batch", Write("backward.csv", backward), "--jobs", "2"});
    // Here "-" reads the table from standard input, given as the second argument, and the number
    // of jobs is left to its default.
    const Result all = Cli({"--batch", "-"}, forward);
    const Result extended = Cli({"--batch", "-", "--precision", "extended"}, forward);
    ASSERT_EQ(one.exitCode, kExitOk) << one.err;
    ASSERT_EQ(extended.exitCode, kExitOk) << extended.err;
    EXPECT_EQ(extended.out, one.out); // the same printed figures in either precision
    ASSERT_EQ(two.exitCode, kExitOk) << two.err;
    ASSERT_EQ(all.exitCode, kExitOk) << all.err;
    EXPECT_EQ(all.out, one.out);

    const std::vector<Row> forwardRows = Rows(one.out), backwardRows = Rows(two.out);
    ASSERT_EQ(forwardRows.size(), lines.size());
    ASSERT_EQ(backwardRows.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Row& f = forwardRows[i];
        // Output rows keep the order of the input even with two jobs, so row 0 of the forward file
        // pairs with row 5 - 1 - 0 = 4 of the backward one.
        const Row& b = backwardRows[lines.size() - 1 - i];
        EXPECT_EQ(b.at("ID"), f.at("id"));
        for (const std::string& column : kResultColumns) EXPECT_EQ(b.at(column), f.at(column)) << f.at("id") << " " << column;
    }
    // The runs could agree with each other and all be wrong; the known figures tie them to the
    // right values.
    ExpectReferenceFigures(forwardRows[0]);
    ExpectReferenceFigures(backwardRows.back());
}

TEST_F(BatchFiles, JsonRowsAndTheSingleCaseAgree)
{
    // The input has its own "error" column, and two names that differ only in case. The second row
    // leaves the score empty, so one file shows both a computed and a failed row.
    const std::string battery = Write("battery.csv", "Mean,SD,N,Score,error,Notes,notes\n"
                                                     "100,15,20,70,stale,x,y\n"
                                                     "100,15,20,,,,\n");
    const Result r = Cli({"--batch", battery, "--json"});
    EXPECT_EQ(r.exitCode, kExitRowsFailed);
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), 2u);

    std::vector<std::string> keys;
    for (const auto& [key, value] : rows[0].items()) keys.push_back(key);
    std::vector<std::string> expectedKeys{"Mean", "SD", "N", "Score", "Notes", "notes"};
    expectedKeys.insert(expectedKeys.end(), kResultColumns.begin(), kResultColumns.end());
    // nlohmann::json iterates in key order, not in file order, so both lists are sorted and only
    // the set of names is compared.
    std::sort(keys.begin(), keys.end());
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(keys, expectedKeys); // the stale "error" column gives way to the fresh one
    // Where the CSV output has an empty cell, JSON has null, both for the error of a good row and
    // for the figures of a failed one.
    EXPECT_TRUE(rows[0].at("error").is_null());

    const Result single = Cli({"--mean", "100", "--sd", "15", "--n", "20", "--score", "70", "--json"});
    ASSERT_EQ(single.exitCode, kExitOk);
    // ordered_json keeps the keys in the order of the document, which the comparison of outputKeys
    // with kResultColumns relies on.
    const nlohmann::ordered_json singleJson = nlohmann::ordered_json::parse(single.out);
    // The batch's result columns are the outputs' keys, its cells their printed texts.
    std::vector<std::string> outputKeys;
    for (const auto& output : singleJson.at("outputs").items()) {
        outputKeys.push_back(output.key());
        // Comparing the dumped values also compares their types, so a number could not pass for
        // the text with the same digits.
        EXPECT_EQ(rows[0].at(output.key()).dump(), output.value().at("text").dump()) << output.key();
    }
    outputKeys.emplace_back("error");
    EXPECT_EQ(outputKeys, kResultColumns);
    for (const auto& [column, text] : kReferenceFigures)
        if (column != "error") {
            EXPECT_EQ(Text(singleJson, column), text) << column;
        }

    EXPECT_EQ(rows[1].at("error"), "line 3: INPUT ERROR (  Individual's test score:  ) Data have not been entered in "
                                   "this field.");
    EXPECT_TRUE(rows[1].at("t").is_null());
}

TEST_F(BatchFiles, JsonKeysOfRepeatedAndUnnamedColumnsAreMadeUnique)
{
    // A repeated name takes the first free count from 2, also past names typed so; an unnamed
    // column its position; a result column's name is the result's.
    const std::string battery = Write("battery.csv", "mean,sd,n,score,x,x,x_2,, x ,x_3,column_8,X,one_tailed_p_2,T\n"
                                                     "100,15,20,,1,2,3,4,5,6,7,8,9,10\n");
    const Result r = Cli({"--batch", battery, "--json"});
    const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys, values;
    for (const auto& [key, value] : rows.at(0).items()) {
        // The first result column ends the input's part of the row. This needs the document order
        // that ordered_json keeps.
        if (key == "one_tailed_p") break;
        keys.push_back(key);
        values.push_back(value);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"mean", "sd", "n", "score", "x", "x_2", "x_2_2", "column_8", " x ", "x_3",
                                              "column_8_2", "X", "one_tailed_p_2"}));
    EXPECT_EQ(values, (std::vector<std::string>{"100", "15", "20", "", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(BatchFiles, FileProblemsExitTwoWithNoOutput)
{
    // This file exists before the runs, so each failure below can be shown to leave earlier
    // results untouched.
    const std::string output = Write("results.csv", "earlier results\n");
    fs::create_directory(dir_ / "folder.csv");
    struct Case {
        std::string file, message;
    };
    const std::string d = (dir_ / "").string(); // the folder with the system's separator after it
    // Write creates each file while the table is being built, so they all exist before the loop
    // starts; missing.csv is deliberately not written. "SD" repeats "sd" because case is ignored.
    // The UTF-16 text is given its length, 6, as a plain literal would end at its first zero byte.
    const std::vector<Case> cases{
        {d + "missing.csv", "tarnwick-cli: cannot read " + d + "missing.csv: No such file or directory\n"},
        {d + "folder.csv", "tarnwick-cli: cannot read " + d + "folder.csv: Is a directory\n"},
        {Write("empty.csv", ""), "tarnwick-cli: " + d + "empty.csv is empty\n"},
        {Write("blank.csv", "\xEF\xBB\xBF\r\n;;;\r\n"), "tarnwick-cli: " + d + "blank.csv is empty\n"},
        {Write("header.csv", "mean,sd,n,score\n\n"), "tarnwick-cli: " + d + "header.csv has no rows below its header line\n"},
        {Write("nosd.csv", "Mean;S.D.;N;Score\n1;2;3;4\n"),
         "tarnwick-cli: " + d + "nosd.csv: no column \"sd\" in the header line\n"},
        {Write("two.csv", "mean\tscore\n1\t2\n"),
         "tarnwick-cli: " + d + "two.csv: no columns \"sd\", \"n\" in the header line\n"},
        {Write("twice.csv", "mean,sd,n,score,SD\n1,2,3,4,5\n"),
         "tarnwick-cli: " + d + "twice.csv: column \"sd\" appears twice\n"},
        {Write("wide.csv", std::string("\xFF\xFEm\0e\0", 6)),
         "tarnwick-cli: " + d + "wide.csv is UTF-16 text; save it as CSV in UTF-8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = Cli({"--batch", c.file, "--output", output});
        EXPECT_EQ(r.exitCode, kExitBadInput);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Read(output), "earlier results\n");
    }
    const Result fromStdin = Cli({"--batch", "-"}, "");
    EXPECT_EQ(fromStdin.exitCode, kExitBadInput);
    EXPECT_EQ(fromStdin.err, "tarnwick-cli: standard input is empty\n");

    // The input is good here and only the output path fails, which has an exit code of its own.
    const Result noFolder = Cli({"--batch", Write("ok.csv", "mean,sd,n,score\n1,2,3,4\n"), "--output",
                                 d + "no/such/folder/out.csv"});
    EXPECT_EQ(noFolder.exitCode, kExitWriteError);
    EXPECT_EQ(noFolder.err, "tarnwick-cli: cannot write " + d + "no/such/folder/out.csv: No such file or directory\n");
}

TEST_F(BatchFiles, OutputFileReplacedWhole)
{
    const std::string battery = Write("battery.csv", "id,mean,sd,n,score\nref,100,15,20,70\n");
    // Longer than the new output, so a file overwritten in place without being cut would keep a
    // tail of the old text.
    const std::string output = Write("results.csv", "earlier results that were longer than the new ones\n");
    // A mode that a newly created file would not get under the usual umask of 022, so keeping it
    // shows that the old file's permissions were carried over.
    fs::permissions(output, fs::perms(0640));
    const fs::perms permissions = fs::status(output).permissions(); // 0640; on Windows: not read-only
    const Result toFile = Cli({"--batch", battery, "--output", output, "--json"});
    ASSERT_EQ(toFile.exitCode, kExitOk) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    // "-" as the output means standard output; the file must hold the same bytes.
    const Result toStdout = Cli({"--batch", battery, "--output", "-", "--json"});
    EXPECT_EQ(Read(output), toStdout.out);
    EXPECT_EQ(fs::status(output).permissions(), permissions);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"battery.csv", "results.csv"})); // no temporary file left

}

TEST(BatchCommandLineTest, UsageErrorsExitSixtyFour)
{
    // The batch refuses the options of a single case, and a single case refuses --output and
    // --jobs. A job count must be a number of at least 1, --batch needs its file, and the last
    // list lacks only the score.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--batch", "x.csv", "--mean", "100"}, {"--batch", "x.csv", "--limits", "two-sided"},
          {"--batch", "x.csv", "--notes", "text"}, {"--batch", "x.csv", "--jobs", "0"},
          {"--batch", "x.csv", "--jobs", "many"}, {"--output", "y.csv", "--mean", "1", "--sd", "1", "--n", "3", "--score", "1"},
          {"--jobs", "2"}, {"--batch"}, {"--mean", "100", "--sd", "15", "--n", "20"}}) {
        std::string joined;
        for (const std::string& a : arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        const Result r = Cli(arguments);
        EXPECT_EQ(r.exitCode, kExitUsage);
        EXPECT_EQ(r.out, "");
        // The batch usage line is shown for each of these errors, including those made without
        // --batch.
        EXPECT_NE(r.err.find("tarnwick-cli --batch FILE [--output FILE] [--json] [--jobs N]"), std::string::npos);
    }
    // The usage text alone would not say what is wrong, so the missing option must be named as
    // well.
    EXPECT_NE(Cli({"--mean", "100", "--sd", "15", "--n", "20"}).err.find("--score is required"), std::string::npos);
}

} // namespace
