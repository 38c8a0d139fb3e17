/*
 * Turns the fields, grid rows and correlation matrix of a form into the inputs of a statistical
 * method, and sends each rejection back to the field or cell it came from. The covariate forms map
 * every place to the index of a method input and let CheckPlacedEntries gather the texts, while
 * the battery form converts its own numbers and hands them over as one data object. Check leaves
 * its outcome in checked_, Compute adds the result to that same outcome, and Case reads the
 * figures out of it, so the three must run in that order.
 */
#include "gridform/GridMethods.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "analysis/Battery.h"
#include "analysis/CovariateAbnormality.h"
#include "checks/CovariateChecks.h"
#include "methods/PowerMethods.h"

namespace tarnwick {

namespace {

// The first column holds the row's name and the other three its numbers, so grid column c belongs
// to number c - 1 of the row.
const ItemGridLayout kBatteryGrid{{"Test", "Mean", "SD", "Patient's score"}, analysis::kBatteryMaxTests};

const ItemGridLayout kCovariateGrid{{"Variable", "Mean", "SD", "Patient's value"}, kMaxCovariateTasks + kMaxCovariates};
const ItemGridLayout kCovariatePowerGrid{{"Variable", "Mean", "SD", "Expected value"},
                                         kMaxCovariateTasks + kMaxCovariates};

// The power's inputs after the test's own: their keys, and the fields that hold the numbers
// among them (the fourth to the sixth; the alternative is a choice).
constexpr const char* kPowerFieldKeys[] = {"target_power", "alpha", "simulations"};
constexpr const char* kPowerAlternativeKey = "alternative";

// A key the method lacks gives Inputs.size(). The callers index Inputs with the answer directly,
// so the key must be one the method has.
std::size_t InputIndex(const methods::MethodDescription& method, std::string_view key)
{
    std::size_t input = 0;
    while (input < method.Inputs.size() && key != method.Inputs[input].Key) ++input;
    return input;
}

} // namespace

// Finds the input by its key, then searches the places for that input's index. Field counts from
// 1, while Row and the matrix positions count from 0. Column is the grid's own column, so the
// first number is column 1, after the name.
GridVerdict PlacedVerdict(const methods::MethodDescription& method, const InputPlaces& places, std::string_view key,
                          const std::string& message)
{
    GridVerdict verdict;
    verdict.Message = message;
    std::size_t input = 0;
    while (input < method.Inputs.size() && key != method.Inputs[input].Key) ++input;
    // A key that names no input still gives a verdict with the message, only without a place to
    // point at.
    if (input == method.Inputs.size()) return verdict;
    for (std::size_t k = 0; k < places.Fields.size(); ++k)
        if (places.Fields[k] == input) verdict.Field = static_cast<int>(k) + 1;
    for (std::size_t r = 0; r < places.Variables.size(); ++r)
        for (std::size_t c = 0; c < 3; ++c)
            if (places.Variables[r][c] == input) verdict.Row = static_cast<int>(r), verdict.Column = static_cast<int>(c) + 1;
    // Correlations are listed pair by pair along the upper triangle, but the place is given below
    // the diagonal, with the later variable as the row. With three variables the pairs are (0,1),
    // (0,2), (1,2), so the correlation at q = 2 is reported at matrix row 2, column 1.
    std::size_t q = 0;
    for (std::size_t i = 0; i < places.Variables.size(); ++i)
        for (std::size_t j = i + 1; j < places.Variables.size() && q < places.Correlations.size(); ++j, ++q)
            if (places.Correlations[q] == input) {
                verdict.InMatrix = true;
                verdict.MatrixRow = static_cast<int>(j), verdict.MatrixColumn = static_cast<int>(i);
            }
    return verdict;
}

// Texts start out empty for every input and are filled from the places, so an input with no place
// reaches the method's check as an empty text. The outcome is written even when the entries are
// refused.
GridVerdict CheckPlacedEntries(const methods::MethodDescription& method, const ItemGridLayout& layout,
                               std::span<const std::string> captions, const InputPlaces& places,
                               const GridEntries& entries, const std::vector<std::string>& choices,
                               methods::RunOutcome& outcome)
{
    std::vector<std::string> texts(method.Inputs.size());
    std::vector<methods::InputShown> shown(method.Inputs.size());
    // Stops at the shortest of the three lists. Fields marked kNoInput only shape the form and
    // have no input to fill.
    for (std::size_t k = 0; k < places.Fields.size() && k < entries.Fields.size() && k < captions.size(); ++k)
        if (const std::size_t input = places.Fields[k]; input != kNoInput) {
            texts[input] = entries.Fields[k];
            shown[input].Caption = captions[k];
        }
    const std::size_t rows = std::min(entries.Rows.size(), places.Variables.size());
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 1; c < kGridValueColumns; ++c) {
            const std::size_t input = places.Variables[r][c - 1];
            texts[input] = entries.Rows[r][c];
            shown[input] = {GridCellCaption(layout, static_cast<int>(c), entries.RowCaptions[r], entries.Rows[r][0]), true};
        }
    // The matrix window reads its own cells; their texts are the correlations' inputs.
    if (entries.MatrixOk) {
        // The pairs must be walked in the same order as in PlacedVerdict, or a refused correlation
        // would be shown in the wrong cell. They are marked required only here, once the matrix
        // has been read.
        std::size_t q = 0;
        for (int i = 0; i < static_cast<int>(rows); ++i)
            for (int j = i + 1; j < static_cast<int>(rows) && q < places.Correlations.size(); ++j) {
                shown[places.Correlations[q]].Required = true;
                texts[places.Correlations[q++]] = entries.Matrix.Text(i, j);
            }
    }
    for (std::size_t k = 0; k < places.Choices.size() && k < choices.size(); ++k)
        if (places.Choices[k] != kNoInput) texts[places.Choices[k]] = choices[k];
    outcome = methods::CheckMethod(method, std::move(texts), shown);
    if (!outcome.Verdict.Ok) return PlacedVerdict(method, places, outcome.Verdict.Key, outcome.Verdict.Message);
    // A matrix that could not be read is reported only after the fields and grid cells have
    // passed, so their errors come first.
    if (!entries.MatrixOk) return MatrixVerdict(entries);
    // The check of the inputs together is optional for a method. It gets no data object here
    // because all the inputs went in as texts.
    if (method.InputsProblem)
        if (const methods::CaseProblem problem = method.InputsProblem(outcome.Verdict.Inputs, nullptr);
            !problem.Message.empty())
            return PlacedVerdict(method, places, problem.Key, problem.Message);
    GridVerdict verdict;
    verdict.Ok = true;
    return verdict;
}

