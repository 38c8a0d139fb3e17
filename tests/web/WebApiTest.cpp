// What the page's module answers: the forms from the method descriptions, the fields' rules
// with the desktop's messages, and cases through the runner, as the page reads them (JSON).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "chart/ChartDrawing.h"
#include "methods/BatteryFiles.h"
#include "matrix/MatrixText.h"
#include "methods/PowerMethods.h"
#include "methods/Runner.h"
#include "results/ReportText.h"
#include "tests/support/ReferenceCases.h"
#include "web/WebApi.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::test_support;
using nlohmann::json;

// Builds the body of a page request for a method without a grid: the inputs' texts in input order,
// and whether the report area already holds lines. Callers dump it, because Session::Run takes
// JSON text. When area_has_lines is true the answered lines start with kReportRule, which shifts
// each later line by one.
json Request(const std::vector<std::string>& texts, bool areaHasLines = false)
{
    return json{{"texts", texts}, {"area_has_lines", areaHasLines}};
}

// Walks the registry and the parsed forms side by side, so the order of methods and of their
// inputs is checked along with the values. The fixed indexes after the loop then pin single
// entries of the first two methods.
TEST(WebApiTest, TheFormsAreTheRegistrysMethodsAndInputs)
{
    const json forms = json::parse(web::FormsJson());
    const auto all = methods::AllMethods();
    // An assertion that ends the test, because the loop indexes the const forms by the registry's
    // count, and operator[] past the end of a const json array is undefined.
    ASSERT_EQ(forms["methods"].size(), all.size());
    for (std::size_t m = 0; m < all.size(); ++m) {
        const json& method = forms["methods"][m];
        SCOPED_TRACE(all[m]->Name);
        EXPECT_EQ(method["name"], all[m]->Name);
        ASSERT_EQ(method["inputs"].size(), all[m]->Inputs.size());
        // Becomes true once one input has the rule Read, and decides below whether the method may
        // lack a form.
        bool reads = false;
        for (std::size_t i = 0; i < all[m]->Inputs.size(); ++i) {
            const InputDescription& input = all[m]->Inputs[i];
            EXPECT_EQ(method["inputs"][i]["key"], input.Key);
            EXPECT_EQ(method["inputs"][i]["caption"], input.Caption);
            EXPECT_EQ(method["inputs"][i]["saved"], input.Saved);
            EXPECT_EQ(method["inputs"][i]["required"], input.Required);
            reads = reads || input.Rule == InputRule::Read;
        }
        // A method whose inputs are files has no form in the page, unless it has a grid.
        EXPECT_EQ(method["grid"].is_null(), all[m] != &methods::BatteryBaseRateMethod() &&
                                                all[m] != &methods::CovariateMethod() &&
                                                all[m] != &methods::CovariatePowerMethod());
        // A form is offered when no input is read from a file or when a grid stands in for the
        // files. The battery has a grid, so its form is true whatever its inputs' rules are.
        EXPECT_EQ(method["form"], !reads || !method["grid"].is_null());
    }
    // These expectations name methods and inputs by position, so a reordered registry fails here
    // even when the loop above passes.
    const json& single = forms["methods"][0]["inputs"];
    EXPECT_EQ(single[0]["caption"], "Mean of the control or normative sample:");
    EXPECT_EQ(single[3]["saved"], false); // the patient's score is not control data
    const json& twoTask = forms["methods"][1]["inputs"];
    EXPECT_EQ(twoTask[8]["key"], "impaired_when_a");
    EXPECT_EQ(twoTask[8]["choices"], json({"low", "high"}));
    // An input without a fixed list of choices carries an empty array, not null and not a missing
    // key.
    EXPECT_EQ(twoTask[0]["choices"], json::array());
    // The same limit that LengthJson and InsertJson apply in the next test; the two have to change
    // together.
    EXPECT_EQ(forms["max_length"], 6);
    EXPECT_EQ(forms["notes_caption"], "User's Notes:");
    EXPECT_EQ(forms["methods"][0]["limits"], true);
    EXPECT_EQ(forms["methods"][1]["limits"], false);
    // The order is part of the contract: a request's "limits" is an index into this list, and the
    // first-report test below sends 1 for the lower and 2 for the upper limit.
    EXPECT_EQ(forms["limits_choices"], json({"two-sided", "one-sided lower", "one-sided upper"}));
}

