// `tarnwick-cli methods`, generated from the descriptions, against what each method gives: every
// method listed with its inputs and outputs, every --json in the one shape with exactly the
// listed outputs, and each batch's result columns the same keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/SingleCase.h"
#include "methods/Method.h"
#include "tests/support/CliSupport.h"
#include "tests/support/JsonSupport.h"
#include "tests/support/ReferenceCases.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::test_support;

std::vector<std::string> Keys(const nlohmann::ordered_json& list)
{
    std::vector<std::string> keys;
    for (const auto& item : list) keys.push_back(item.at("key"));
    return keys;
}

std::vector<std::string> OutputKeys(const nlohmann::ordered_json& result)
{
    std::vector<std::string> keys;
    for (const auto& item : result.at("outputs").items()) keys.push_back(item.key());
    return keys;
}

nlohmann::ordered_json Json(std::vector<std::string> arguments)
{
    arguments.push_back("--json");
    const Result r = Cli(arguments);
    EXPECT_EQ(r.exitCode, cli::kExitOk) << r.err;
    return nlohmann::ordered_json::parse(r.out);
}

TEST(MethodsCommandTest, ListsEveryMethodWithWhatItsJsonAndBatchGive)
{
    const Result listed = Cli({"methods", "--json"});
    ASSERT_EQ(listed.exitCode, cli::kExitOk) << listed.err;
    const nlohmann::ordered_json methods = nlohmann::ordered_json::parse(listed.out);
    ASSERT_EQ(methods.size(), 7u);
    std::map<std::string, nlohmann::ordered_json> byName;
    for (const auto& method : methods) byName[method.at("name")] = method;
    EXPECT_EQ(byName.size(), 7u);
    for (const methods::MethodDescription* method : methods::AllMethods()) {
        const nlohmann::ordered_json& m = byName.at(method->Name);
        EXPECT_EQ(m.at("command"), method->Command);
        std::vector<std::string> inputs;
        for (const InputDescription& input : method->Inputs) inputs.emplace_back(input.Key);
        ASSERT_EQ(Keys(m.at("inputs")), inputs) << method->Name;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(m.at("inputs")[i].at("caption"), method->Inputs[i].Caption) << inputs[i];
        // Each output listed with its kind and caption as the method gives them; a batch's
        // result columns are the same keys, "error" last.
        std::vector<std::string> outputs;
        const nlohmann::ordered_json& listedOutputs = m.at("outputs");
        for (const analysis::Field& output : method->Outputs()) outputs.push_back(output.Key);
        ASSERT_EQ(Keys(listedOutputs), outputs) << method->Name;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const analysis::Field output = method->Outputs()[i];
            EXPECT_EQ(listedOutputs[i].at("kind"), methods::KindName(output.Kind)) << output.Key;
            EXPECT_EQ(listedOutputs[i].at("caption"), output.Caption) << output.Key;
        }
        if (method == &methods::BatteryBaseRateMethod()) continue; // no batch: its outputs are as many as its tests
        outputs.emplace_back("error");
        EXPECT_EQ(method->ResultColumns(), outputs) << method->Name;
    }

    // Each method's --json gives the listed outputs, in the listed order, under the one shape;
    // a batch of the same case has them as its result columns.
    const nlohmann::ordered_json single = Json({"--mean", "100", "--sd", "15", "--n", "20", "--score", "70"});
    ExpectResultShape(single, "single-task");
    EXPECT_EQ(OutputKeys(single), Keys(byName["single-task"].at("outputs")));
    std::vector<std::string> header;
    Rows(Cli({"--batch", "-"}, "mean,sd,n,score\n100,15,20,70\n").out, &header);
    std::vector<std::string> columns = OutputKeys(single);
    columns.insert(columns.begin(), {"mean", "sd", "n", "score"});
    columns.emplace_back("error");
    EXPECT_EQ(header, columns);

    const nlohmann::ordered_json two = Json(PublishedArguments());
    ExpectResultShape(two, "two-task");
    EXPECT_EQ(OutputKeys(two), Keys(byName["two-task"].at("outputs")));

    // The covariate method lists both tests' outputs; each case gives those of its test.
    const nlohmann::ordered_json one = Json({"covariates", "--n", "28", "--task", "0.16,0.08,0.03", "--covariate",
                                             "65.75,4.7,65", "--correlations", "0.14"});
    ExpectResultShape(one, "covariate");
    const std::vector<std::string> both = Keys(byName["covariate"].at("outputs"));
    std::vector<std::string> inBoth;
    for (const std::string& key : both)
        if (one.at("outputs").contains(key)) inBoth.push_back(key);
    EXPECT_EQ(inBoth, OutputKeys(one)); // a subset, in the listed order
    Rows(Cli({"--batch", "-"}, "n,mean_a,sd_a,score_a,cov1_mean,cov1_sd,cov1_value,r_a_cov1\n"
                               "28,0.16,0.08,0.03,65.75,4.7,65,0.14\n")
             .out,
         &header);
    columns = both;
    columns.insert(columns.begin(), {"n", "mean_a", "sd_a", "score_a", "cov1_mean", "cov1_sd", "cov1_value", "r_a_cov1"});
    columns.emplace_back("error");
    EXPECT_EQ(header, columns);
    // The batch row and --json carry the same figures, as printed.
    const std::vector<Row> rows = Rows(Cli({"--batch", "-"}, "n,mean_a,sd_a,score_a,cov1_mean,cov1_sd,cov1_value,r_a_cov1\n"
                                                             "28,0.16,0.08,0.03,65.75,4.7,65,0.14\n")
                                           .out);
    for (const std::string& key : OutputKeys(one)) EXPECT_EQ(rows.at(0).at(key), Cell(one, key)) << key;

    // The power of a deficit: every listed output, the batch's columns after its inputs (its n
    // gives way to the output n, the smallest n where a target was given), and the choices'
    // words as the rule.
    const nlohmann::ordered_json power = Json({"power-deficit", "--mean", "100", "--sd", "15", "--score", "70", "--n", "16"});
    ExpectResultShape(power, "power-deficit");
    EXPECT_EQ(OutputKeys(power), Keys(byName["power-deficit"].at("outputs")));
    Rows(Cli({"--batch", "-"}, "mean,sd,expected_score,n\n100,15,70,16\n").out, &header);
    columns = OutputKeys(power);
    columns.insert(columns.begin(), {"mean", "sd", "expected_score"});
    columns.emplace_back("error");
    EXPECT_EQ(header, columns);
    const nlohmann::ordered_json difference = Json({"power-difference", "--mean-a", "100", "--sd-a", "15", "--score-a", "70",
                                                    "--mean-b", "100", "--sd-b", "15", "--score-b", "100", "--r", "0.5",
                                                    "--n", "16", "--test", "udt"});
    ExpectResultShape(difference, "power-difference");
    EXPECT_EQ(OutputKeys(difference), Keys(byName["power-difference"].at("outputs")));
    const nlohmann::ordered_json covariatePower =
        Json({"power-covariates", "--n", "28", "--task", "100,15,70", "--covariate", "100,15,100", "--correlations", "0.5",
              "--simulations", "2000"});
    ExpectResultShape(covariatePower, "power-covariates");
    std::vector<std::string> listedPower;
    for (const std::string& key : Keys(byName["power-covariates"].at("outputs")))
        if (covariatePower.at("outputs").contains(key)) listedPower.push_back(key);
    EXPECT_EQ(listedPower, OutputKeys(covariatePower)); // in the listed order
    for (const auto& input : byName["power-deficit"].at("inputs"))
        if (input.at("key") == "alternative") {
            EXPECT_EQ(input.at("rule"), "less|greater|two-sided");
        }

    // The battery's numbered families stand for each test and each count.
    for (const auto& output : byName["battery"].at("outputs")) {
        const std::string key = output.at("key");
        EXPECT_TRUE(key.find('<') == std::string::npos || key.find("<i>") != std::string::npos ||
                    key.find("<j>") != std::string::npos)
            << key;
    }
}

TEST(MethodsCommandTest, TextListNamesEveryInputAndOutput)
{
    const Result r = Cli({"methods"});
    ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
    for (const methods::MethodDescription* method : methods::AllMethods()) {
        EXPECT_NE(r.out.find(std::string(method->Name) + ": " + method->Summary + "\n"), std::string::npos);
        for (const InputDescription& input : method->Inputs)
            EXPECT_NE(r.out.find(std::string("    ") + input.Key + " (--" + input.Option), std::string::npos) << input.Key;
        for (const analysis::Field& output : method->Outputs())
            EXPECT_NE(r.out.find("    " + output.Key + " ("), std::string::npos) << output.Key;
    }
    EXPECT_EQ(Cli({"methods", "--mean", "3"}).exitCode, cli::kExitUsage);
}

} // namespace
