#pragma once
// The result columns of one case as the batch and --json print them.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/CaseFigures.h"

namespace tarnwick::cli {

using analysis::CaseBuffers;
using analysis::CaseFigures;
using analysis::ComputeCaseFigures;
using analysis::EffectSizeLimits;
using analysis::FailureText;
using analysis::NoncentralInterval;
using analysis::TTestResult;

// Names of the result columns, in output order.
inline constexpr std::array<const char*, 21> kResultColumns{
    "one_tailed_p",         "two_tailed_p",          "point_estimate_pct",     "two_sided_lower_pct",
    "two_sided_upper_pct",  "one_sided_lower_pct",   "one_sided_upper_pct",    "z_cc",
    "z_cc_two_sided_lower", "z_cc_two_sided_upper",  "z_cc_one_sided_lower",   "z_cc_one_sided_upper",
    "t",                    "df",                    "t_one_tailed_p",         "t_two_tailed_p",
    "t_two_sided_lower_pct", "t_two_sided_upper_pct", "t_z_cc_two_sided_lower", "t_z_cc_two_sided_upper",
    "error",
};

// The texts of kResultColumns for a case, as the report prints them with '.' decimals
// (p values 7 decimals, the rest 4, df whole); nullopt for a figure not computed and for
// an empty error. `error` is the error column's text.
std::vector<std::optional<std::string>> ResultTexts(const CaseFigures& figures, const std::string& error);

// The Bayesian columns' texts (the first seven of kResultColumns).
std::array<std::string, 7> BayesianTexts(const estimation::AbnormalityEstimate& e);

} // namespace tarnwick::cli