// Three rules are checked through their whole answers: KeyJson judges one typed character,
// LengthJson a whole field text, and InsertJson a paste into a field.
TEST(WebApiTest, TheFieldsRulesGiveTheDesktopsMessages)
{
    // InsertJson takes the text, the selection's start and end, and the pasted text. "100" with 1
    // to 3 replaced by "25" gives "125"; " 0\r\n" loses its blanks and line end, so "15" becomes
    // "150". Too much text is handled in two ways: LengthJson cuts seven characters to six and
    // still returns a text, while InsertJson refuses the paste and returns none.
    const struct {
        const char* what;
        std::string answer;
        json expected;
    } cases[] = {
        {"a digit", web::KeyJson(U'7'), {{"ok", true}}},
        {"a backspace", web::KeyJson(U'\b'), {{"ok", true}}},
        {"a letter", web::KeyJson(U'x'), {{"ok", false}, {"message", "INPUT ERROR\n\nEnter numeric data only."}}},
        {"a comma", web::KeyJson(U','), {{"ok", false}, {"message", "INPUT ERROR\n\nEnter numeric data only."}}},
        {"seven characters", web::LengthJson("1234567"),
         {{"text", "123456"}, {"message", "Maximum length of input is 6 characters."}}},
        {"six characters", web::LengthJson("-12.50"), {{"text", "-12.50"}, {"message", ""}}},
        {"a pasted cell", web::InsertJson("15", 2, 2, " 0\r\n"), {{"ok", true}, {"text", "150"}}},
        {"a paste over a selection", web::InsertJson("100", 1, 3, "25"), {{"ok", true}, {"text", "125"}}},
        {"a paste that would make seven", web::InsertJson("12345", 5, 5, "67"),
         {{"ok", false}, {"message", "Maximum length of input is 6 characters."}}},
        {"a pasted decimal comma", web::InsertJson("", 0, 0, "12,5"),
         {{"ok", false}, {"message", "INPUT ERROR\n\nUse a decimal point, not a comma (12.5, not 12,5)."}}},
        {"a pasted word", web::InsertJson("1", 1, 1, "2a"),
         {{"ok", false}, {"message", "INPUT ERROR\n\nEnter numeric data only."}}},
    };
    // Comparing parsed JSON makes the order of keys irrelevant, but an additional or missing key
    // still fails.
    for (const auto& c : cases) EXPECT_EQ(json::parse(c.answer), c.expected) << c.what;
}

// Follows the random draws through sessions. A session starts at the fixed seeds and its
// single-task runs carry on from where the last one stopped, so only the first run of a session
// can be compared with the reference report.
TEST(WebApiTest, TheFirstReportIsTheDesktopsAndTheNextFollowsTheRuleLine)
{
    web::Session session;
    const std::vector<std::string> texts{"100", "15", "20", "70"};
    const json first = json::parse(session.Run("single-task", Request(texts).dump()));
    // Stops the test on a refusal, since a refused answer has no "lines" and the const json below
    // may not be indexed by a missing key.
    ASSERT_EQ(first["ok"], true) << first;
    EXPECT_EQ(first["lines"].get<std::vector<std::string>>(), ReferenceReport(kReferenceTwoSidedLines));
    EXPECT_EQ(first["missing"], "");
    // The one JSON object of the run, as tarnwick-cli --json prints it.
    methods::CaseBuffers buffers;
    // "json" holds the object as a string, so this compares text for text, including the order of
    // keys and the digits.
    EXPECT_EQ(first["json"], methods::OutcomeJson(methods::RunMethod(methods::SingleTaskMethod(), texts, buffers)));

    // The viewer already holds a report: the rule line, then a report whose draws went on.
    const json second = json::parse(session.Run("single-task", Request(texts, true).dump()));
    ASSERT_EQ(second["ok"], true) << second;
    const auto lines = second["lines"].get<std::vector<std::string>>();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], kReportRule);
    // The lines from index 1, past the rule line, are compared with the first report's thirteen
    // opening lines: the seven of the head and the first six of the input block, up to the first
    // of its two blank lines. The figures that depend on the draws come after them.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 14),
              std::vector<std::string>(first["lines"].begin(), first["lines"].begin() + 13)); // head and inputs
    EXPECT_NE(lines, first["lines"].get<std::vector<std::string>>());
    // A new page starts at the fixed seeds again.
    web::Session next;
    // Only "lines" is compared: same seeds and same texts must give the same report, whatever the
    // other session has run.
    EXPECT_EQ(json::parse(next.Run("single-task", Request(texts).dump()))["lines"], first["lines"]);
    // The choice of limits picks the limit lines.
    const json lower = json::parse(web::Session().Run("single-task", json{{"texts", texts}, {"limits", 1}}.dump()));
    EXPECT_EQ(lower["lines"].get<std::vector<std::string>>(), ReferenceReport(kReferenceOneSidedLowerLines));
    const json upper = json::parse(web::Session().Run("single-task", json{{"texts", texts}, {"limits", 2}}.dump()));
    EXPECT_EQ(upper["lines"].get<std::vector<std::string>>(), ReferenceReport(kReferenceOneSidedUpperLines));
    // Notes go into the report's head.
    const json noted = json::parse(next.Run("single-task", json{{"texts", texts}, {"notes", {"patient A"}}}.dump()));
    // The head fills indexes 0 to 6, so the first notes line is at 7. The session has already run
    // once, which does not matter here because the notes do not depend on the draws.
    EXPECT_EQ(noted["lines"][7], " User's Notes: patient A");
}

