#pragma once
// The covariate worksheet: the control sample's size and the numbers of tasks and covariates
// in the fields, the prior, one row per task and covariate in the item grid (name, the
// controls' mean and SD, the patient's value) and their correlation matrix in the matrix window.
#include <memory>

#include "results/CovariateReport.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

inline constexpr const char* kCovariateSampleCaption = "Sample size of the control sample:";
inline constexpr const char* kCovariateTasksCaption = "Number of tasks (1 or 2):";
inline constexpr const char* kCovariateCountCaption = "Number of covariates (0 to 5):";
inline constexpr const char* kCovariatePriorCaption = "Prior (two tasks):";

// The covariate worksheet's rows for the fields' texts as they stand (field 2 the number of tasks,
// field 3 that of covariates): "Task" or "Task A", "Task B", then "Covariate 1" ...; empty while
// they give no valid shape. One task's row is task A's (its role).
std::vector<std::string> CovariateGridRowCaptions(const std::vector<std::string>& fields);
std::string CovariateGridRowRole(const std::string& caption);
// The numbers of tasks and covariates in fields 2 and 3, or the verdict that rejects one.
struct CovariateCounts {
    GridVerdict Verdict;
    int Tasks = 0, Covariates = 0;
};
CovariateCounts CheckCovariateCounts(const std::vector<std::string>& fields);
// The counts' offered values and first texts.
std::vector<std::string> CovariateOfferedValues(int field);
std::string CovariateDefaultFieldText(int field);

// Three fields in use, all read back, with the grid's names, means, SDs and the matrix; the
// same checks, figures and report as `tarnwick-cli covariates`.
std::unique_ptr<WorksheetMode> MakeCovariateMode(ProgramIdentity identity = CovariateIdentity());

} // namespace tarnwick
