#pragma once
// Two tasks, one patient on the command line: the eight inputs checked as the two-task
// worksheet checks them, every figure from the generator's fixed seeds, and the report or
// a JSON object.
#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/Dissociation.h"
#include "checks/DissociationChecks.h"

namespace CLI {
class App;
}

namespace tarnwick::cli {

using DissociationTexts = std::array<std::string, kDissociationInputCount>;

// Option names of the inputs 1 to 8, without the leading dashes; also the JSON keys of the texts.
inline constexpr std::array<const char*, kDissociationInputCount> kDissociationOptionNames{
    "mean-a", "sd-a", "mean-b", "sd-b", "r", "n", "score-a", "score-b"};
inline constexpr std::array<const char*, kDissociationInputCount> kDissociationInputKeys{
    "mean_a", "sd_a", "mean_b", "sd_b", "r", "n", "score_a", "score_b"};

struct DissociationOptions {
    DissociationTexts Inputs;
    bool Json = false;
    estimation::Precision Precision = estimation::Precision::Fast; // of every normal probability of the draws
};

// Adds the eight required options and --json to the `dissociation` subcommand.
void AddDissociationOptions(CLI::App& command, DissociationOptions& options);

// The report's lines, as the two-task program shows its first report.
std::vector<std::string> DissociationReportLines(const DissociationTexts& texts,
                                                 const analysis::DissociationFigures& figures);

// The inputs as typed, every figure at full precision (null when not computed), the error
// (null when none) and each task's single-task figures under task_a and task_b.
nlohmann::ordered_json DissociationJson(const DissociationTexts& texts, const analysis::DissociationFigures& figures);

// Names of a two-task battery's result columns in output order: the keys of
// analysis::DissociationFields, each task's single-task columns prefixed "task_a_" and
// "task_b_", then "error".
std::vector<std::string> DissociationResultColumns();

// The texts of those columns but "error" for a case, as the report prints them with '.'
// decimals (p values 7 decimals, the rest 4, df whole); nullopt for a figure not computed.
std::vector<std::optional<std::string>> DissociationResultTexts(const analysis::DissociationFigures& figures);

// Runs one two-task case; writes the result to `out` and messages to `err`; returns the exit
// code of the single case (kExitRowsFailed when a classical figure could not be computed).
int RunDissociation(const DissociationOptions& options, std::ostream& out, std::ostream& err);

} // namespace tarnwick::cli