// Returns an empty text on success and the failure message otherwise. The result is cleared before
// the run and again on failure, so figures of an earlier or half-finished run are never left
// behind. Running out of memory is caught first because std::bad_alloc is itself a std::exception.
std::string ComputeCheckedCase(methods::RunOutcome& checked, methods::CaseBuffers& buffers, const methods::RunOptions& options)
{
    checked.Result.reset();
    try {
        methods::ComputeOutcome(checked, buffers, options);
    } catch (const std::bad_alloc&) {
        checked.Result.reset();
        return OutOfMemoryFailure();
    } catch (const std::exception& error) {
        checked.Result.reset();
        return EstimationFailureMessage(error.what(), false);
    }
    return {};
}

const ItemGridLayout& BatteryGrid::Layout() const { return kBatteryGrid; }

// An unreadable or out-of-range count gives no captions, and so no rows.
std::vector<std::string> BatteryGrid::RowCaptions(const std::vector<std::string>& fields) const
{
    const std::optional<int> k =
        fields.empty() ? std::nullopt : CountInField(fields[0], analysis::kBatteryMinTests, analysis::kBatteryMaxTests);
    std::vector<std::string> captions;
    for (int i = 1; k && i <= *k; ++i) captions.push_back("Test " + std::to_string(i));
    return captions;
}

// Fields count from 0 here, so 1 is the cut-off; the same field is 2 in a verdict.
std::vector<std::string> BatteryGrid::OfferedValues(int field) const
{
    if (field != 1) return {};
    return {"1", "2.5", "5", "10", "15.87"};
}

