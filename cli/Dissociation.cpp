#include "cli/Dissociation.h"

#include <cerrno>
#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/CaseFigures.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "common/NumberFormat.h"
#include "results/DissociationReport.h"

namespace tarnwick::cli {

namespace {

nlohmann::ordered_json ToJson(const analysis::FieldValue& value)
{
    if (const double* v = std::get_if<double>(&value)) return *v;
    if (const std::int64_t* v = std::get_if<std::int64_t>(&value)) return *v;
    if (const std::string* v = std::get_if<std::string>(&value)) return *v;
    return nullptr;
}

nlohmann::ordered_json FieldsJson(const std::vector<analysis::Field>& fields)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const analysis::Field& field : fields) j[field.Key] = ToJson(field.Value);
    return j;
}

} // namespace

void AddDissociationOptions(CLI::App& command, DissociationOptions& options)
{
    static constexpr std::array<const char*, kDissociationInputCount> descriptions{
        "Mean of the control sample on task A",        "Standard deviation of the control sample on task A",
        "Mean of the control sample on task B",        "Standard deviation of the control sample on task B",
        "Correlation between the tasks in the controls", "Size of the control sample",
        "The patient's score on task A",               "The patient's score on task B"};
    for (int i = 0; i < kDissociationInputCount; ++i)
        command.add_option(std::string("--") + kDissociationOptionNames[i], options.Inputs[i], descriptions[i])
            ->required();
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
    for (int i = 0; i < kDissociationInputCount; ++i) j[kDissociationInputKeys[i]] = texts[i];
    for (const analysis::Field& field : analysis::DissociationFields(figures)) j[field.Key] = ToJson(field.Value);
    const std::string error = analysis::DissociationFailureText(figures);
    if (error.empty()) j["error"] = nullptr;
    else j["error"] = error;
    j["task_a"] = FieldsJson(analysis::TaskFields(figures.TaskA));
    j["task_b"] = FieldsJson(analysis::TaskFields(figures.TaskB));
    return j;
}

std::vector<std::string> DissociationResultColumns()
{
    std::vector<std::string> columns;
    for (const analysis::Field& field : analysis::DissociationFields({})) columns.emplace_back(field.Key);
    for (const char* task : {"task_a_", "task_b_"})
        for (std::size_t i = 0; i + 1 < kResultColumns.size(); ++i) columns.push_back(task + std::string(kResultColumns[i]));
    columns.emplace_back("error");
    return columns;
}

std::vector<std::optional<std::string>> DissociationResultTexts(const analysis::DissociationFigures& figures)
{
    std::vector<std::optional<std::string>> texts;
    for (const analysis::Field& field : analysis::DissociationFields(figures)) {
        if (std::holds_alternative<std::monostate>(field.Value)) {
            texts.emplace_back(std::nullopt);
        } else if (const double* v = std::get_if<double>(&field.Value)) {
            // The probabilities' keys end in "_p".
            const std::string_view key = field.Key;
            texts.emplace_back(FormatFixed(*v, key.ends_with("_p") ? 7 : 4, '.'));
        } else {
            texts.emplace_back(analysis::FieldText(field.Value));
        }
    }
    for (const analysis::CaseFigures* task : {&figures.TaskA, &figures.TaskB}) {
        auto taskTexts = ResultTexts(*task, "");
        texts.insert(texts.end(), taskTexts.begin(), taskTexts.end() - 1); // all but the error column
    }
    return texts;
}

int RunDissociation(const DissociationOptions& options, std::ostream& out, std::ostream& err)
{
    const DissociationVerdict verdict = CheckDissociationInputs(options.Inputs);
    if (!verdict.Ok) {
        err << MessageForTerminal(verdict.Message) << '\n';
        return kExitBadInput;
    }
    analysis::DissociationBuffers buffers;
    const analysis::DissociationFigures figures = analysis::ComputeDissociation(verdict.Inputs, 0, buffers);
    if (!figures.BayesFailure.empty()) {
        err << figures.BayesFailure << '\n';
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