// The precision the page chooses is the command line's --precision: the same run, figure for figure.
TEST(WebApiTest, AnExtendedCaseIsTheCommandLinesExtendedCase)
{
    const std::vector<std::string> texts{"100", "15", "20", "70"};
    // A new session, so that the page's run and the direct run below both begin at the fixed
    // seeds.
    const json answer = json::parse(web::Session().Run("single-task", json{{"texts", texts}, {"precision", "extended"}}.dump()));
    ASSERT_EQ(answer["ok"], true) << answer;
    methods::CaseBuffers buffers;
    methods::RunOptions options;
    options.Precision = estimation::Precision::Extended;
    const std::string extended = methods::OutcomeJson(methods::RunMethod(methods::SingleTaskMethod(), texts, buffers, options));
    EXPECT_EQ(answer["json"], extended);
    // The default precision has to give a different text; otherwise the equality above would also
    // hold if the precision were ignored.
    EXPECT_NE(extended, methods::OutcomeJson(methods::RunMethod(methods::SingleTaskMethod(), texts, buffers)));
    const json forms = json::parse(web::FormsJson());
    EXPECT_EQ(forms["precision_choices"], json({"fast", "extended"}));
    // Tells the page that this method offers the extended precision. A method that does not, such
    // as power-deficit, answers a request for it with a fatal message, as a later test checks.
    EXPECT_EQ(forms["methods"][0]["precise"], true);
}

// Sends one bad text per case and checks that the refusal points at it twice, by position and by
// key.
TEST(WebApiTest, ARefusedInputIsNamedByItsKeyWithItsMessage)
{
    // The field number is 1-based: the sample size "2" is the third text, so field is 3. A null
    // message means that only the position and the key are checked for that case.
    const struct {
        const char* method;
        std::vector<std::string> texts;
        int field;
        const char* key;
        const char* message;
    } cases[] = {
        {"single-task", {"100", "15", "2", "70"}, 3, "n",
         "INPUT ERROR\n(  Sample size of the control sample:  2  )\nThe value for sample size must be an integer greater than 2."},
        {"single-task", {"100", "15", "20", ""}, 4, "score", nullptr},
        {"two-task", {"1", "1", "1", "1", "1.5", "20", "1", "1"}, 5, "r", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        web::Session session;
        const json answer = json::parse(session.Run(c.method, Request(c.texts).dump()));
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer["field"], c.field);
        EXPECT_EQ(answer["key"], c.key);
        const std::string message = answer["message"];
        // Messages reach the page with line feeds alone; a carriage return in one fails here.
        EXPECT_EQ(message.find('\r'), std::string::npos);
        // The guard is needed because comparing a std::string with a null char pointer is
        // undefined.
        if (c.message) {
            EXPECT_EQ(message, c.message);
        }
        // A refusal carries no "lines" key at all, so the page cannot take an empty report for a
        // result.
        EXPECT_FALSE(answer.contains("lines"));
    }
}

// Separates requests that cannot be run at all from refused inputs: these answer with "fatal" in
// place of a field, a key and a message. Parsing the answer also shows that Run returned JSON and
// did not let an exception out.
TEST(WebApiTest, WhatThePageCannotRunIsSaidNotThrown)
{
    web::Session session;
    // The requests go from an unknown method through an array, cut-off JSON and numbers in place
    // of texts to precisions that are not offered. The precision cases also send too few texts or
    // no rows, so the precision has to be judged before the inputs are for these answers to come
    // out.
    const struct {
        const char* method;
        std::string request;
        const char* fatal;
    } cases[] = {
        {"no-such-method", Request({"1"}).dump(), "There is no method \"no-such-method\"."},
        {"battery", "[1, 2]", "The page sent a request the program cannot read."},
        {"single-task", "{\"texts\": [1, 2]", "The page sent a request the program cannot read."},
        {"single-task", "{\"texts\": [1, 2]}", "The page sent a request the program cannot read."},
        {"single-task", "{\"texts\": [\"1\"], \"precision\": \"double\"}", "The page asked for a precision this method does not offer."},
        {"power-deficit", "{\"texts\": [\"1\"], \"precision\": \"extended\"}", "The page asked for a precision this method does not offer."},
        {"battery", "{\"fields\": [\"3\"], \"precision\": \"double\"}", "The page asked for a precision this method does not offer."},
    };
    for (const auto& c : cases) {
        const json answer = json::parse(session.Run(c.method, c.request));
        // The whole object is compared, so a fatal answer may not carry further keys, such as a
        // field number.
        EXPECT_EQ(answer, json({{"ok", false}, {"fatal", c.fatal}})) << c.method << " " << c.request;
    }
}

// The battery of the page's grid tests: three tests and their correlations.
constexpr const char* kBatteryTests = "name,mean,sd,score\nMemory,50,10,38\nNaming,100,15,81\nFluency,20,5,17\n";
// The lower triangle with its diagonal. BatteryRequest below repeats these correlations and the
// tests above as grid cells, and the comparison with the command line holds only while the two
// copies agree.
constexpr const char* kBatteryMatrix = "1\n0.6,1\n0.45,0.5,1\n";

