#pragma once
// What a worksheet computes: a method's description and a layout, which puts each of the
// method's inputs in a field, a grid cell or a matrix cell and names it there. The check and
// the computation are the method runner's; a rejection names its input, which the mode turns
// into the place the form focuses. The worksheet form is the same for every program made from
// it; a mode is fixed when the form is created.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/InputChecks.h"
#include "controldata/ControlData.h"
#include "gridform/GridMethods.h"
#include "gridform/GridRules.h"
#include "matrix/CorrelationMatrix.h"
#include "methods/Method.h"
#include "methods/Runner.h"
#include "platform/ReportPicture.h"
#include "results/Metrics_Papers.h"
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
    // Input fields in use (by default the method's numeric inputs) and how many of the first
    // are read back from the control-data file (by default the method's saved inputs).
    virtual int InputCount() const;
    virtual int SavedInputCount() const;
    virtual const std::array<const char*, kInputFieldCount>& Captions() const = 0; // labels 1 to 8
    // The program this worksheet belongs to (title, data file, description, report head).
    virtual const ProgramIdentity& Identity() const = 0;
    std::string Description() const { return Identity().Description; }
    // Whether the report follows the choice of interval (the radio group shows only then).
    virtual bool UsesLimitChoice() const = 0;
    // The 1-based fields beside which the one-letter labels "N" and "r" stand; 0: hidden.
    virtual int SampleSizeLetterField() const { return 0; }
    virtual int CorrelationLetterField() const { return 0; }

    // Checks the texts of the method's inputs (fields 1 to InputCount(), then the choices)
    // through the method's one check loop and keeps the accepted case for Compute.
    InputVerdict<> Check(const std::vector<std::string>& texts);
    // The 0-based field that holds the input of `key`, or -1 when no field does (a choice):
    // where the form puts the focus after a rejection.
    int FieldOfKey(std::string_view key) const;
    // Computes from the values last accepted: "" when done, else the message for the user
    // (no report is written then).
    virtual std::string Compute() = 0;
    // The report of the last computation, starting with the rule line when `areaHasLines`.
    virtual std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const = 0;

    // The picture that goes with the last report (a chart), or none.
    virtual platform::ReportPicture Picture() const { return {}; }
    // The item grid, or null when the mode has none (the fields then hold every input).
    virtual const ItemGridLayout* Grid() const { return nullptr; }
    // The captions of the grid's rows in use for the fields' texts as they stand (fields 1 to
    // InputCount); empty while they do not give a valid shape.
    virtual std::vector<std::string> GridRowCaptions(const std::vector<std::string>&) const { return {}; }
    // The role of the row of this caption: rows of one role are the same row whatever the
    // shape ("Task" of one task is "Task A" of two), so a row's data never move to another role.
    virtual std::string GridRowRole(const std::string& caption) const { return caption; }
    // Values offered in a list beside field k (0-based), which still takes any typed number.
    virtual std::vector<std::string> OfferedValues(int) const { return {}; }
    // Choices below the fields in use, each a caption and its items (the first selected at
    // first); their texts follow the direction choices' in GridEntries::Choices.
    using ChoiceList = GridChoiceList;
    virtual std::vector<ChoiceList> ChoiceLists() const { return {}; }
    // The text field k (0-based) holds at first and after Clear Data ("" for most).
    virtual std::string DefaultFieldText(int) const { return {}; }
    // A grid mode's check of all its entries; it keeps what Compute needs.
    virtual GridVerdict CheckGrid(const GridEntries&) { return {}; }

protected:
    methods::RunOutcome checked_; // the case last checked
};


// A worksheet whose fields, item grid, lists and check are a grid method's (gridform/), the same
// the page shows: the desktop adds its identity, its captions, its report and its picture.
template <class GridOf>
class GridMethodMode : public WorksheetMode {
public:
    const methods::MethodDescription& Method() const override { return grid_.Method(); }
    int InputCount() const override { return static_cast<int>(grid_.FieldCaptions().size()); }
    const ItemGridLayout* Grid() const override { return &grid_.Layout(); }
    std::vector<std::string> GridRowCaptions(const std::vector<std::string>& fields) const override
    {
        return grid_.RowCaptions(fields);
    }
    std::string GridRowRole(const std::string& caption) const override { return grid_.RowRole(caption); }
    std::vector<std::string> OfferedValues(int field) const override { return grid_.OfferedValues(field); }
    std::string DefaultFieldText(int field) const override { return grid_.DefaultFieldText(field); }
    std::vector<ChoiceList> ChoiceLists() const override { return grid_.ChoiceLists(); }
    GridVerdict CheckGrid(const GridEntries& entries) override
    {
        const GridVerdict verdict = grid_.Check(entries);
        checked_ = grid_.Checked();
        return verdict;
    }

protected:
    GridOf grid_;
};

// How a method whose inputs all stand in the eight fields (numbers, in input order) and the
// direction choices below them is shown: its labels, whether its report follows the choice of
// limits, where the letters "N" and "r" stand, which generator stream its draws take, and its
// report of a computed case.
struct FieldLayout {
    std::array<const char*, kInputFieldCount> Captions;
    bool LimitChoice = false;
    int SampleSizeLetterField = 0, CorrelationLetterField = 0;
    // True: the calling thread's stream (the process's), which runs on from one Compute to the
    // next; false: the fixed seeds at every Compute.
    bool ContinuesStream = false;
    estimation::VariateReuse Reuse = estimation::VariateReuse::Off;
    // Whether a computation without a report failed on a score too far from the control mean.
    bool (*ScoreTooFar)(const methods::MethodResult& result) = nullptr;
    std::vector<std::string> (*Report)(const ProgramIdentity& identity, const WorksheetReportHead& head,
                                       const methods::MethodResult& result, bool areaHasLines) = nullptr;
};

// The worksheet of a method laid out in the fields; `layout` outlives it. Compute runs the case
// last checked through the runner.
std::unique_ptr<WorksheetMode> MakeFieldMode(const methods::MethodDescription& method, const FieldLayout& layout,
                                             ProgramIdentity identity);

// The single-task worksheet: the control sample's mean, SD and size and the patient's score;
// the Bayesian estimate on the process's uniform stream, which runs on from one Compute to
// the next.
std::unique_ptr<WorksheetMode> MakeSingleTaskMode(ProgramIdentity identity = SingleTaskIdentity());

} // namespace tarnwick
