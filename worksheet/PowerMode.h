#pragma once
// The power worksheets, one per family of tests, each with its control data in a file of its own:
// - the deficit tests: the control population's mean and SD, the patient's expected score, the
//   control sample's size or a target power, alpha and the simulated studies in the fields; the
//   alternative and the test in the lists below them;
// - the difference tests: both tasks' means, SDs and expected scores in the item grid, the
//   correlation, n or the target, alpha and the studies in the fields, the alternative, the test
//   and its prior in the lists;
// - the tests allowing for covariates: n and the numbers of tasks and covariates, then the target,
//   alpha and the studies in the fields, the tasks' and covariates' rows in the grid, their
//   correlations in the matrix window, the prior and the alternative in the lists.
// The report and the power curve are those of `tarnwick-cli power-deficit`, `power-difference`
// and `power-covariates`; every Compute starts from the fixed seeds, as the command line's does.
#include <memory>

#include "results/PowerReport.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

// Which tests' power a worksheet gives.
enum class PowerFamily { Deficit, Difference, Covariates };
inline constexpr PowerFamily kPowerFamilies[] = {PowerFamily::Deficit, PowerFamily::Difference, PowerFamily::Covariates};

// The chooser's words for the family: "deficit", "difference", "with covariates".
const char* PowerFamilyText(PowerFamily family);

// The power program's identity for the family's worksheet: the one title, the family's own
// control-data file (the deficit's is the program's first, tarnwick-power.txt).
ProgramIdentity PowerIdentityOf(PowerFamily family);

// Seven fields in use, the mean and SD read back.
std::unique_ptr<WorksheetMode> MakePowerMode(ProgramIdentity identity = PowerIdentity());
// Five fields (the correlation and n read back) and two grid rows, their means and SDs read back.
std::unique_ptr<WorksheetMode> MakeDifferencePowerMode(ProgramIdentity identity = PowerIdentityOf(PowerFamily::Difference));
// Six fields (n and the counts read back), the grid's rows and the matrix.
std::unique_ptr<WorksheetMode> MakeCovariatePowerMode(ProgramIdentity identity = PowerIdentityOf(PowerFamily::Covariates));

// The worksheet of the family, with PowerIdentityOf(family).
std::unique_ptr<WorksheetMode> MakePowerModeOf(PowerFamily family);

} // namespace tarnwick
