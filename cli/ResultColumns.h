#pragma once
// The single-task method's result columns: its output keys, then "error".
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

// Names of a single-task case's result columns in output order: the single-task method's
// (the keys of analysis::TaskFields, then "error").
std::vector<std::string> SingleTaskResultColumns();
inline const std::vector<std::string> kResultColumns = SingleTaskResultColumns();

} // namespace tarnwick::cli
