#pragma once
// The battery worksheet: the number of tests and the cut-off in the fields, one row per test
// in the item grid (name, normative mean and SD, the patient's score) and the tests'
// correlation matrix in the matrix window.
#include <memory>

#include "gridform/GridMethods.h"
#include "results/BatteryReport.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

// Two fields in use, both read back, with the grid's names, means, SDs and the matrix.
std::unique_ptr<WorksheetMode> MakeBatteryMode(ProgramIdentity identity = BatteryIdentity());

} // namespace tarnwick
