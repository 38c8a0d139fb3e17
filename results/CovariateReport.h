#pragma once
// The report of a test allowing for covariates: the head of every report, the inputs (each
// variable's controls' mean and SD and the patient's value, the correlations, the prior), the
// conditional figures, the Bayesian figures with their limits, and what they mean.
#include <string>
#include <vector>

#include "analysis/CovariateTests.h"
#include "common/CaseInputs.h"
#include "results/ReportText.h"

namespace tarnwick {

// Title of the covariate program, the third line of its reports.
inline constexpr const char* kCovariateTitle =
    "TARNWICK-COVARIATES.EXE: Bayesian tests for a deficit and for a dissociation allowing for covariates";

// The covariate program: tarnwick-covariates and `tarnwick-cli covariates`.
ProgramIdentity CovariateIdentity();

struct CovariateReportContent {
    ProgramIdentity Identity = CovariateIdentity();
    std::string NotesCaption = "User's Notes:";
    std::vector<std::string> NotesLines; // as the notes area holds them
};

// The report's lines, starting with the rule line when `areaHasLines`: the head (title,
// reference, notes), " INPUTS:" with a line for n, one per variable and one per correlation
// (by the variables' names), then the outputs. A figure that could not be computed gets a line
// saying so, and the reason closes the outputs.
std::vector<std::string> ComposeCovariateReportLines(const CovariateReportContent& content,
                                                     const CovariateInputs& inputs,
                                                     const analysis::CovariateFigures& figures, bool areaHasLines);

} // namespace tarnwick
