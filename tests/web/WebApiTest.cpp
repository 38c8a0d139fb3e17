// What the page's module answers: the forms from the method descriptions, the fields' rules
// with the desktop's messages, and cases through the runner, as the page reads them (JSON).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "methods/Runner.h"
#include "results/ReportText.h"
#include "tests/support/ReferenceCases.h"
#include "web/WebApi.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::test_support;
using nlohmann::json;

json Request(const std::vector<std::string>& texts, bool areaHasLines = false)
{
    return json{{"texts", texts}, {"area_has_lines", areaHasLines}};
}

TEST(WebApiTest, TheFormsAreTheRegistrysMethodsAndInputs)
{
    const json forms = json::parse(web::FormsJson());
    const auto all = methods::AllMethods();
    ASSERT_EQ(forms["methods"].size(), all.size());
    for (std::size_t m = 0; m < all.size(); ++m) {
        const json& method = forms["methods"][m];
        SCOPED_TRACE(all[m]->Name);
        EXPECT_EQ(method["name"], all[m]->Name);
        ASSERT_EQ(method["inputs"].size(), all[m]->Inputs.size());
        bool reads = false;
        for (std::size_t i = 0; i < all[m]->Inputs.size(); ++i) {
            const InputDescription& input = all[m]->Inputs[i];
            EXPECT_EQ(method["inputs"][i]["key"], input.Key);
            EXPECT_EQ(method["inputs"][i]["caption"], input.Caption);
            EXPECT_EQ(method["inputs"][i]["saved"], input.Saved);
            EXPECT_EQ(method["inputs"][i]["required"], input.Required);
            reads = reads || input.Rule == InputRule::Read;
        }
        // A method whose inputs are files has no form in the page.
        EXPECT_EQ(method["form"], !reads);
    }
    const json& single = forms["methods"][0]["inputs"];
    EXPECT_EQ(single[0]["caption"], "Mean of the control or normative sample:");
    EXPECT_EQ(single[3]["saved"], false); // the patient's score is not control data
    const json& twoTask = forms["methods"][1]["inputs"];
    EXPECT_EQ(twoTask[8]["key"], "impaired_when_a");
    EXPECT_EQ(twoTask[8]["choices"], json({"low", "high"}));
    EXPECT_EQ(twoTask[0]["choices"], json::array());
    EXPECT_EQ(forms["max_length"], 6);
    EXPECT_EQ(forms["notes_caption"], "User's Notes:");
    EXPECT_EQ(forms["methods"][0]["limits"], true);
    EXPECT_EQ(forms["methods"][1]["limits"], false);
    EXPECT_EQ(forms["limits_choices"], json({"two-sided", "one-sided lower", "one-sided upper"}));
}

TEST(WebApiTest, TheFieldsRulesGiveTheDesktopsMessages)
{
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
    for (const auto& c : cases) EXPECT_EQ(json::parse(c.answer), c.expected) << c.what;
}

TEST(WebApiTest, TheFirstReportIsTheDesktopsAndTheNextFollowsTheRuleLine)
{
    web::Session session;
    const std::vector<std::string> texts{"100", "15", "20", "70"};
    const json first = json::parse(session.Run("single-task", Request(texts).dump()));
    ASSERT_EQ(first["ok"], true) << first;
    EXPECT_EQ(first["lines"].get<std::vector<std::string>>(), ReferenceReport(kReferenceTwoSidedLines));
    EXPECT_EQ(first["missing"], "");
    // The one JSON object of the run, as tarnwick-cli --json prints it.
    methods::CaseBuffers buffers;
    EXPECT_EQ(first["json"], methods::OutcomeJson(methods::RunMethod(methods::SingleTaskMethod(), texts, buffers)));

    // The viewer already holds a report: the rule line, then a report whose draws went on.
    const json second = json::parse(session.Run("single-task", Request(texts, true).dump()));
    ASSERT_EQ(second["ok"], true) << second;
    const auto lines = second["lines"].get<std::vector<std::string>>();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], kReportRule);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 14),
              std::vector<std::string>(first["lines"].begin(), first["lines"].begin() + 13)); // head and inputs
    EXPECT_NE(lines, first["lines"].get<std::vector<std::string>>());
    // A new page starts at the fixed seeds again.
    web::Session next;
    EXPECT_EQ(json::parse(next.Run("single-task", Request(texts).dump()))["lines"], first["lines"]);
    // The choice of limits picks the limit lines.
    const json lower = json::parse(web::Session().Run("single-task", json{{"texts", texts}, {"limits", 1}}.dump()));
    EXPECT_EQ(lower["lines"].get<std::vector<std::string>>(), ReferenceReport(kReferenceOneSidedLowerLines));
    const json upper = json::parse(web::Session().Run("single-task", json{{"texts", texts}, {"limits", 2}}.dump()));
    EXPECT_EQ(upper["lines"].get<std::vector<std::string>>(), ReferenceReport(kReferenceOneSidedUpperLines));
    // Notes go into the report's head.
    const json noted = json::parse(next.Run("single-task", json{{"texts", texts}, {"notes", {"patient A"}}}.dump()));
    EXPECT_EQ(noted["lines"][7], " User's Notes: patient A");
}

TEST(WebApiTest, ARefusedInputIsNamedByItsKeyWithItsMessage)
{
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
        {"covariate", methods::CovariateTexts("28", 1, {{"1", "2", "3"}, {"65", "0", "60"}}, {"0.1"}, ""), 9, "cov1_sd",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        web::Session session;
        const json answer = json::parse(session.Run(c.method, Request(c.texts).dump()));
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer["field"], c.field);
        EXPECT_EQ(answer["key"], c.key);
        const std::string message = answer["message"];
        EXPECT_EQ(message.find('\r'), std::string::npos);
        if (c.message) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_FALSE(answer.contains("lines"));
    }
}

TEST(WebApiTest, WhatThePageCannotRunIsSaidNotThrown)
{
    web::Session session;
    const struct {
        const char* method;
        std::string request;
        const char* fatal;
    } cases[] = {
        {"no-such-method", Request({"1"}).dump(), "There is no method \"no-such-method\"."},
        {"battery", Request({"a.csv", "b.csv"}).dump(), "The battery method reads its inputs from files, which this page cannot do yet."},
        {"single-task", "{\"texts\": [1, 2]", "The page sent a request the program cannot read."},
        {"single-task", "{\"texts\": [1, 2]}", "The page sent a request the program cannot read."},
    };
    for (const auto& c : cases) {
        const json answer = json::parse(session.Run(c.method, c.request));
        EXPECT_EQ(answer, json({{"ok", false}, {"fatal", c.fatal}})) << c.method << " " << c.request;
    }
}

} // namespace
