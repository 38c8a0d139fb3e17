#include "worksheet/CovariateMode.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "analysis/CovariateAbnormality.h"
#include "checks/CovariateChecks.h"
#include "methods/Runner.h"

namespace tarnwick {

namespace {

constexpr std::array<const char*, kInputFieldCount> kCovariateCaptions{
    kCovariateSampleCaption, kCovariateTasksCaption, kCovariateCountCaption, "Input 4",
    "Input 5",               "Input 6 :",            "Input 7 :",            "Input 8 :",
};

const ItemGridLayout kCovariateGrid{{"Variable", "Mean", "SD", "Patient's value"},
                                    kMaxCovariateTasks + kMaxCovariates};

} // namespace

std::vector<std::string> CovariateGridRowCaptions(const std::vector<std::string>& fields)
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

CovariateCounts CheckCovariateCounts(const std::vector<std::string>& fields)
{
    CovariateCounts counts;
    const CountField k =
        CheckCountField(1, kCovariateTasksCaption, fields[1], 1, kMaxCovariateTasks, "The number of tasks");
    counts.Verdict = k.Verdict;
    if (!k.Verdict.Ok) return counts;
    const CountField m =
        CheckCountField(2, kCovariateCountCaption, fields[2], 0, kMaxCovariates, "The number of covariates");
    counts.Verdict = m.Verdict;
    counts.Tasks = k.Value;
    counts.Covariates = m.Value;
    return counts;
}

std::string CovariateGridRowRole(const std::string& caption) { return caption == "Task" ? "Task A" : caption; }

std::vector<std::string> CovariateOfferedValues(int field)
{
    if (field == 1) return {"1", "2"};
    if (field == 2) return {"0", "1", "2", "3", "4", "5"};
    return {};
}

std::string CovariateDefaultFieldText(int field) { return field == 1 ? "1" : field == 2 ? "1" : ""; }

namespace {

class CovariateMode final : public WorksheetMode {
public:
    explicit CovariateMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    const methods::MethodDescription& Method() const override { return methods::CovariateMethod(); }
    // The sample size and the two counts; the rest stands in the grid and the matrix window.
    int InputCount() const override { return 3; }
    int SavedInputCount() const override { return 3; }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kCovariateCaptions; }
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return false; }
    int SampleSizeLetterField() const override { return 1; }
    const ItemGridLayout* Grid() const override { return &kCovariateGrid; }

    std::vector<std::string> GridRowCaptions(const std::vector<std::string>& fields) const override
    {
        return CovariateGridRowCaptions(fields);
    }
    std::string GridRowRole(const std::string& caption) const override { return CovariateGridRowRole(caption); }
    std::vector<std::string> OfferedValues(int field) const override { return CovariateOfferedValues(field); }
    std::string DefaultFieldText(int field) const override { return CovariateDefaultFieldText(field); }
    std::vector<ChoiceList> ChoiceLists() const override
    {
        return {{kCovariatePriorCaption, {PriorName(Prior::Calibrated), PriorName(Prior::Standard)}}};
    }

    // The counts give the shape: which of the method's inputs the grid's rows and the matrix's
    // cells hold. Then the method's own check, named by the form's labels, and its check of
    // the inputs together; each rejection goes to the field or cell of its input.
    GridVerdict CheckGrid(const GridEntries& entries) override
    {
        const CovariateCounts counts = CheckCovariateCounts(entries.Fields);
        if (!counts.Verdict.Ok) return counts.Verdict;
        placement_ = methods::PlaceCovariateInputs(static_cast<std::size_t>(counts.Tasks),
                                                   static_cast<std::size_t>(counts.Covariates));
        const InputPlaces places{{0}, placement_.Variables, placement_.Correlations, {placement_.Prior}};
        const GridVerdict verdict = CheckPlacedEntries(Method(), kCovariateGrid, kCovariateCaptions, places, entries,
                                                       {entries.Choices.empty() ? "" : entries.Choices.back()}, checked_);
        if (!verdict.Ok) return verdict;
        const std::size_t rows = std::min(entries.Rows.size(), placement_.Variables.size());
        names_.clear();
        for (std::size_t r = 0; r < rows; ++r) names_.push_back(TrimInputBlanks(entries.Rows[r][0]));
        return verdict;
    }

    std::string Compute() override
    {
        checked_.Result.reset();
        try {
            methods::ComputeOutcome(checked_, buffers_);
        } catch (const std::bad_alloc&) {
            checked_.Result.reset();
            return OutOfMemoryFailure();
        }
        // Without the Bayesian figures there is no report, as on the command line.
        const analysis::CovariateFigures& figures = Case().Figures;
        if (!figures.Bayes) return EstimationFailureMessage(figures.Failure.empty() ? "no figures" : figures.Failure, false);
        return {};
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        const methods::CovariateCase& computed = Case();
        CovariateInputs in = computed.Inputs;
        for (std::size_t i = 0; i < names_.size(); ++i)
            (i < in.Tasks.size() ? in.Tasks[i] : in.Covariates[i - in.Tasks.size()]).Name = names_[i];
        // The report quotes the inputs as they were typed, as the command line's does.
        const std::vector<std::string>& typed = checked_.Texts;
        CovariateReportContent content;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        CovariateInputTexts texts;
        texts.N = typed[0];
        for (const std::array<std::size_t, 3>& v : placement_.Variables)
            texts.Variables.push_back({typed[v[0]], typed[v[1]], typed[v[2]]});
        for (const std::size_t r : placement_.Correlations) texts.Correlations.push_back(typed[r]);
        content.Texts = std::move(texts);
        return ComposeCovariateReportLines(content, in, computed.Figures, areaHasLines);
    }

private:
    const methods::CovariateCase& Case() const
    {
        return *static_cast<const methods::CovariateCase*>(checked_.Result->Figures.get());
    }

    ProgramIdentity identity_;
    methods::CovariatePlacement placement_;
    std::vector<std::string> names_; // the rows' names, as the report shows them
    methods::CaseBuffers buffers_;
};

} // namespace

std::unique_ptr<WorksheetMode> MakeCovariateMode(ProgramIdentity identity)
{
    return std::make_unique<CovariateMode>(std::move(identity));
}

} // namespace tarnwick
