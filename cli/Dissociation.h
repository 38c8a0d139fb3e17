#pragma once
// Two tasks, one patient on the command line: the eight inputs checked as the two-task
// worksheet checks them, every figure from the generator's fixed seeds, and the report or
// a JSON object.
#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Dissociation.h"
#include "checks/DissociationChecks.h"

namespace tarnwick::cli {

// The texts of the inputs in the order of DissociationInputList(): the eight numbers, then
// which scores indicate impairment on tasks A and B ("" when not given: low).
using DissociationTexts = std::array<std::string, kDissociationAllInputCount>;

struct DissociationOptions {
    DissociationTexts Inputs;
    bool Json = false;
    estimation::Precision Precision = estimation::Precision::Fast; // of every normal probability of the draws
};

// The report's lines, as the two-task program shows its first report.
std::vector<std::string> DissociationReportLines(const DissociationTexts& texts,
                                                 const analysis::DissociationFigures& figures);

// Names of a two-task battery's result columns in output order: the keys of
// analysis::DissociationFields, each task's single-task columns prefixed "task_a_" and
// "task_b_", then "error".
std::vector<std::string> DissociationResultColumns();

// Runs one two-task case; writes the result to `out` and messages to `err`; returns the exit
// code of the single case (kExitRowsFailed when a classical figure could not be computed).
int RunDissociation(const DissociationOptions& options, std::ostream& out, std::ostream& err);

} // namespace tarnwick::cli
