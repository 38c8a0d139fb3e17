#pragma once
// The report of a test allowing for covariates: the head of every report, the inputs (each
// variable's controls' mean and SD and the patient's value, the correlations, the prior), the
// conditional figures, the Bayesian figures with their limits, and what they mean.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/CovariateAbnormality.h"
#include "common/CaseInputs.h"
#include "results/ReportText.h"

namespace tarnwick {

// Title of the covariate program, the third line of its reports.
inline constexpr const char* kCovariateTitle =
    "TARNWICK-COVARIATES.EXE: Bayesian tests for a deficit and for a dissociation allowing for covariates";

// The covariate program: tarnwick-covariates and `tarnwick-cli covariates`.
ProgramIdentity CovariateIdentity();

// The inputs as typed, quoted by the report instead of the numbers' shortest texts.
struct CovariateInputTexts {
    std::string N;
    std::vector<std::array<std::string, 3>> Variables; // mean, SD, value of each task, then each covariate
    std::vector<std::string> Correlations;             // the upper triangle, row by row
};

struct CovariateReportContent {
    ProgramIdentity Identity = CovariateIdentity();
    std::string NotesCaption = "User's Notes:";
    std::vector<std::string> NotesLines; // as the notes area holds them
    // When given (all of them), the inputs are quoted as typed; else as the shortest texts of the numbers.
    std::optional<CovariateInputTexts> Texts;
};

// The report's lines, starting with the rule line when `areaHasLines`: the head (title,
// reference, notes), " INPUTS:" with a line for n, one per variable and one per correlation
// (by the variables' names), then the outputs. A figure that could not be computed gets a line
// saying so, and the reason closes the outputs.
std::vector<std::string> ComposeCovariateReportLines(const CovariateReportContent& content,
                                                     const CovariateInputs& inputs,
                                                     const analysis::CovariateFigures& figures, bool areaHasLines);

} // namespace tarnwick
