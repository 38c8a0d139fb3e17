#pragma once
// What a worksheet computes: the inputs it uses and reads back, their captions, its
// description, and the check, computation and report of one Compute. The worksheet form is
// the same for every program made from it; a mode is fixed when the form is created.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "checks/InputChecks.h"
#include "checks/Metrics_Papers.h"
#include "methods/Method.h"
#include "results/ReportText.h"

namespace tarnwick {

// What the form hands to a report besides the figures.
struct WorksheetReportHead {
    std::string NotesCaption;
    std::vector<std::string> NotesLines;  // as the notes area holds them
    std::vector<ReportInputField> Inputs; // fields 1 to 8 in order
    LimitChoice Limits = LimitChoice::TwoSided;
};

class WorksheetMode {
public:
    virtual ~WorksheetMode() = default;

    // The method computed: its inputs (fields, captions, rules, what is saved) and outputs.
    virtual const methods::MethodDescription& Method() const = 0;
    int InputCount() const;      // input fields in use: the method's numeric inputs
    int SavedInputCount() const; // leading inputs read back from the control-data file
    virtual const std::array<const char*, kInputFieldCount>& Captions() const = 0; // labels 1 to 8
    // The program this worksheet belongs to (title, data file, description, report head).
    virtual const ProgramIdentity& Identity() const = 0;
    std::string Description() const { return Identity().Description; }
    // Whether the report follows the choice of interval (the radio group shows only then).
    virtual bool UsesLimitChoice() const = 0;
    // The 1-based fields beside which the one-letter labels "N" and "r" stand; 0: hidden.
    virtual int SampleSizeLetterField() const { return 0; }
    virtual int CorrelationLetterField() const { return 0; }

    // Checks the texts of the method's inputs (fields 1 to InputCount(), then the choices) by
    // the method's rules and keeps the accepted values for Compute.
    InputVerdict<> Check(const std::vector<std::string>& texts);
    // Computes from the values last accepted: "" when done, else the message for the user
    // (no report is written then).
    virtual std::string Compute() = 0;
    // The report of the last computation, starting with the rule line when `areaHasLines`.
    virtual std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const = 0;

protected:
    std::vector<double> values_; // the inputs last accepted
};

// The message for a computation whose estimate failed with `error`: the plain sentence for a
// score too far from the control mean, else the library's own text; "" when `error` is "".
std::string EstimationFailureMessage(const std::string& error, bool scoreTooFar);

// The single-task worksheet: the control sample's mean, SD and size and the patient's score;
// the Bayesian estimate on the process's uniform stream, which runs on from one Compute to
// the next.
std::unique_ptr<WorksheetMode> MakeSingleTaskMode(ProgramIdentity identity = SingleTaskIdentity());

// The message of a Compute that ran out of memory.
std::string OutOfMemoryFailure();

} // namespace tarnwick