// Builds the grid request for the same battery, with each number as the text a user would type.
// Tests change single cells of the returned object to provoke one refusal at a time.
json BatteryRequest(const std::string& cutoff = "5")
{
    // The matrix holds only the cells below the diagonal. Its empty first row keeps the indexes
    // equal to those of the full matrix: matrix[2][1] is "0.5", Fluency with Naming. The nested
    // braces become arrays because nlohmann/json makes an object only of a list whose elements are
    // all pairs that start with a string.
    return {{"fields", {"3", cutoff}},
            {"rows", {{"Memory", "50", "10", "38"}, {"Naming", "100", "15", "81"}, {"Fluency", "20", "5", "17"}}},
            {"matrix", {json::array(), {"0.6"}, {"0.45", "0.5"}}}};
}

// Checks first the fixed description of the two grids, then the rows that GridRowsJson derives
// from the count fields.
TEST(WebApiTest, AGridMethodsFieldsAndRowsComeFromItsCounts)
{
    const json forms = json::parse(web::FormsJson());
    // These stay null if the loop finds no such method. Indexing a null json that is not const
    // gives null again, so the expectations then fail without ending the program.
    json battery, covariates;
    for (const json& method : forms["methods"]) {
        if (method["name"] == "battery") battery = method["grid"];
        if (method["name"] == methods::CovariateMethod().Name) covariates = method["grid"];
    }
    EXPECT_EQ(battery["fields"][0]["caption"], "Number of tests in the battery:");
    EXPECT_EQ(battery["fields"][1]["default"], "5");
    EXPECT_EQ(battery["columns"], json({"Test", "Mean", "SD", "Patient's score"}));
    EXPECT_EQ(battery["name_too_long"], "A name in the grid may have up to 40 characters.");
    EXPECT_EQ(covariates["choices"][0]["items"], json({"calibrated", "standard"}));
    EXPECT_EQ(covariates["fields"].size(), 3U);

    const std::string covariate = methods::CovariateMethod().Name;
    using Rows = std::vector<std::pair<std::string, std::string>>; // caption, role
    // For the covariate method the second field is the number of tasks and the third the number of
    // covariates, so "1" and "2" give three rows. A single task is captioned "Task" but keeps the
    // role "Task A"; with two tasks caption and role agree. A count that is out of range or not a
    // whole number, and a method without a grid, give no rows.
    const struct {
        std::string method;
        std::vector<std::string> fields;
        Rows rows;
    } cases[] = {
        {"battery", {"3", "5"}, {{"Test 1", "Test 1"}, {"Test 2", "Test 2"}, {"Test 3", "Test 3"}}},
        {"battery", {"1", "5"}, {}}, // too few tests: no shape, the rows stay
        {"battery", {"3.", "5"}, {}},
        {covariate, {"20", "1", "2"}, {{"Task", "Task A"}, {"Covariate 1", "Covariate 1"}, {"Covariate 2", "Covariate 2"}}},
        {covariate, {"20", "2", "0"}, {{"Task A", "Task A"}, {"Task B", "Task B"}}},
        {covariate, {"20", "3", "0"}, {}},
        {"single-task", {"3"}, {}},
    };
    for (const auto& c : cases) {
        Rows rows;
        const json answer = json::parse(web::GridRowsJson(c.method, json(c.fields).dump()));
        for (const json& row : answer["rows"])
            rows.emplace_back(row["caption"], row["role"]);
        EXPECT_EQ(rows, c.rows) << c.method << " " << json(c.fields);
    }
}

