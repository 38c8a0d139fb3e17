#include "worksheet/PowerMode.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>

#include "analysis/CaseFigures.h"
#include "chart/PowerCurve.h"
#include "checks/CovariateChecks.h"
#include "common/Text.h"
#include "methods/PowerMethods.h"
#include "worksheet/CovariateMode.h"

namespace tarnwick {

namespace {

constexpr int kSampleSizeField = 4;

// The fields' captions are the method's numeric inputs', the unused field's the template's.
std::array<const char*, kInputFieldCount> PowerCaptions()
{
    std::array<const char*, kInputFieldCount> captions = kInputCaptions;
    std::size_t k = 0;
    for (const InputDescription& input : methods::DeficitPowerMethod().Inputs)
        if (!IsChoiceRule(input.Rule) && k < captions.size()) captions[k++] = input.Caption;
    return captions;
}

// The power curve of a computed case; none when a point of it cannot be computed (the report
// stands without its curve).
std::optional<chart::PowerCurveChart> CurveOf(const methods::MethodResult& result)
{
    const auto& computed = *static_cast<const methods::PowerCase*>(result.Figures.get());
    try {
        return chart::PowerCurveChart{methods::PowerCurveTitle(computed), methods::PowerCurveOfCase(computed)};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Computes a checked power case (the fixed seeds, as the command line) and its curve: "" when
// done, else the message for the user. The report stands without its curve when that fails.
std::string ComputePowerCase(methods::RunOutcome& checked, methods::CaseBuffers& buffers,
                             std::optional<chart::PowerCurveChart>& curve)
{
    curve.reset();
    if (std::string failure = ComputeCheckedCase(checked, buffers); !failure.empty()) return failure;
    const methods::MethodResult& result = *checked.Result;
    if (!result.Fatal.empty()) return EstimationFailureMessage(analysis::PlainFailureText(result.Fatal), false);
    try {
        curve = CurveOf(result);
    } catch (const std::bad_alloc&) {
        checked.Result.reset();
        return OutOfMemoryFailure();
    }
    return {};
}

class PowerMode final : public WorksheetMode {
public:
    explicit PowerMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    const methods::MethodDescription& Method() const override { return methods::DeficitPowerMethod(); }
    const std::array<const char*, kInputFieldCount>& Captions() const override
    {
        static const std::array<const char*, kInputFieldCount> captions = PowerCaptions();
        return captions;
    }
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return false; }
    int SampleSizeLetterField() const override { return kSampleSizeField; }

    std::vector<ChoiceList> ChoiceLists() const override
    {
        std::vector<ChoiceList> lists;
        for (const InputDescription& input : Method().Inputs)
            if (input.Rule == InputRule::Choice) lists.push_back({input.Caption, methods::ChoiceWords(input)});
        return lists;
    }

    std::string Compute() override
    {
        methods::CaseBuffers buffers;
        return ComputePowerCase(checked_, buffers, curve_);
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        const auto& computed = *static_cast<const methods::PowerCase*>(checked_.Result->Figures.get());
        PowerReportContent content = computed.Report;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        content.Inputs = head.Inputs;
        // A field left blank (n or the target, alpha, the studies) is left out, as on the command line.
        for (ReportInputField& field : content.Inputs)
            if (TrimInputBlanks(field.Text).empty()) field.Visible = false;
        // Then the lists' choices, as the command line shows those given.
        const auto inputs = Method().Inputs;
        for (std::size_t i = 0; i < inputs.size() && i < checked_.Verdict.Inputs.size(); ++i)
            if (inputs[i].Rule == InputRule::Choice)
                content.Inputs.push_back({true, inputs[i].Caption,
                                          methods::ChoiceWords(inputs[i])[static_cast<std::size_t>(checked_.Verdict.Inputs[i])]});
        return ComposePowerReportLines(content, computed.Figures, areaHasLines);
    }

    platform::ReportPicture Picture() const override
    {
        if (!curve_) return {};
        return chart::PowerCurvePicture(*curve_);
    }

private:
    ProgramIdentity identity_;
    std::optional<chart::PowerCurveChart> curve_;
};

std::size_t InputOfKey(const methods::MethodDescription& method, std::string_view key)
{
    for (std::size_t i = 0; i < method.Inputs.size(); ++i)
        if (key == method.Inputs[i].Key) return i;
    return kNoInput;
}

// A power worksheet: its Compute (the fixed seeds, as the command line) with the power curve,
// the method's own report of the inputs as typed and the curve as its picture, over a mode
// (`Base`) that gives its fields, grid and check.
template <class Base>
class PowerWorksheet : public Base {
public:
    explicit PowerWorksheet(ProgramIdentity identity) : identity_(std::move(identity)) {}
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return false; }
    std::string Compute() override { return ComputePowerCase(this->checked_, buffers_, curve_); }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        methods::ReportChoices choices;
        choices.NotesLines = head.NotesLines;
        std::vector<std::string> lines = this->Method().Report(this->checked_.Texts, *this->checked_.Result, choices).Lines;
        if (areaHasLines) lines.insert(lines.begin(), kReportRule);
        return lines;
    }

