#pragma once
// The two-task (dissociation) worksheet: the controls' means and SDs on tasks A and B, the
// correlation between the tasks and the sample's size, then the patient's two scores.
#include <memory>

#include "results/DissociationReport.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

// Eight inputs in use, the controls' six read back; the same checks, figures and report as
// `tarnwick-cli dissociation`. Every Compute starts from the generator's fixed seeds.
std::unique_ptr<WorksheetMode> MakeTwoTaskMode(ProgramIdentity identity = DissociationIdentity());

} // namespace tarnwick
