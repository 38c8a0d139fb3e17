#pragma once
// The result columns of one case as the batch and --json print them: the names and the
// printed texts of a method's outputs.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/CaseFigures.h"
#include "analysis/Dissociation.h"

namespace tarnwick::cli {

using analysis::CaseBuffers;
using analysis::CaseFigures;
using analysis::ComputeCaseFigures;
using analysis::EffectSizeLimits;
using analysis::FailureText;
using analysis::NoncentralInterval;
using analysis::TTestResult;

// Names of a single-task case's result columns in output order: the keys of
// analysis::TaskFields, then "error".
std::vector<std::string> SingleTaskResultColumns();
inline const std::vector<std::string> kResultColumns = SingleTaskResultColumns();

// The printed texts of fields ('.' decimals; nullopt for a figure not computed).
std::vector<std::optional<std::string>> PrintedTexts(const std::vector<analysis::Field>& fields);

// The texts of kResultColumns for a case, as the report prints them with '.' decimals
// (p values 7 decimals, the rest 4, df whole); nullopt for a figure not computed and for
// an empty error. `error` is the error column's text.
std::vector<std::optional<std::string>> ResultTexts(const CaseFigures& figures, const std::string& error);

// The Bayesian columns' texts (the first seven of kResultColumns).
std::array<std::string, 7> BayesianTexts(const estimation::AbnormalityEstimate& e);

} // namespace tarnwick::cli
