#pragma once
// Every figure of one case: the Bayesian estimate, the effect size with its credible
// limits from the same draws, and the classical t-test with its non-central t interval.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "checks/InputChecks.h"
#include "cli/Classical.h"
#include "estimation/BayesianAbnormality.h"

namespace tarnwick::cli {

// Credible limits on the effect size: the standardised scores u at the sorted positions.
struct EffectSizeLimits {
    double TwoSidedLower = 0, TwoSidedUpper = 0, OneSidedLower = 0, OneSidedUpper = 0;
};

struct CaseFigures {
    std::optional<estimation::AbnormalityEstimate> Bayes;
    std::optional<EffectSizeLimits> EffectLimits;
    std::optional<double> Zcc; // (x - m) / s
    std::optional<TTestResult> TTest;
    std::optional<NoncentralInterval> Interval;
    std::string BayesFailure;     // the estimator's error, "" when it ran
    std::string ClassicalFailure; // why a classical figure is missing, "" when all are there
};

// Storage of one worker: the draws and their standardised scores.
struct CaseBuffers {
    std::vector<double> Draws = std::vector<double>(estimation::kDrawCount);
    std::vector<double> Scores = std::vector<double>(estimation::kDrawCount);
};

// Every figure of one checked case; the draws come from a fresh generator at the fixed
// seeds, so they are the desktop program's first computation (estimator on `threads` threads).
CaseFigures ComputeCaseFigures(const ComputeInputs& in, unsigned threads, CaseBuffers& buffers);

// Names of the result columns, in output order.
inline constexpr std::array<const char*, 21> kResultColumns{
    "one_tailed_p",         "two_tailed_p",          "point_estimate_pct",     "two_sided_lower_pct",
    "two_sided_upper_pct",  "one_sided_lower_pct",   "one_sided_upper_pct",    "z_cc",
    "z_cc_two_sided_lower", "z_cc_two_sided_upper",  "z_cc_one_sided_lower",   "z_cc_one_sided_upper",
    "t",                    "df",                    "t_one_tailed_p",         "t_two_tailed_p",
    "t_two_sided_lower_pct", "t_two_sided_upper_pct", "t_z_cc_two_sided_lower", "t_z_cc_two_sided_upper",
    "error",
};

// The failures of a case joined into one text; "" when every figure is there.
std::string FailureText(const CaseFigures& figures);

// The texts of kResultColumns for a case, as the report prints them with '.' decimals
// (p values 7 decimals, the rest 4, df whole); nullopt for a figure not computed and for
// an empty error. `error` is the error column's text.
std::vector<std::optional<std::string>> ResultTexts(const CaseFigures& figures, const std::string& error);

// The Bayesian columns' texts (the first seven of kResultColumns).
std::array<std::string, 7> BayesianTexts(const estimation::AbnormalityEstimate& e);

} // namespace tarnwick::cli
