#pragma once
// One case on the command line: the worksheet's checks, one computation from the
// generator's fixed seeds, and the report or a JSON object.
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/ResultColumns.h"
#include "estimation/BayesianAbnormality.h"
#include "results/ReportText.h"

namespace tarnwick::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRowsFailed = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitEstimationError = 3;
inline constexpr int kExitUsage = 64;
inline constexpr int kExitOutOfMemory = 71; // EX_OSERR: the system gave too little memory
inline constexpr int kExitWriteError = 74;  // EX_IOERR: the output could not be written

struct CaseTexts {
    std::string Mean, SD, N, Score;
};

struct SingleCaseOptions {
    CaseTexts Inputs;
    LimitChoice Limits = LimitChoice::TwoSided;
    std::string Notes;
    bool Json = false;
    estimation::Precision Precision = estimation::Precision::Fast;
};

// The notes' lines: the text split at its line ends and at each typed "\n" (a last empty line dropped).
std::vector<std::string> NotesLines(const std::string& notes);

// Runs one case; writes the result to `out` and messages to `err`; returns the exit code
// (kExitRowsFailed when a classical figure of the JSON object could not be computed,
// kExitWriteError when `out` did not take the whole result).
int RunSingleCase(const SingleCaseOptions& options, std::ostream& out, std::ostream& err);

// A message box's text for a terminal: each "\r" as a line break.
std::string MessageForTerminal(const std::string& message);

const char* LimitChoiceName(LimitChoice choice);

} // namespace tarnwick::cli