// Stops at the first problem, in the order count, cut-off, grid numbers, matrix, then the inputs
// together. inputs_ is replaced only once the separate readings have all passed.
GridVerdict BatteryGrid::Check(const GridEntries& entries)
{
    const CountField count = CheckCountField(0, kBatteryCountCaption, entries.Fields[0], analysis::kBatteryMinTests,
                                             analysis::kBatteryMaxTests, "The number of tests");
    if (!count.Verdict.Ok) return count.Verdict;
    GridVerdict verdict;
    const FieldConversion cutoff = ConvertInputField(entries.Fields[1], kBatteryCutoffCaption);
    if (cutoff.Error) {
        verdict.Message = cutoff.Message;
        verdict.Field = 2;
        return verdict;
    }
    const GridNumbers numbers = ConvertGridNumbers(kBatteryGrid, entries.RowCaptions, entries.Rows);
    if (!numbers.Verdict.Ok) return numbers.Verdict;
    if (const GridVerdict matrix = MatrixVerdict(entries); !matrix.Ok) return matrix;
    // The grid and the matrix are this form's reader of the method's tests and correlations,
    // the cut-off field its reader of the cut-off.
    analysis::BatteryInputs in;
    for (std::size_t r = 0; r < entries.Rows.size(); ++r) {
        // A test left unnamed takes its row's caption, such as "Test 2".
        const std::string name = TrimInputBlanks(entries.Rows[r][0]);
        in.Tests.push_back({name.empty() ? entries.RowCaptions[r] : name, numbers.Values[r][0], numbers.Values[r][1],
                            numbers.Values[r][2]});
    }
    in.R = entries.Matrix;
    in.CutoffPercent = cutoff.Value;
    inputs_ = std::move(in);
    const methods::MethodDescription& method = Method();
    // The tests and correlations are left blank as texts because inputs_ carries them; only the
    // cut-off goes in as typed.
    checked_ = methods::CheckMethod(method, {"", "", entries.Fields[1]});
    if (const methods::CaseProblem problem = method.InputsProblem(checked_.Verdict.Inputs, &inputs_);
        !problem.Message.empty()) {
        verdict.Message = problem.Message;
        // Input 2 is the cut-off, shown in field 2, and input 1 the correlations, shown in the
        // matrix. A problem with another key keeps its message but points nowhere.
        if (problem.Key == std::string_view(method.Inputs[2].Key)) verdict.Field = 2;
        else if (problem.Key == std::string_view(method.Inputs[1].Key)) verdict.InMatrix = true;
        return verdict;
    }
    verdict.Ok = true;
    return verdict;
}

// Needs an accepted Check first. The options point at inputs_ rather than copying it, so it must
// not change during the run.
std::string BatteryGrid::Compute(methods::CaseBuffers& buffers, unsigned threads, distrib::UniformStream* stream,
                            estimation::Precision precision)
{
    methods::RunOptions options;
    options.Precision = precision;
    options.Threads = threads;
    options.Stream = stream;
    options.Data = &inputs_;
    if (std::string failure = ComputeCheckedCase(checked_, buffers, options); !failure.empty()) return failure;
    return EstimationFailureMessage(checked_.Result->Fatal, false);
}

// Valid only after a Compute that left a result; the next Compute clears it, so the reference must
// not be kept across runs. The cast is unchecked and relies on the method storing a BatteryCase.
const methods::BatteryCase& BatteryGrid::Case() const
{
    return *static_cast<const methods::BatteryCase*>(checked_.Result->Figures.get());
}

const methods::MethodDescription& CovariateGrid::Method() const
{
    return power_ ? methods::CovariatePowerMethod() : methods::CovariateMethod();
}

const ItemGridLayout& CovariateGrid::Layout() const { return power_ ? kCovariatePowerGrid : kCovariateGrid; }

// The order must match places.Fields in Check, which pairs captions with inputs by position.
std::vector<std::string> CovariateGrid::FieldCaptions() const
{
    std::vector<std::string> captions{kCovariateSampleCaption, kCovariateTasksCaption, kCovariateCountCaption};
    if (power_)
        for (const char* key : kPowerFieldKeys) captions.push_back(Method().Inputs[InputIndex(Method(), key)].Caption);
    return captions;
}

// Two tasks and one covariate give "Task A", "Task B", "Covariate 1"; a single task is just
// "Task".
std::vector<std::string> CovariateGrid::RowCaptions(const std::vector<std::string>& fields) const
{
    if (fields.size() < 3) return {};
    const std::optional<int> k = CountInField(fields[1], 1, kMaxCovariateTasks);
    const std::optional<int> m = CountInField(fields[2], 0, kMaxCovariates);
    if (!k || !m) return {};
    std::vector<std::string> captions;
    if (*k == 1) captions.push_back("Task");
    else captions.insert(captions.end(), {"Task A", "Task B"});
    for (int i = 1; i <= *m; ++i) captions.push_back("Covariate " + std::to_string(i));
    return captions;
}

std::vector<std::string> CovariateGrid::OfferedValues(int field) const
{
    if (field == 1) return {"1", "2"};
    if (field == 2) return {"0", "1", "2", "3", "4", "5"};
    return {};
}