// Pastes into a grid of three rows and four columns (name, mean, SD, score). The answer lists the
// cells to set and does not return the whole grid, so a blank pasted cell is simply absent from
// it.
TEST(WebApiTest, ABlockPastedIntoTheGridFillsItFromTheCellOrChangesNothing)
{
    const json captions = {"Test 1", "Test 2", "Test 3"};
    // Row and column are 0-based, and the captions go in as JSON text because the function takes
    // strings.
    const auto paste = [&](int top, int left, const std::string& text) {
        return json::parse(web::GridPasteJson("battery", captions.dump(), top, left, text));
    };
    // Tabs, a decimal comma, a blank cell that leaves the grid's, and the copied row's line end.
    EXPECT_EQ(paste(1, 0, "Naming\t100\t\t81,5\r\nFluency\t20\t5\t17\r\n"),
              json::parse(R"({"ok": true, "cells": [{"row": 1, "column": 0, "text": "Naming"},
                  {"row": 1, "column": 1, "text": "100"}, {"row": 1, "column": 3, "text": "81.5"},
                  {"row": 2, "column": 0, "text": "Fluency"}, {"row": 2, "column": 1, "text": "20"},
                  {"row": 2, "column": 2, "text": "5"}, {"row": 2, "column": 3, "text": "17"}]})"));
    // A semicolon also separates cells. Pasting starts at column 1, so "12" becomes the mean and
    // "3" the SD.
    EXPECT_EQ(paste(0, 1, "12;3"), json::parse(R"({"ok": true, "cells": [{"row": 0, "column": 1, "text": "12"},
                  {"row": 0, "column": 2, "text": "3"}]})"));
    // A text of blanks alone is accepted with nothing to set, not refused.
    EXPECT_EQ(paste(0, 0, " \r\n"), json::parse(R"({"ok": true, "cells": []})"));
    // Each case breaks one rule. From row 2 only one row is left for two; from column 2 only two
    // columns are left for three; from column 1 the second value, "abc", lands in the SD; and a
    // name of 41 characters is one over the limit.
    const struct {
        int top, left;
        std::string text, message;
    } refused[] = {
        {2, 0, "a\t1\nb\t2", "The pasted text cannot go into the grid:\n\nit has more rows than the grid from the selected cell."},
        {0, 2, "1\t2\t3", "The pasted text cannot go into the grid:\n\nit has more columns than the grid from the selected cell."},
        {0, 1, "12\tabc", "The pasted text cannot go into the grid:\n\n\"abc\" in SD of Test 1 is not a number."},
        {0, 0, std::string(41, 'x') + "\t1",
         "The pasted text cannot go into the grid:\n\nthe name \"" + std::string(41, 'x') + "\" is longer than 40 characters."},
    };
    // The expected answer has no "cells", so a block with one bad cell sets none of its good ones
    // either.
    for (const auto& c : refused)
        EXPECT_EQ(paste(c.top, c.left, c.text), json({{"ok", false}, {"message", c.message}})) << c.text;
    // "1,234" may be a thousand and more or a decimal: asked, never read either way.
    const json ambiguous = paste(0, 1, "1,234");
    EXPECT_EQ(ambiguous["ok"], false);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the rest of its wording open.
    EXPECT_EQ(ambiguous["message"].get<std::string>().rfind("The pasted text cannot go into the grid:\n\nMean of Test 1: ", 0), 0U)
        << ambiguous;
}

TEST(WebApiTest, AMatrixPastedWholeOrAsABlockFillsTheCellsBelowTheDiagonal)
{
    // The second row's name is blank: its caption names it.
    const json captions = {"Test 1", "Test 2", "Test 3"}, names = {"Memory", " ", "Fluency"};
    // The names resolved here are the ones that matrix messages use, as in "(Test 2, Test 2)"
    // further down.
    EXPECT_EQ(json::parse(web::GridNamesJson(captions.dump(), names.dump())), json({"Memory", "Test 2", "Fluency"}));
    const auto paste = [&](int top, int left, const std::string& text) {
        return json::parse(web::MatrixPasteJson(captions.dump(), names.dump(), top, left, text));
    };
    // The expected result of both whole pastes: the three cells below the diagonal, row by row.
    const json all = json::parse(R"({"ok": true, "cells": [{"row": 1, "column": 0, "text": "0.6"},
        {"row": 2, "column": 0, "text": "0.45"}, {"row": 2, "column": 1, "text": "0.5"}]})");
    // Whole, from any cell: full with names, and the lower triangle with blanks and decimal commas.
    EXPECT_EQ(paste(2, 2, "\tMemory\tTest 2\tFluency\nMemory\t1\t0.6\t0.45\nTest 2\t0.6\t1\t0.5\nFluency\t0.45\t0.5\t1\n"), all);
    // Blanks separate the cells here, so the commas can only be decimal ones.
    EXPECT_EQ(paste(0, 0, "1\n0,6 1\n0,45 0,5 1"), all);
    // A block from the cell: the upper cells mirror into the lower ones.
    EXPECT_EQ(paste(0, 1, "0.6\t0.45"), json::parse(R"({"ok": true, "cells": [{"row": 1, "column": 0, "text": "0.6"},
        {"row": 2, "column": 0, "text": "0.45"}]})"));
    // The calls count from 0 and the messages from 1: row 2, column 0 is reported as row 3, column
    // 1. In the second case the block starts at row 1, column 0, so its second value, 0.9, falls
    // on row 1, column 1, which is the diagonal.
    const struct {
        int top, left;
        std::string text, message;
    } refused[] = {
        {2, 0, "0.45\t0.5\t1\t0.2", "The pasted block of 1 rows and 4 columns does not fit into the 3 x 3 matrix from row 3, column 1 (Fluency, Memory)."},
        {1, 0, "0.6\t0.9", "The pasted block puts 0.9 on the diagonal (row 2, column 2 (Test 2, Test 2)), which is fixed at 1."},
    };
    for (const auto& c : refused)
        EXPECT_EQ(paste(c.top, c.left, c.text), json({{"ok", false}, {"message", c.message}})) << c.text;
    EXPECT_EQ(paste(1, 0, "0.6\tx")["ok"], false);
}

