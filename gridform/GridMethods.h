#pragma once
// The methods entered in the item grid and the matrix window, for every front end: their
// fields, the grid's rows for the fields' counts, the check of all the entries through the
// method's one check loop (each rejection pointing at its field, grid cell or matrix cell) and
// the computation of the case last checked through the runner. No Qt.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gridform/GridRules.h"
#include "methods/Method.h"
#include "methods/Runner.h"

namespace tarnwick {

inline constexpr const char* kBatteryCountCaption = "Number of tests in the battery:";
inline constexpr const char* kBatteryCutoffCaption = "Cut-off for an abnormally low score (percentile):";

inline constexpr const char* kCovariateSampleCaption = "Sample size of the control sample:";
inline constexpr const char* kCovariateTasksCaption = "Number of tasks (1 or 2):";
inline constexpr const char* kCovariateCountCaption = "Number of covariates (0 to 5):";
inline constexpr const char* kCovariatePriorCaption = "Prior (two tasks):";

// Computes a checked case through the runner with `options`: "" when it has a result (which
// may still be Fatal), else the message for the user (memory ran out, or the method failed),
// the result cleared. Every worksheet's and the page's Compute goes through it.
std::string ComputeCheckedCase(methods::RunOutcome& checked, methods::CaseBuffers& buffers,
                               const methods::RunOptions& options = {});

// Which of a method's inputs each place of a grid worksheet holds: each field in use (kNoInput
// for a field of the layout's own, such as a count), each grid row's mean, SD and value, the
// matrix's correlations (pairs i < j of the rows, row by row) and each list.
inline constexpr std::size_t kNoInput = static_cast<std::size_t>(-1);
struct InputPlaces {
    std::vector<std::size_t> Fields;
    std::vector<std::array<std::size_t, 3>> Variables;
    std::vector<std::size_t> Correlations;
    std::vector<std::size_t> Choices;
};

// A grid worksheet's check through the method's one check loop: each entry's text goes to the
// input its place holds, named by the place's label (the fields' `captions`, a cell's
// GridCellCaption), the cells of the rows in use and the correlations the matrix window read
// required; `choices` are the texts the lists give their inputs. Then the matrix window's own
// verdict, then the method's check of the inputs together. The first rejection stands at the
// place of its input; `outcome` keeps the case checked.
GridVerdict CheckPlacedEntries(const methods::MethodDescription& method, const ItemGridLayout& layout,
                               std::span<const std::string> captions, const InputPlaces& places,
                               const GridEntries& entries, const std::vector<std::string>& choices,
                               methods::RunOutcome& outcome);

// The rejection `message` of the method's input `key`, at the field, grid cell or matrix cell
// that `places` puts it in (none of them for a list's input).
GridVerdict PlacedVerdict(const methods::MethodDescription& method, const InputPlaces& places, std::string_view key,
                          const std::string& message);

// A choice below the fields: its caption and its items (the first selected at first).
struct GridChoiceList {
    const char* Caption;
    std::vector<std::string> Items;
};

class GridMethod {
public:
    virtual ~GridMethod() = default;

    virtual const methods::MethodDescription& Method() const = 0;
    virtual const ItemGridLayout& Layout() const = 0;
    // The captions of the fields in use, in order.
    virtual std::vector<std::string> FieldCaptions() const = 0;
    // The captions of the grid's rows in use for the fields' texts as they stand; empty while
    // they do not give a valid shape.
    virtual std::vector<std::string> RowCaptions(const std::vector<std::string>& fields) const = 0;
    // The role of the row of this caption: rows of one role are the same row whatever the
    // shape ("Task" of one task is "Task A" of two), so a row's data never move to another role.
    virtual std::string RowRole(const std::string& caption) const { return caption; }
    // Values offered in a list beside field k (0-based), which still takes any typed number.
    virtual std::vector<std::string> OfferedValues(int) const { return {}; }
    // The text field k (0-based) holds at first and after Clear Data.
    virtual std::string DefaultFieldText(int) const { return {}; }
    virtual std::vector<GridChoiceList> ChoiceLists() const { return {}; }

