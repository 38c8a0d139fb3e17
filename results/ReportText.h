#pragma once
// The lines of one results report.
#include <array>
#include <string>
#include <vector>

#include "results/Metrics_Papers.h"
#include "common/Extended.h"
#include "estimation/BayesianAbnormality.h"

namespace tarnwick {

// 83 underscores between two reports.
inline constexpr const char* kReportRule =
    "___________________________________________________________________________________";

enum class LimitChoice { TwoSided = 0, OneSidedLower = 1, OneSidedUpper = 2 };

// How a form offers the choice of limits: its group's caption (as the program has always
// spelled it) and each choice's, in the order of LimitChoice.
inline constexpr const char* kLimitChoiceCaption = "Reqired 95% limits...";
inline constexpr std::array<const char*, 3> kLimitChoiceCaptions{"two-sided", "one-sided lower", "one-sided upper"};

struct ReportInputField {
    bool Visible = true;
    std::string Caption; // the label's caption
    std::string Text;    // the field's text as typed
};

struct ReportContent {
    ProgramIdentity Identity = SingleTaskIdentity();
    std::string NotesCaption = "User's Notes:";
    std::vector<std::string> NotesLines; // as the notes area holds them (wrapped pieces apart)
    std::vector<ReportInputField> Inputs; // fields 1 to 8 in order
    Extended P = 0;                    // mean proportion
    double TwoSidedLower = 0, TwoSidedUpper = 0, OneSidedLower = 0, OneSidedUpper = 0; // percentages
    LimitChoice Limits = LimitChoice::TwoSided;
};

// One report line for an input: " <caption before its last colon>= <text>", the text without
// the blanks around it.
std::string FormatInputLine(const std::string& caption, const std::string& text);

// A p value as every report, table and JSON object prints it: "%1.7f".
std::string FormatPValue(Extended p, char separator);

// A percentage (without its sign), an effect size or a t as they are printed: "%1.4f".
std::string FormatFigure(Extended value, char separator);

// Appends the head of a report: the rule line when `areaHasLines`, the program's title, its
// report head and publication reference, the notes block when there are notes, " INPUTS:", a line for each
// visible input and two empty lines.
void AppendReportHead(std::vector<std::string>& lines, const ProgramIdentity& identity, const std::string& notesCaption,
                      const std::vector<std::string>& notesLines, const std::vector<ReportInputField>& inputs,
                      bool areaHasLines);

// The estimate's figures as the report shows them: P and the four limits on the percentage.
void SetEstimate(ReportContent& content, const estimation::AbnormalityEstimate& estimate);

// The report's lines, starting with the rule line when `areaHasLines`.
std::vector<std::string> ComposeReportLines(const ReportContent& content, bool areaHasLines);

} // namespace tarnwick