    platform::ReportPicture Picture() const override
    {
        if (!curve_) return {};
        return chart::PowerCurvePicture(*curve_);
    }

private:
    ProgramIdentity identity_;
    methods::CaseBuffers buffers_;
    std::optional<chart::PowerCurveChart> curve_;
};

// The lists of the method's choice inputs `keys`, each with the input's caption and words.
std::vector<WorksheetMode::ChoiceList> ListsOf(const methods::MethodDescription& method,
                                               std::initializer_list<std::string_view> keys)
{
    std::vector<WorksheetMode::ChoiceList> lists;
    for (const std::string_view key : keys) {
        const InputDescription& input = method.Inputs[InputOfKey(method, key)];
        lists.push_back({input.Caption, methods::ChoiceWords(input)});
    }
    return lists;
}

// ---- The difference tests: tasks A and B in the grid, the rest in the fields ----

// The grid left of the fields, whose captions are short enough; the correlation is a field.
const ItemGridLayout kDifferenceGrid{{"Task", "Mean", "SD", "Expected score"}, 2, false, {16, 24, 412, 92}};

constexpr std::array<const char*, kInputFieldCount> kDifferenceCaptions{
    "Correlation between the tasks:", "Sample size of the control sample:", "Target power:", "Alpha:",
    "Simulated studies:",             "Input 6 :",                          "Input 7 :",     "Input 8 :",
};
constexpr std::string_view kDifferenceFieldKeys[] = {"r", "n", "target_power", "alpha", "simulations"};
constexpr std::string_view kDifferenceRowKeys[2][3] = {{"mean_a", "sd_a", "expected_score_a"},
                                                        {"mean_b", "sd_b", "expected_score_b"}};

// Its inputs stand in the fields and the grid as its places say (CheckPlacedEntries).
class DifferencePowerMode final : public PowerWorksheet<WorksheetMode> {
public:
    explicit DifferencePowerMode(ProgramIdentity identity) : PowerWorksheet(std::move(identity))
    {
        for (const std::string_view key : kDifferenceFieldKeys) places_.Fields.push_back(InputOfKey(method_, key));
        for (const auto& row : kDifferenceRowKeys)
            places_.Variables.push_back({InputOfKey(method_, row[0]), InputOfKey(method_, row[1]), InputOfKey(method_, row[2])});
        for (const std::string_view key : {"alternative", "test", "prior"}) places_.Choices.push_back(InputOfKey(method_, key));
    }
    const methods::MethodDescription& Method() const override { return method_; }
    int InputCount() const override { return static_cast<int>(std::size(kDifferenceFieldKeys)); }
    int SavedInputCount() const override { return 2; } // the correlation and n, as the method keeps them
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kDifferenceCaptions; }
    int SampleSizeLetterField() const override { return 2; }
    int CorrelationLetterField() const override { return 1; }
    const ItemGridLayout* Grid() const override { return &kDifferenceGrid; }
    std::vector<std::string> GridRowCaptions(const std::vector<std::string>&) const override
    {
        return {"Task A", "Task B"};
    }
    std::vector<ChoiceList> ChoiceLists() const override { return ListsOf(method_, {"alternative", "test", "prior"}); }