// Runs one battery twice, once from CSV text through the readers and the runner and once from the
// grid through a session, and expects the same report lines.
TEST(WebApiTest, AGridBatteryIsTheCommandLinesBatteryForTheSameData)
{
    // The command line's path: its tests reader, its matrix reader, the runner and the report.
    analysis::BatteryInputs in;
    const methods::BatteryTestsRead tests = methods::ReadBatteryTestsText(kBatteryTests);
    ASSERT_TRUE(tests.Ok) << tests.Message;
    in.Tests = tests.Tests;
    // The size must be given as 3 to match the tests read above. No names are expected because
    // this matrix text carries none.
    const matrix::MatrixReadResult read = matrix::ReadMatrixText(kBatteryMatrix, {.ExpectedSize = 3, .ExpectedNames = {}});
    ASSERT_TRUE(read.Ok) << read.Message;
    in.R = read.Matrix;
    methods::CaseBuffers buffers;
    methods::RunOptions options;
    // Hands over the address of the data, so the inputs must outlive the run; they live to the end
    // of the test.
    options.Data = &in;
    const methods::RunOutcome outcome = methods::RunMethod(methods::BatteryBaseRateMethod(), {"T.csv", "R.csv", ""}, buffers, options);
    // Tests the result itself before its Fatal text, since the lines below dereference it.
    ASSERT_TRUE(outcome.Result && outcome.Result->Fatal.empty());
    const methods::ReportOutput expected = methods::BatteryBaseRateMethod().Report(outcome.Texts, *outcome.Result, {});

    web::Session session;
    const json answer = json::parse(session.Run("battery", BatteryRequest().dump()));
    ASSERT_EQ(answer["ok"], true) << answer;
    EXPECT_EQ(answer["lines"], json(expected.Lines));
    // Each case starts at the fixed seeds, as the command line's does: the same figures again.
    EXPECT_EQ(json::parse(session.Run("battery", BatteryRequest().dump()))["lines"], json(expected.Lines));
}

// Breaks one value at a time in an otherwise valid request and checks where the refusal points. An
// answer can point at a count field, a grid cell or a matrix cell, and the places not meant hold
// fixed values.
TEST(WebApiTest, AGridRefusalPointsAtItsFieldGridCellOrMatrixCell)
{
    web::Session session;
    // Reduces an answer to six values: field, grid row, grid column, whether it lies in the
    // matrix, matrix row and matrix column. Fields count from 1, with 0 for none; rows and columns
    // count from 0, with -1 for none.
    const auto refusal = [&](json request) {
        json answer = json::parse(session.Run("battery", request.dump()));
        return json{answer["field"], answer["row"], answer["column"], answer["in_matrix"], answer["matrix_row"], answer["matrix_column"]};
    };
    json count = BatteryRequest();
    count["fields"][0] = "31";
    EXPECT_EQ(refusal(count), json({1, -1, -1, false, -1, -1}));
    json sd = BatteryRequest();
    // The SD of Naming: row 1, column 2 of the grid. The field is 0 because no count field is at
    // fault.
    sd["rows"][1][2] = "0";
    EXPECT_EQ(refusal(sd), json({0, 1, 2, false, -1, -1}));
    json blank = BatteryRequest();
    // A blank correlation is refused, not read as zero. The position is row 2, column 1 counted
    // from 0, while the message below says row 3, column 2.
    blank["matrix"][2][1] = "";
    EXPECT_EQ(refusal(blank), json({0, -1, -1, true, 2, 1}));
    json answer = json::parse(session.Run("battery", blank.dump()));
    EXPECT_EQ(answer["message"], "The correlation in row 3, column 2 (Fluency, Naming) has not been entered.");
    json cutoff = BatteryRequest("50");
    EXPECT_EQ(refusal(cutoff), json({2, -1, -1, false, -1, -1}));

    // The covariate method: its cells name the input the method's check refused.
    const std::string covariate = methods::CovariateMethod().Name;
    const json rows = {{"Memory", "50", "10", "38"}, {"Age", "60", "8", "71"}};
    json request = {{"fields", {"20", "1", "1"}}, {"rows", rows}, {"matrix", {json::array(), {"1.5"}}}, {"choices", {"calibrated"}}};
    answer = json::parse(session.Run(covariate, request.dump()));
    EXPECT_EQ(answer["in_matrix"], true) << answer;
    EXPECT_EQ(answer["matrix_row"], 1);
    // The correlation has to be made valid first, so that the refusal that follows can come only
    // from the negative SD.
    request["matrix"][1][0] = "0.3";
    request["rows"][1][2] = "-1";
    answer = json::parse(session.Run(covariate, request.dump()));
    EXPECT_EQ(json({answer["row"], answer["column"]}), json({1, 2})) << answer;
    // The message joins the row's caption with the name typed in the grid, "Covariate 1 (Age)", so
    // the names must reach the check as well as the report.
    EXPECT_EQ(answer["message"], "INPUT ERROR\n(  SD of Covariate 1 (Age):  -1  )\nStandard deviations must have a positive value.");
}

