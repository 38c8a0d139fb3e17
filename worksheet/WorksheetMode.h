#pragma once
// What a worksheet computes: the inputs it uses and reads back, their captions, its
// description, and the check, computation and report of one Compute. The worksheet form is
// the same for every program made from it; a mode is fixed when the form is created.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "checks/InputChecks.h"
#include "results/ReportText.h"

namespace tarnwick {

// What the form hands to a report besides the figures.
struct WorksheetReportHead {
    std::string NotesCaption;
    std::vector<std::string> NotesLines;  // as the notes area holds them
    std::vector<ReportInputField> Inputs; // fields 1 to 8 in order
    LimitChoice Limits = LimitChoice::TwoSided;
};

// Verdict on the inputs in use, checked in field order; the first rejection wins.
struct WorksheetVerdict {
    bool Ok = false;
    int Field = 0; // 1-based field rejected, 0 when Ok
    std::string Message;
};

class WorksheetMode {
public:
    virtual ~WorksheetMode() = default;

    virtual int InputCount() const = 0;      // input fields in use
    virtual int SavedInputCount() const = 0; // leading inputs read back from the control-data file
    virtual const std::array<const char*, kInputFieldCount>& Captions() const = 0; // labels 1 to 8
    virtual std::string Description() const = 0;
    // Whether the report follows the choice of interval (the radio group shows only then).
    virtual bool UsesLimitChoice() const = 0;
    // The 1-based fields beside which the one-letter labels "N" and "r" stand; 0: hidden.
    virtual int SampleSizeLetterField() const { return 0; }
    virtual int CorrelationLetterField() const { return 0; }

    // Checks the texts of inputs 1 to InputCount() and keeps the accepted values for Compute.
    virtual WorksheetVerdict Check(const std::vector<std::string>& texts) = 0;
    // Computes from the values last accepted: "" when done, else the message for the user
    // (no report is written then).
    virtual std::string Compute() = 0;
    // The report of the last computation, starting with the rule line when `areaHasLines`.
    virtual std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const = 0;
};

// The single-task worksheet: the control sample's mean, SD and size and the patient's score;
// the Bayesian estimate on the process's uniform stream, which runs on from one Compute to
// the next.
std::unique_ptr<WorksheetMode> MakeSingleTaskMode();

// The message of a Compute that ran out of memory.
std::string OutOfMemoryFailure();

// The single-task worksheet's description.
std::string DescriptionText();

} // namespace tarnwick