    GridVerdict CheckGrid(const GridEntries& entries) override
    {
        // Only the Bayesian test has a prior: the list says nothing for the others, as the
        // command line without --prior.
        std::vector<std::string> choices = entries.Choices;
        if (choices.size() > 2 && choices[1] != "bayesian") choices[2].clear();
        const std::vector<std::string> captions(kDifferenceCaptions.begin(), kDifferenceCaptions.end());
        return CheckPlacedEntries(method_, kDifferenceGrid, captions, places_, entries, choices, checked_);
    }

private:
    const methods::MethodDescription& method_ = methods::DifferencePowerMethod();
    InputPlaces places_;
};

// ---- The tests allowing for covariates: the covariate worksheet's rows and matrix ----

// The covariate power's fields, grid, lists and check are CovariatePowerGrid's, as the page's
// are; this mode puts its grid above the matrix window's button, left of the fields.
class CovariatePowerMode final : public PowerWorksheet<GridMethodMode<CovariatePowerGrid>> {
public:
    explicit CovariatePowerMode(ProgramIdentity identity)
        : PowerWorksheet(std::move(identity)), layout_(grid_.Layout()), fieldCaptions_(grid_.FieldCaptions()),
          captions_(kInputCaptions)
    {
        layout_.At = {16, 24, 412, 218};
        for (std::size_t k = 0; k < fieldCaptions_.size() && k < captions_.size(); ++k)
            captions_[k] = fieldCaptions_[k].c_str();
    }
    int SavedInputCount() const override { return 3; } // n and the two counts
    const std::array<const char*, kInputFieldCount>& Captions() const override { return captions_; }
    int SampleSizeLetterField() const override { return 1; }
    const ItemGridLayout* Grid() const override { return &layout_; }

private:
    ItemGridLayout layout_;
    std::vector<std::string> fieldCaptions_;
    std::array<const char*, kInputFieldCount> captions_;
};

} // namespace

const char* PowerFamilyText(PowerFamily family)
{
    switch (family) {
    case PowerFamily::Difference: return "difference";
    case PowerFamily::Covariates: return "with covariates";
    case PowerFamily::Deficit: break;
    }
    return "deficit";
}

ProgramIdentity PowerIdentityOf(PowerFamily family)
{
    ProgramIdentity identity = PowerIdentity();
    if (family == PowerFamily::Difference) identity.DataFileName = "tarnwick-power-difference.txt";
    else if (family == PowerFamily::Covariates) identity.DataFileName = "tarnwick-power-covariates.txt";
    return identity;
}

std::unique_ptr<WorksheetMode> MakeDifferencePowerMode(ProgramIdentity identity)
{
    return std::make_unique<DifferencePowerMode>(std::move(identity));
}

std::unique_ptr<WorksheetMode> MakeCovariatePowerMode(ProgramIdentity identity)
{
    return std::make_unique<CovariatePowerMode>(std::move(identity));
}

std::unique_ptr<WorksheetMode> MakePowerModeOf(PowerFamily family)
{
    switch (family) {
    case PowerFamily::Difference: return MakeDifferencePowerMode();
    case PowerFamily::Covariates: return MakeCovariatePowerMode();
    case PowerFamily::Deficit: break;
    }
    return MakePowerMode(PowerIdentityOf(family));
}

std::unique_ptr<WorksheetMode> MakePowerMode(ProgramIdentity identity)
{
    return std::make_unique<PowerMode>(std::move(identity));
}

} // namespace tarnwick
