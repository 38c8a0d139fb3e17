// tarnwick-cli: the abnormality of one patient's score from the command line.
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "checks/Metrics_Papers.h"
#include "cli/SingleCase.h"
#include "common/NumberFormat.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    using namespace tarnwick::cli;
    AssignStartupStrings();
    SetDecimalSeparator(DecimalSeparatorFromEnvironment());

    CLI::App app{"Bayesian point and interval estimate of the abnormality of a patient's test score", "tarnwick-cli"};
    SingleCaseOptions options;
    std::map<std::string, LimitChoice> limitNames{{"two-sided", LimitChoice::TwoSided},
                                                  {"one-sided-lower", LimitChoice::OneSidedLower},
                                                  {"one-sided-upper", LimitChoice::OneSidedUpper}};
    app.add_option("--mean", options.Inputs.Mean, "Mean of the control sample")->required();
    app.add_option("--sd", options.Inputs.SD, "Standard deviation of the control sample")->required();
    app.add_option("--n", options.Inputs.N, "Size of the control sample")->required();
    app.add_option("--score", options.Inputs.Score, "The patient's test score")->required();
    app.add_option("--limits", options.Limits, "Credible limits to report")
        ->transform(CLI::CheckedTransformer(limitNames, CLI::ignore_case))
        ->default_str("two-sided");
    app.add_option("--notes", options.Notes, "Notes for the report (lines split at \\n)");
    app.add_flag("--json", options.Json, "Print one JSON object instead of the report");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        std::cerr << "tarnwick-cli: " << error.what() << "\n"
                  << "usage: tarnwick-cli --mean TEXT --sd TEXT --n TEXT --score TEXT"
                     " [--limits two-sided|one-sided-lower|one-sided-upper] [--notes TEXT] [--json]\n"
                  << "Run tarnwick-cli --help for more.\n";
        return kExitUsage;
    }
    return RunSingleCase(options, std::cout, std::cerr);
}
