#pragma once
// The lines of one power report: the head of every report, then the power (or the smallest
// control sample for the target) with its Monte Carlo error where it was simulated, the limit,
// the plateau, and what they mean in plain words.
#include <string>
#include <vector>

#include "analysis/Power.h"
#include "results/ReportText.h"

namespace tarnwick {

// Title of the power program, the third line of its reports.
inline constexpr const char* kPowerTitle =
    "TARNWICK-POWER.EXE: Power and sample size of the single-case tests for a deficit and for a difference";

// The power program: tarnwick-power and the power subcommands of `tarnwick-cli`.
ProgramIdentity PowerIdentity();

// What the test looks for, as the plain-words summary says it.
enum class PowerEffect { Deficit, Difference };

struct PowerReportContent {
    ProgramIdentity Identity = PowerIdentity();
    std::string NotesCaption = "User's Notes:";
    std::vector<std::string> NotesLines;  // as the notes area holds them
    std::vector<ReportInputField> Inputs; // in order
    std::string Test;                     // as the report names it: "classical single-case t-test", ...
    PowerEffect Effect = PowerEffect::Deficit;
    double Alpha = 0.05;
    analysis::PowerAlternative Alternative = analysis::PowerAlternative::Less;
    bool FixedPatient = false; // the patient's scores held at the expected ones in every study
};

// The report's lines, starting with the rule line when `areaHasLines`. A target no number of
// controls reaches is said in plain words with the limit; another failure closes the outputs.
std::vector<std::string> ComposePowerReportLines(const PowerReportContent& content, const analysis::PowerFigures& figures,
                                                 bool areaHasLines);

} // namespace tarnwick
