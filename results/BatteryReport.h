#pragma once
// The lines of one battery report: the head of every report with the battery's inputs, then
// per test the patient's z, percentile and deviation t, the three families' counts, the table
// of "j or more" percentages of the healthy population, and a sentence per family.
#include <string>
#include <vector>

#include "analysis/Battery.h"
#include "results/ReportText.h"

namespace tarnwick {

// Title of the battery program, the third line of its reports.
inline constexpr const char* kBatteryTitle =
    "TARNWICK-BATTERY.EXE: How common a patient's number of abnormal scores on a battery of tests is in the "
    "healthy population";

// The battery program: tarnwick-battery and `tarnwick-cli battery`.
ProgramIdentity BatteryIdentity();

struct BatteryReportContent {
    ProgramIdentity Identity = BatteryIdentity();
    std::string NotesCaption = "User's Notes:";
    std::vector<std::string> NotesLines; // as the notes area holds them
};

// The input lines of the report: each test's norms and score, the correlations and the cut-off.
std::vector<std::string> BatteryInputLines(const analysis::BatteryInputs& in);

// The report's lines, starting with the rule line when `areaHasLines`.
std::vector<std::string> ComposeBatteryReportLines(const BatteryReportContent& content,
                                                   const analysis::BatteryInputs& in,
                                                   const analysis::BatteryResult& result, bool areaHasLines);

// The lines joined, each followed by a line feed (as the command line prints them).
std::string JoinReportLines(const std::vector<std::string>& lines);

} // namespace tarnwick
