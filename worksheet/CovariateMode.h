#pragma once
// The covariate worksheet: the control sample's size and the numbers of tasks and covariates
// in the fields, the prior, one row per task and covariate in the item grid (name, the
// controls' mean and SD, the patient's value) and their correlation matrix in the matrix window.
#include <memory>

#include "gridform/GridMethods.h"
#include "results/CovariateReport.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

// The covariate worksheet's rows for the fields' texts as they stand (field 2 the number of tasks,
// field 3 that of covariates), their roles, the counts' offered values and first texts: the
// covariate grid's own (CovariateGrid), for the worksheets that place its rows themselves.
std::vector<std::string> CovariateGridRowCaptions(const std::vector<std::string>& fields);
std::string CovariateGridRowRole(const std::string& caption);
std::vector<std::string> CovariateOfferedValues(int field);
std::string CovariateDefaultFieldText(int field);
// The numbers of tasks and covariates in fields 2 and 3, or the verdict that rejects one.
struct CovariateCounts {
    GridVerdict Verdict;
    int Tasks = 0, Covariates = 0;
};
CovariateCounts CheckCovariateCounts(const std::vector<std::string>& fields);

// Three fields in use, all read back, with the grid's names, means, SDs and the matrix; the
// same checks, figures and report as `tarnwick-cli covariates`.
std::unique_ptr<WorksheetMode> MakeCovariateMode(ProgramIdentity identity = CovariateIdentity());

} // namespace tarnwick
