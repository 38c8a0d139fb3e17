// The runner's verdict names the input it refused, by key and by its place in the method's
// list (a form puts the focus there), also where optional inputs left blank were skipped; a
// form's labels and layout name and require the inputs it shows; a method's problem of its
// inputs together names the input it lies in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "methods/Runner.h"

namespace {

using namespace tarnwick;

TEST(RunnerTest, TheVerdictNamesTheRefusedInput)
{
    const methods::MethodDescription& covariate = methods::CovariateMethod();
    // A covariate's SD of 0, after task B's blank inputs were left out.
    const std::vector<std::string> covariateTexts =
        methods::CovariateTexts("28", 1, {{"1", "2", "3"}, {"65", "0", "60"}}, {"0.1"}, "");
    const struct {
        const methods::MethodDescription* method;
        std::vector<std::string> texts;
        const char* key;
        const char* quoted; // the message quotes the text as typed
    } cases[] = {
        {&methods::SingleTaskMethod(), {"100", "0", "20", "70"}, "sd", "(  Standard deviation for the control sample:  0  )"},
        {&methods::SingleTaskMethod(), {"100", "15", "20", " 7 0 "}, "score", "(  Individual's test score:  7 0  )"},
        {&methods::TwoTaskMethod(), {"1", "1", "1", "1", "1.5", "20", "1", "1"}, "r", "1.5"},
        {&methods::TwoTaskMethod(), {"1", "1", "1", "1", "0.5", "20", "1", "1", "sideways"}, "impaired_when_a", "sideways"},
        {&covariate, covariateTexts, "cov1_sd", "(  Standard deviation of the control sample on covariate 1:  0  )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        methods::CaseBuffers buffers;
        const methods::RunOutcome outcome = methods::RunMethod(*c.method, c.texts, buffers);
        ASSERT_FALSE(outcome.Verdict.Ok);
        EXPECT_FALSE(outcome.Result);
        EXPECT_EQ(std::string(outcome.Verdict.Key), c.key);
        ASSERT_GE(outcome.Verdict.Field, 1);
        EXPECT_EQ(std::string(c.method->Inputs[static_cast<std::size_t>(outcome.Verdict.Field) - 1].Key), c.key);
        EXPECT_NE(outcome.Verdict.Message.find(c.quoted), std::string::npos) << outcome.Verdict.Message;
        EXPECT_EQ(outcome.Verdict.Message.rfind("INPUT ERROR\r", 0), 0u);
    }
}

TEST(RunnerTest, EachRunStartsFromTheCallersStream)
{
    // The fixed seeds by default; a stream handed in is continued and left where the draws end.
    methods::CaseBuffers buffers;
    const std::vector<std::string> texts{"100", "15", "20", "70"};
    const auto p = [](const methods::RunOutcome& o) { return std::get<long double>(FindField(o.Result->Fields, "one_tailed_p")->Value); };
    const long double fixed = p(methods::RunMethod(methods::SingleTaskMethod(), texts, buffers));
    distrib::UniformStream stream;
    methods::RunOptions options;
    options.Stream = &stream;
    EXPECT_EQ(p(methods::RunMethod(methods::SingleTaskMethod(), texts, buffers, options)), fixed);
    const long double second = p(methods::RunMethod(methods::SingleTaskMethod(), texts, buffers, options));
    EXPECT_NE(second, fixed); // the stream went on
    EXPECT_EQ(p(methods::RunMethod(methods::SingleTaskMethod(), texts, buffers)), fixed);
}

} // namespace

TEST(RunnerTest, AFormsLabelsNameAndRequireTheInputsItShows)
{
    // Task B's row in use but its mean left blank: the method alone leaves task B out; a form
    // that shows the row refuses it, under its own label.
    const methods::MethodDescription& covariate = methods::CovariateMethod();
    const std::vector<std::string> texts =
        methods::CovariateTexts("28", 2, {{"1", "2", "3"}, {"", "", ""}}, {"0.1"}, "");
    EXPECT_TRUE(methods::CheckMethod(covariate, texts).Verdict.Ok);
    const methods::CovariatePlacement placement = methods::PlaceCovariateInputs(2, 0);
    std::vector<methods::InputShown> shown(covariate.Inputs.size());
    shown[placement.Variables[1][0]] = {"Mean of Task B:", true};
    const methods::RunOutcome outcome = methods::CheckMethod(covariate, texts, shown);
    ASSERT_FALSE(outcome.Verdict.Ok);
    EXPECT_EQ(std::string(outcome.Verdict.Key), "mean_b");
    EXPECT_EQ(outcome.Verdict.Message,
              "INPUT ERROR\r\r(  Mean of Task B:  )\r\rData have not been entered in this field.");
}

TEST(RunnerTest, TheInputsProblemNamesTheInputItLiesIn)
{
    const methods::MethodDescription& covariate = methods::CovariateMethod();
    const struct {
        std::vector<std::string> texts;
        const char* key;
        const char* message; // a piece of it
    } covariateCases[] = {
        {methods::CovariateTexts("4", 2, {{"1", "2", "3"}, {"1", "2", "3"}, {"65", "5", "60"}}, {"0.5", "0.1", "0.1"}, ""),
         "n", "must have at least 5 members"},
        {methods::CovariateTexts("28", 1, {{"1", "2", "3"}, {"65", "5", "60"}}, {"1.5"}, ""), "r_a_cov1",
         "between -1 and 1"},
        // Each correlation possible, the three together not: the failing block's last row is covariate 1's.
        {methods::CovariateTexts("28", 2, {{"1", "2", "3"}, {"1", "2", "3"}, {"65", "5", "60"}}, {"0.9", "0.9", "-0.9"}, ""),
         "r_a_cov1", "not positive definite"},
        {methods::CovariateTexts("28", 2, {{"1", "2", "3"}, {"1", "2", "3"}, {"65", "5", "60"}}, {"0.5", "0.1", "0.1"}, ""),
         "", ""},
    };
    for (const auto& c : covariateCases) {
        SCOPED_TRACE(c.key);
        const methods::RunOutcome outcome = methods::CheckMethod(covariate, c.texts);
        ASSERT_TRUE(outcome.Verdict.Ok) << outcome.Verdict.Message;
        const methods::CaseProblem problem = covariate.InputsProblem(outcome.Verdict.Inputs, nullptr);
        EXPECT_EQ(problem.Key, c.key);
        if (*c.message == '\0') EXPECT_EQ(problem.Message, "");
        else EXPECT_NE(problem.Message.find(c.message), std::string::npos) << problem.Message;
    }

    const methods::MethodDescription& battery = methods::BatteryBaseRateMethod();
    const auto inputs = [](double sd, double cutoff, double r) {
        analysis::BatteryInputs in;
        in.Tests = {{"Memory", 100, 15, 80}, {"Speed", 100, sd, 85}, {"Naming", 50, 10, 45}};
        in.R = matrix::CorrelationMatrix(3);
        in.R.SetPair(1, 0, 0.5);
        in.R.SetPair(2, 0, 0.3);
        in.R.SetPair(2, 1, r);
        in.CutoffPercent = cutoff;
        return in;
    };
    const struct {
        analysis::BatteryInputs in;
        const char* key;
    } batteryCases[] = {
        {inputs(0, 5, 0.2), "tests"},
        {inputs(15, 60, 0.2), "cutoff"},
        {inputs(15, 5, -0.9), "correlations"},
        {inputs(15, 5, 0.2), ""},
    };
    for (const auto& c : batteryCases) {
        SCOPED_TRACE(c.key);
        const methods::CaseProblem problem = battery.InputsProblem({}, &c.in);
        EXPECT_EQ(problem.Key, c.key);
        EXPECT_EQ(problem.Message, analysis::BatteryProblem(c.in));
    }
}
