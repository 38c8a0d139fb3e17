// The runner's verdict names the input it refused, by key and by its place in the method's
// list (a form puts the focus there), also where optional inputs left blank were skipped.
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
