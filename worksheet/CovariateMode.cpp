/*
 * Puts the covariate method on the worksheet by handing its work to CovariateGrid. The free
 * functions answer from one shared constant grid, while each mode object works on its own grid_,
 * which holds the checked texts, the computed case and their placement. ReportLines reads that
 * state back, so it belongs after a successful check and Compute.
 */
#include "worksheet/CovariateMode.h"

#include "checks/CovariateChecks.h"

namespace tarnwick {

namespace {

// Needs kInputFieldCount entries, one per field. The last five belong to fields this mode does not
// use, which LoadPreviousData hides.
constexpr std::array<const char*, kInputFieldCount> kCovariateCaptions{
    kCovariateSampleCaption, kCovariateTasksCaption, kCovariateCountCaption, "Input 4",
    "Input 5",               "Input 6 :",            "Input 7 :",            "Input 8 :",
};

const CovariateGrid& TheCovariateGrid()
{
    // Built on the first call and shared by the free functions below; being const, it carries
    // nothing from one call to the next.
    static const CovariateGrid grid;
    return grid;
}

} // namespace

std::vector<std::string> CovariateGridRowCaptions(const std::vector<std::string>& fields)
{
    return TheCovariateGrid().RowCaptions(fields);
}
std::string CovariateGridRowRole(const std::string& caption) { return TheCovariateGrid().RowRole(caption); }
std::vector<std::string> CovariateOfferedValues(int field) { return TheCovariateGrid().OfferedValues(field); }
std::string CovariateDefaultFieldText(int field) { return TheCovariateGrid().DefaultFieldText(field); }

// Reads fields[1] and fields[2], so at least three texts must be passed; the sample size in
// fields[0] is not checked here.
CovariateCounts CheckCovariateCounts(const std::vector<std::string>& fields)
{
    CovariateCounts counts;
    const CountField k =
        CheckCountField(1, kCovariateTasksCaption, fields[1], 1, kMaxCovariateTasks, "The number of tasks");
    counts.Verdict = k.Verdict;
    // The first rejection wins: the covariates are not looked at and both counts stay 0.
    if (!k.Verdict.Ok) return counts;
    const CountField m =
        CheckCountField(2, kCovariateCountCaption, fields[2], 0, kMaxCovariates, "The number of covariates");
    // Replaces the tasks' verdict, which was Ok. Both counts are filled in even when this one
    // rejects, so test Verdict.Ok before using them. 3 tasks with 0 covariates is accepted.
    counts.Verdict = m.Verdict;
    counts.Tasks = k.Value;
    counts.Covariates = m.Value;
    return counts;
}

namespace {

// The method's fields, grid and checks are CovariateGrid's; this mode shows them on the desktop.
class CovariateMode final : public GridMethodMode<CovariateGrid> {
public:
    explicit CovariateMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    // The sample size and the two counts; the rest stands in the grid and the matrix window.
    int SavedInputCount() const override { return 3; }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kCovariateCaptions; }
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return false; }
    // Counted from 1, so this is the sample size field, the first caption.
    int SampleSizeLetterField() const override { return 1; }
    std::string Compute() override { return grid_.Compute(buffers_, 0, nullptr); }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        const methods::CovariateCase& computed = grid_.Case();
        const std::vector<std::string> names = grid_.ReportNames();
        // A copy, so that naming the variables for the report leaves the computed case as it was.
        CovariateInputs in = computed.Inputs;
        for (std::size_t i = 0; i < names.size(); ++i)
            (i < in.Tasks.size() ? in.Tasks[i] : in.Covariates[i - in.Tasks.size()]).Name = names[i];
        // The report quotes the inputs as they were typed, as the command line's does.
        const std::vector<std::string>& typed = grid_.Checked().Texts;
        const methods::CovariatePlacement& placement = grid_.Placement();
        CovariateReportContent content;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        CovariateInputTexts texts;
        texts.N = typed[0];
        // The placement holds indexes into the flat list of typed texts, three per variable and
        // one per correlation, so it must come from the same check as that list.
        for (const std::array<std::size_t, 3>& v : placement.Variables)
            texts.Variables.push_back({typed[v[0]], typed[v[1]], typed[v[2]]});
        for (const std::size_t r : placement.Correlations) texts.Correlations.push_back(typed[r]);
        content.Texts = std::move(texts);
        return ComposeCovariateReportLines(content, in, computed.Figures, areaHasLines);
    }

private:
    ProgramIdentity identity_;
    methods::CaseBuffers buffers_;
};

} // namespace

std::unique_ptr<WorksheetMode> MakeCovariateMode(ProgramIdentity identity)
{
    return std::make_unique<CovariateMode>(std::move(identity));
}

} // namespace tarnwick