// Makes the texts that the runner takes with CovariateTexts and compares that run with the same
// case sent as a grid, both as report lines and as the JSON object.
TEST(WebApiTest, AGridCovariateCaseIsTheCommandLinesCase)
{
    const methods::MethodDescription& method = methods::CovariateMethod();
    // One task has no prior: the list's choice is not among the case's inputs.
    const std::vector<std::string> texts = methods::CovariateTexts("20", 1, {{"50", "10", "38"}, {"60", "8", "71"}}, {"0.3"}, "");
    methods::CaseBuffers buffers;
    const methods::RunOutcome outcome = methods::RunMethod(method, texts, buffers);
    ASSERT_TRUE(outcome.Result && outcome.Result->Fatal.empty());
    // The report names its rows from these choices and not from the case's texts. The page takes
    // them from the first cell of each grid row, so they must match for the lines to agree.
    methods::ReportChoices choices;
    choices.Names = {"Memory", "Age"};
    const methods::ReportOutput expected = method.Report(outcome.Texts, *outcome.Result, choices);

    web::Session session;
    const json request = {{"fields", {"20", "1", "1"}},
                          {"rows", {{"Memory", "50", "10", "38"}, {"Age", "60", "8", "71"}}},
                          {"matrix", {json::array(), {"0.3"}}},
                          {"choices", {"calibrated"}}};
    const json answer = json::parse(session.Run(method.Name, request.dump()));
    ASSERT_EQ(answer["ok"], true) << answer;
    EXPECT_EQ(answer["lines"], json(expected.Lines));
    EXPECT_EQ(answer["json"], methods::OutcomeJson(outcome));
}

// Counts the occurrences of a piece of text. The search moves on by one character after each
// match, so overlapping matches count too: "aa" occurs twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Checks the drawings by their SVG text: titles, labels and the number of shapes of each kind. A
// method without a chart must answer with an empty string.
TEST(WebApiTest, TheBatteryAndThePowerCaseComeWithTheirChartsAsSvg)
{
    web::Session session;
    json request = BatteryRequest();
    // (8 - 20) / 5 = -2.4 lies below the cut-off of -1.64. Memory at -1.2 and Naming at about
    // -1.27 stay above it, so exactly one test is low.
    request["rows"][2][3] = "8"; // Fluency z = -2.4: abnormally low
    const std::string svg = json::parse(session.Run("battery", request.dump()))["svg"];
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" ", 0), 0U);
    EXPECT_NE(svg.find("<title>Profile of the patient&apos;s z scores</title>"), std::string::npos) << svg.substr(0, 300);
    EXPECT_NE(svg.find("<desc>Cut-off: 5th percentile (z = -1.64)</desc>"), std::string::npos);
    EXPECT_NE(svg.find(">Memory</text>"), std::string::npos);
    // A low test's name is bold; each low test and the legend a triangle, the others and the legend a circle.
    EXPECT_NE(svg.find("font-weight=\"bold\" text-anchor=\"end\" dominant-baseline=\"central\">Fluency</text>"), std::string::npos);
    // One triangle for Fluency and one for the legend; the three ellipses below are Memory, Naming
    // and the legend.
    EXPECT_EQ(Count(svg, "<polygon"), 2U);
    EXPECT_EQ(Count(svg, "<ellipse"), 3U);
    EXPECT_EQ(Count(svg, "stroke-dasharray=\"5.6 2.8\""), 1U); // the cut-off's dashed line
    // The leading quote limits the search to attribute values that begin with a number that is not
    // finite, so ordinary words in the labels cannot match.
    for (const char* bad : {"\"nan", "\"-nan", "\"inf", "\"-inf"}) EXPECT_EQ(svg.find(bad), std::string::npos) << bad;

    // This method takes the score before the sample size, unlike single-task: 70 is the score and
    // 20 is n, as the curve's label below confirms.
    const json power = json::parse(session.Run("power-deficit", Request({"100", "15", "70", "20"}).dump()));
    ASSERT_EQ(power["ok"], true) << power;
    const std::string curve = power["svg"];
    EXPECT_NE(curve.find("<title>Power of the classical single-case t-test"), std::string::npos) << curve.substr(0, 300);
    EXPECT_EQ(Count(curve, "<polyline"), 1U);
    EXPECT_NE(curve.find(">n = 20</text>"), std::string::npos);
    // The "svg" key is present even without a chart, and it holds an empty string.
    EXPECT_EQ(json::parse(session.Run("single-task", Request({"100", "15", "20", "70"}).dump()))["svg"], "");
}

// Character widths are in thousandths of the font size: the six of "Memory" add up to 4067, which
// at 9 points gives 36.603.
TEST(WebApiTest, TheChartFontsTableMeasuresAsTheFontDraws)
{
    // DejaVu Sans: "Memory" at 9 points, regular and bold, and a two-byte letter counted once.
    EXPECT_DOUBLE_EQ(chart::TableTextWidth("Memory", 9, false), (863 + 615 + 974 + 612 + 411 + 592) * 9 / 1000.0);
    EXPECT_GT(chart::TableTextWidth("Memory", 9, true), chart::TableTextWidth("Memory", 9, false));
    // The two bytes are one letter, so they must measure as wide as one W and not as two
    // characters.
    EXPECT_DOUBLE_EQ(chart::TableTextWidth("\xC3\xA9", 10, false), chart::TableTextWidth("W", 10, false));
}