    // Checks every entry and keeps the accepted case for Compute.
    virtual GridVerdict Check(const GridEntries& entries) = 0;
    // Computes the case last accepted on `threads` (0: one per core) with the given storage and
    // generator stream (null: the fixed seeds): "" when done, else the message for the user.
    virtual std::string Compute(methods::CaseBuffers& buffers, unsigned threads, distrib::UniformStream* stream,
                                estimation::Precision precision = estimation::Precision::Fast) = 0;
    // The case last checked, and its result after Compute.
    const methods::RunOutcome& Checked() const { return checked_; }
    // The variables' names as the report shows them (for the methods that name them).
    virtual std::vector<std::string> ReportNames() const { return {}; }

protected:
    methods::RunOutcome checked_;
};

// The battery's base rates: the number of tests and the cut-off in the fields, a row per test
// (name, mean, SD, the patient's score) and the tests' correlations.
class BatteryGrid final : public GridMethod {
public:
    const methods::MethodDescription& Method() const override { return methods::BatteryBaseRateMethod(); }
    const ItemGridLayout& Layout() const override;
    std::vector<std::string> FieldCaptions() const override { return {kBatteryCountCaption, kBatteryCutoffCaption}; }
    std::vector<std::string> RowCaptions(const std::vector<std::string>& fields) const override;
    std::vector<std::string> OfferedValues(int field) const override;
    std::string DefaultFieldText(int field) const override { return field == 1 ? "5" : ""; }
    GridVerdict Check(const GridEntries& entries) override;
    std::string Compute(methods::CaseBuffers& buffers, unsigned threads, distrib::UniformStream* stream,
                        estimation::Precision precision = estimation::Precision::Fast) override;
    // The computed battery (after a Compute without a message).
    const methods::BatteryCase& Case() const;

private:
    analysis::BatteryInputs inputs_; // what the grid, the matrix and the cut-off field read
};

// The test allowing for covariates: the control sample's size and the numbers of tasks and
// covariates in the fields, the prior, a row per task and covariate and their correlations.
// Its power (CovariatePowerGrid) has the same grid, the patient's expected scores in the last
// column, and the power's fields and choice after the test's.
class CovariateGrid : public GridMethod {
public:
    CovariateGrid() = default;
    const methods::MethodDescription& Method() const override;
    const ItemGridLayout& Layout() const override;
    std::vector<std::string> FieldCaptions() const override;
    std::vector<std::string> RowCaptions(const std::vector<std::string>& fields) const override;
    std::string RowRole(const std::string& caption) const override { return caption == "Task" ? "Task A" : caption; }
    std::vector<std::string> OfferedValues(int field) const override;
    std::string DefaultFieldText(int field) const override { return field == 1 ? "1" : field == 2 ? "1" : ""; }
    std::vector<GridChoiceList> ChoiceLists() const override;
    GridVerdict Check(const GridEntries& entries) override;
    std::string Compute(methods::CaseBuffers& buffers, unsigned threads, distrib::UniformStream* stream,
                        estimation::Precision precision = estimation::Precision::Fast) override;
    std::vector<std::string> ReportNames() const override { return names_; }
    // The computed case (after a Compute without a message) and where its inputs stand.
    const methods::CovariateCase& Case() const;
    const methods::CovariatePlacement& Placement() const { return placement_; }

protected:
    explicit CovariateGrid(bool power) : power_(power) {}

private:
    bool power_ = false;
    methods::CovariatePlacement placement_;
    std::vector<std::string> names_; // the rows' names, as the report shows them
};

// The power of the tests allowing for covariates, entered as the test is: the control sample's
// size (or the target power), the counts, alpha and the simulated studies in the fields, the
// prior and the alternative.
class CovariatePowerGrid final : public CovariateGrid {
public:
    CovariatePowerGrid() : CovariateGrid(true) {}
};

// Every method entered in the grid, in the method list's order: a new one of each.
std::vector<std::unique_ptr<GridMethod>> MakeGridMethods();

} // namespace tarnwick
