#pragma once
// The lines of one two-task (dissociation) report: the head of every report, then each
// task alone, the three difference tests with their limits, and the classification.
#include <string>
#include <vector>

#include "analysis/Dissociation.h"
#include "results/ReportText.h"

namespace tarnwick {

// Title of the two-task program, the third line of its reports.
inline constexpr const char* kDissociationTitle =
    "TARNWICK-DISSOCIATION.EXE: Classical and Bayesian tests for a dissociation between a patient's scores on two tasks";

// The two-task program: tarnwick-dissociation and `tarnwick-cli dissociation`.
ProgramIdentity DissociationIdentity();

struct DissociationReportContent {
    ProgramIdentity Identity = DissociationIdentity();
    std::string NotesCaption = "User's Notes:";
    std::vector<std::string> NotesLines;  // as the notes area holds them
    std::vector<ReportInputField> Inputs; // fields 1 to 8 in order
};

// The report's lines, starting with the rule line when `areaHasLines`. A figure that could
// not be computed gets a line saying so, and the reasons close the outputs.
std::vector<std::string> ComposeDissociationReportLines(const DissociationReportContent& content,
                                                        const analysis::DissociationFigures& figures,
                                                        bool areaHasLines);

} // namespace tarnwick
