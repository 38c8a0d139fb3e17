#include "cli/Dissociation.h"

#include <CLI/CLI.hpp>

#include "cli/MethodCommand.h"
#include "methods/Method.h"
#include "results/DissociationReport.h"

namespace tarnwick::cli {

void AddDissociationOptions(CLI::App& command, DissociationOptions& options)
{
    const auto inputs = DissociationInputList();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        CLI::Option* option =
            command.add_option(std::string("--") + inputs[i].Option, options.Inputs[i], inputs[i].Help);
        if (inputs[i].Required) option->required();
        if (inputs[i].Rule == InputRule::Direction)
            option->check(CLI::IsMember({"low", "high"}, CLI::ignore_case))->default_str("low");
        if (inputs[i].Rule == InputRule::Prior)
            option->check(CLI::IsMember({"calibrated", "standard"}, CLI::ignore_case))->default_str("calibrated");
    }
    command.add_flag("--json", options.Json, "Print JSON instead of the report");
}

std::vector<std::string> DissociationReportLines(const DissociationTexts& texts,
                                                 const analysis::DissociationFigures& figures)
{
    DissociationReportContent content;
    for (int i = 0; i < kDissociationInputCount; ++i)
        content.Inputs.push_back({true, kDissociationInputCaptions[i], texts[i]});
    return ComposeDissociationReportLines(content, figures, false);
}

std::vector<std::string> DissociationResultColumns() { return methods::TwoTaskMethod().ResultColumns(); }

int RunDissociation(const DissociationOptions& options, std::ostream& out, std::ostream& err)
{
    return RunMethodCommand(methods::TwoTaskMethod(), {options.Inputs.begin(), options.Inputs.end()}, options.Json,
                            options.Precision, {}, out, err);
}

} // namespace tarnwick::cli