// The question counts the rows with at least one cell that is not blank, and the correlations that
// are not blank. A cell holding only spaces counts as blank, and with nothing to count the
// question is empty. Correlations come as one flat list, so "0.3", "", "0.5" makes two.
TEST(WebApiTest, ClearDataAsksWhatItWouldEraseOfTheGrid)
{
    const struct {
        json rows, correlations;
        std::string question;
    } cases[] = {
        {json::array(), json::array(), ""},
        {{{" ", "", "", ""}, {"", "", "", ""}}, {"", " "}, ""},
        {{{"Memory", "", "", ""}, {"", "", "", ""}}, json::array(),
         "Clear Data erases 1 row of the grid with the fields and the notes, and the control data kept for the next start. "
         "Clear all the data?"},
        {{{"", "50", "", ""}, {"", "", "", "3"}}, {"0.3", "", "0.5"},
         "Clear Data erases 2 rows of the grid and 2 correlations with the fields and the notes, and the control data kept "
         "for the next start. Clear all the data?"},
        {json::array(), {"0.3"},
         "Clear Data erases 1 correlation with the fields and the notes, and the control data kept for the next start. "
         "Clear all the data?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::parse(web::ClearQuestionJson(c.rows.dump(), c.correlations.dump()))["question"], c.question)
            << c.rows << c.correlations;
}

// The same comparison as for the covariate method, with the power's own inputs added. The two
// sides order these differently, which is what a change here can easily break.
TEST(WebApiTest, APowerCovariateCaseFromTheGridIsTheCommandLinesCase)
{
    const methods::MethodDescription& method = methods::CovariatePowerMethod();
    std::vector<std::string> texts = methods::CovariateTexts("20", 1, {{"50", "10", "38"}, {"60", "8", "71"}}, {"0.3"}, "");
    // The runner takes the alternative as a text between alpha and the simulations, whereas the
    // page's request below sends it as the second of its choices.
    texts.insert(texts.end(), {"", "0.1", "two-sided", "2000"}); // target power, alpha, alternative, simulations
    methods::CaseBuffers buffers;
    const methods::RunOutcome outcome = methods::RunMethod(method, texts, buffers);
    ASSERT_TRUE(outcome.Result && outcome.Result->Fatal.empty()) << outcome.Verdict.Message;
    methods::ReportChoices choices;
    choices.Names = {"Memory", "Age"};
    const methods::ReportOutput expected = method.Report(outcome.Texts, *outcome.Result, choices);

    web::Session session;
    // After the three counts the fields are target power, alpha and simulations. The object is not
    // const because one field is changed further down.
    json request = {{"fields", {"20", "1", "1", "", "0.1", "2000"}},
                    {"rows", {{"Memory", "50", "10", "38"}, {"Age", "60", "8", "71"}}},
                    {"matrix", {json::array(), {"0.3"}}},
                    {"choices", {"calibrated", "two-sided"}}};
    const json answer = json::parse(session.Run(method.Name, request.dump()));
    ASSERT_EQ(answer["ok"], true) << answer;
    EXPECT_EQ(answer["lines"], json(expected.Lines));
    // The report lines do not show whether a chart came with them, so the curve is checked
    // separately.
    EXPECT_NE(answer["svg"].get<std::string>().find("<polyline"), std::string::npos);
    // The power's own fields: a refused one is the field after the counts.
    request["fields"][5] = "1.5";
    const json refused = json::parse(session.Run(method.Name, request.dump()));
    // Index 5 of the fields is reported as field 6, since fields count from 1. The row of -1 and
    // the false flag show that neither grid nor matrix is blamed.
    EXPECT_EQ(json({refused["field"], refused["row"], refused["in_matrix"]}), json({6, -1, false})) << refused;
}

// Selection positions are byte offsets into UTF-8 text, and one that falls inside a character
// moves back to its start. The literals are split before "1" because a hex escape takes in each
// hex digit that follows it.
TEST(WebApiTest, AnInsertionNeverSplitsACharacter)
{
    // Byte 1 is inside the "é" (two bytes): the insertion goes before the whole character.
    EXPECT_EQ(json::parse(web::InsertJson("\xC3\xA9" "1", 1, 1, "2")), json({{"ok", true}, {"text", "2\xC3\xA9" "1"}}));
    // The selection runs from inside the letter to its end. Its start moves back to 0, so both
    // bytes are replaced and "21" remains.
    EXPECT_EQ(json::parse(web::InsertJson("\xC3\xA9" "1", 1, 2, "2")), json({{"ok", true}, {"text", "2" "1"}}));
}

} // namespace
