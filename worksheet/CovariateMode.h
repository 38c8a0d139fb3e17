#pragma once
// The covariate worksheet: the control sample's size and the numbers of tasks and covariates
// in the fields, the prior, one row per task and covariate in the item grid (name, the
// controls' mean and SD, the patient's value) and their correlation matrix in the matrix window.
#include <memory>

#include "gridform/GridMethods.h"
#include "results/CovariateReport.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

// Three fields in use, all read back, with the grid's names, means, SDs and the matrix; the
// same checks, figures and report as `tarnwick-cli covariates`.
std::unique_ptr<WorksheetMode> MakeCovariateMode(ProgramIdentity identity = CovariateIdentity());

} // namespace tarnwick
