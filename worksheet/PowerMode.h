#pragma once
// The power worksheet: the control population's mean and SD, the patient's expected score, the
// control sample's size or a target power, alpha and the simulated studies in the fields; the
// alternative and the test in the lists below them. The report and the power curve as
// `tarnwick-cli power-deficit` gives them.
#include <memory>

#include "results/PowerReport.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

// Seven fields in use, the mean and SD read back; every Compute starts from the fixed seeds.
std::unique_ptr<WorksheetMode> MakePowerMode(ProgramIdentity identity = PowerIdentity());

} // namespace tarnwick