// The prior's list must stay first, since Check clears the first choice when there is one task.
std::vector<GridChoiceList> CovariateGrid::ChoiceLists() const
{
    std::vector<GridChoiceList> lists{{kCovariatePriorCaption, {PriorName(Prior::Calibrated), PriorName(Prior::Standard)}}};
    if (power_) {
        const InputDescription& alternative = Method().Inputs[InputIndex(Method(), kPowerAlternativeKey)];
        lists.push_back({alternative.Caption, methods::ChoiceWords(alternative)});
    }
    return lists;
}

// The counts give the shape: which of the method's inputs the grid's rows and the matrix's
// cells hold. Then the method's own check, named by the form's labels, and its check of the
// inputs together; each rejection goes to the field or cell of its input.
GridVerdict CovariateGrid::Check(const GridEntries& entries)
{
    const CountField k =
        CheckCountField(1, kCovariateTasksCaption, entries.Fields[1], 1, kMaxCovariateTasks, "The number of tasks");
    if (!k.Verdict.Ok) return k.Verdict;
    const CountField m =
        CheckCountField(2, kCovariateCountCaption, entries.Fields[2], 0, kMaxCovariates, "The number of covariates");
    if (!m.Verdict.Ok) return m.Verdict;
    const methods::MethodDescription& method = Method();
    placement_ = methods::PlaceCovariateInputs(static_cast<std::size_t>(k.Value), static_cast<std::size_t>(m.Value));
    // Only the sample size is an input of the method; the two counts decide the placement instead.
    InputPlaces places{{0, kNoInput, kNoInput}, placement_.Variables, placement_.Correlations, {placement_.Prior}};
    if (power_) {
        for (const char* key : kPowerFieldKeys) places.Fields.push_back(InputIndex(method, key));
        places.Choices.push_back(InputIndex(method, kPowerAlternativeKey));
    }
    // The method's own choices come last among the form's (the prior, then the power's alternative).
    const std::size_t lists = ChoiceLists().size();
    // Takes the choices from the end: with three given and two lists, own is 1 and the last two
    // are used. With fewer than the lists, all are taken.
    const std::size_t own = entries.Choices.size() >= lists ? entries.Choices.size() - lists : 0;
    std::vector<std::string> choices(entries.Choices.begin() + static_cast<std::ptrdiff_t>(std::min(own, entries.Choices.size())),
                                     entries.Choices.end());
    // One task has no prior: its list says nothing then, as the command line without --prior.
    if (k.Value == 1 && !choices.empty()) choices[0].clear();
    const std::vector<std::string> captions = FieldCaptions();
    const GridVerdict verdict = CheckPlacedEntries(method, Layout(), captions, places, entries, choices, checked_);
    if (!verdict.Ok) return verdict;
    // Names are kept only for accepted entries, and a blank one stays blank here.
    const std::size_t rows = std::min(entries.Rows.size(), placement_.Variables.size());
    names_.clear();
    for (std::size_t r = 0; r < rows; ++r) names_.push_back(TrimInputBlanks(entries.Rows[r][0]));
    return verdict;
}

std::string CovariateGrid::Compute(methods::CaseBuffers& buffers, unsigned threads, distrib::UniformStream* stream,
                            estimation::Precision precision)
{
    methods::RunOptions options;
    options.Precision = precision;
    options.Threads = threads;
    options.Stream = stream;
    if (std::string failure = ComputeCheckedCase(checked_, buffers, options); !failure.empty()) return failure;
    // The power form must leave before Case(), which reads the figures as a CovariateCase.
    if (power_) return EstimationFailureMessage(checked_.Result->Fatal, false);
    // Without the Bayesian figures there is no report, as on the command line.
    const analysis::CovariateFigures& figures = Case().Figures;
    if (!figures.Bayes) return EstimationFailureMessage(figures.Failure.empty() ? "no figures" : figures.Failure, false);
    return {};
}

const methods::CovariateCase& CovariateGrid::Case() const
{
    return *static_cast<const methods::CovariateCase*>(checked_.Result->Figures.get());
}

// Each call makes new forms, owned by the caller and holding their own entries and results.
std::vector<std::unique_ptr<GridMethod>> MakeGridMethods()
{
    std::vector<std::unique_ptr<GridMethod>> grids;
    grids.push_back(std::make_unique<CovariateGrid>());
    grids.push_back(std::make_unique<BatteryGrid>());
    grids.push_back(std::make_unique<CovariatePowerGrid>());
    return grids;
}

} // namespace tarnwick
