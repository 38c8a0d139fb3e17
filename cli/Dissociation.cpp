#include "cli/Dissociation.h"

#include <cerrno>
#include <ostream>

#include <CLI/CLI.hpp>

#include "analysis/CaseFigures.h"
#include "cli/ResultColumns.h"
#include "cli/SingleCase.h"
#include "cli/FieldsJson.h"
#include "cli/StandardStreams.h"
#include "common/NumberFormat.h"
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

nlohmann::ordered_json DissociationJson(const DissociationTexts& texts, const analysis::DissociationFigures& figures)
{
    nlohmann::ordered_json j;
    const auto inputs = DissociationInputList();
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].Required || !texts[i].empty()) j[inputs[i].Key] = texts[i];
    for (const analysis::Field& field : analysis::DissociationFields(figures)) j[field.Key] = JsonValue(field.Value);
    const std::string error = analysis::DissociationFailureText(figures);
    if (error.empty()) j["error"] = nullptr;
    else j["error"] = error;
    j["task_a"] = FieldsJson(analysis::TaskFields(figures.TaskA));
    j["task_b"] = FieldsJson(analysis::TaskFields(figures.TaskB));
    return j;
}

std::vector<std::string> DissociationResultColumns() { return methods::TwoTaskMethod().ResultColumns(); }

int RunDissociation(const DissociationOptions& options, std::ostream& out, std::ostream& err)
{
    const InputVerdict verdict = CheckDissociationInputs(options.Inputs);
    if (!verdict.Ok) {
        err << MessageForTerminal(verdict.Message) << '\n';
        return kExitBadInput;
    }
    analysis::DissociationBuffers buffers;
    const analysis::DissociationFigures figures =
        analysis::ComputeDissociation(verdict.Inputs, 0, buffers, options.Precision);
    if (!figures.BayesFailure.empty()) {
        err << analysis::PlainFailureText(figures.BayesFailure) << '\n';
        return kExitEstimationError;
    }
    errno = 0; // from here on set only by a failing write
    if (options.Json) {
        out << DissociationJson(options.Inputs, figures).dump(2) << '\n';
    } else {
        for (const std::string& line : DissociationReportLines(options.Inputs, figures)) out << line << '\n';
    }
    const int written = FinishWriting(out, err, kExitOk);
    if (written != kExitOk) return written;
    if (!figures.ClassicalFailure.empty()) {
        err << figures.ClassicalFailure << '\n';
        return kExitRowsFailed;
    }
    return kExitOk;
}

} // namespace tarnwick::cli
