#include "worksheet/CovariateMode.h"

#include <cmath>
#include <new>

#include "analysis/CovariateAbnormality.h"
#include "checks/CovariateChecks.h"

namespace tarnwick {

namespace {

constexpr InputDescription kCovariateFields[] = {
    {"n", "", kCovariateSampleCaption, "", InputRule::Number, true},
    {"tasks", "", kCovariateTasksCaption, "", InputRule::Number, true},
    {"covariates", "", kCovariateCountCaption, "", InputRule::Number, true},
};

const methods::MethodDescription& CovariateFields()
{
    static const methods::MethodDescription description{"covariates", "", kCovariateFields, {}, nullptr, nullptr};
    return description;
}

constexpr std::array<const char*, kInputFieldCount> kCovariateCaptions{
    kCovariateSampleCaption, kCovariateTasksCaption, kCovariateCountCaption, "Input 4",
    "Input 5",               "Input 6 :",            "Input 7 :",            "Input 8 :",
};

const ItemGridLayout kCovariateGrid{{"Variable", "Mean", "SD", "Patient's value"},
                                    kMaxCovariateTasks + kMaxCovariates};

class CovariateMode final : public WorksheetMode {
public:
    explicit CovariateMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    const methods::MethodDescription& Method() const override { return CovariateFields(); }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kCovariateCaptions; }
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return false; }
    int SampleSizeLetterField() const override { return 1; }
    const ItemGridLayout* Grid() const override { return &kCovariateGrid; }

    std::vector<std::string> GridRowCaptions(const std::vector<std::string>& fields) const override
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

    std::string GridRowRole(const std::string& caption) const override
    {
        return caption == "Task" ? "Task A" : caption;
    }

    std::vector<std::string> OfferedValues(int field) const override
    {
        if (field == 1) return {"1", "2"};
        if (field == 2) return {"0", "1", "2", "3", "4", "5"};
        return {};
    }
    std::string DefaultFieldText(int field) const override { return field == 1 ? "1" : field == 2 ? "1" : ""; }
    std::vector<ChoiceList> ChoiceLists() const override
    {
        return {{kCovariatePriorCaption, {PriorName(Prior::Calibrated), PriorName(Prior::Standard)}}};
    }

    GridVerdict CheckGrid(const GridEntries& entries) override
    {
        GridVerdict verdict;
        const FieldConversion n = ConvertInputField(entries.Fields[0], kCovariateSampleCaption);
        if (n.Error) {
            verdict.Message = n.Message;
            verdict.Field = 1;
            return verdict;
        }
        const CountField k = CheckCountField(1, kCovariateTasksCaption, entries.Fields[1], 1, kMaxCovariateTasks,
                                             "The number of tasks");
        if (!k.Verdict.Ok) return k.Verdict;
        const CountField m = CheckCountField(2, kCovariateCountCaption, entries.Fields[2], 0, kMaxCovariates,
                                             "The number of covariates");
        if (!m.Verdict.Ok) return m.Verdict;
        const GridNumbers numbers = ConvertGridNumbers(kCovariateGrid, entries.RowCaptions, entries.Rows);
        if (!numbers.Verdict.Ok) return numbers.Verdict;
        if (const GridVerdict matrix = MatrixVerdict(entries); !matrix.Ok) return matrix;
        CovariateInputs in;
        in.N = n.Value;
        for (std::size_t r = 0; r < entries.Rows.size(); ++r) {
            CovariateVariable v{TrimInputBlanks(entries.Rows[r][0]), numbers.Values[r][0], numbers.Values[r][1],
                                numbers.Values[r][2]};
            (static_cast<int>(r) < k.Value ? in.Tasks : in.Covariates).push_back(std::move(v));
        }
        in.Correlations = entries.Matrix.Values();
        if (const std::optional<Prior> prior = PriorFromText(entries.Choices.empty() ? "" : entries.Choices.back()))
            in.Prior = *prior;
        verdict.Message = CovariateInputProblem(in);
        if (!verdict.Message.empty()) {
            // A sample too small (or not whole) is the sample size's field to correct.
            if (n.Value != std::trunc(n.Value) || n.Value < MinimumCovariateSampleSize(k.Value, m.Value, in.Prior))
                verdict.Field = 1;
            else if (verdict.Message.find("positive definite") != std::string::npos)
                verdict.InMatrix = true;
            return verdict;
        }
        // The report quotes the inputs as they were typed, as the command line's does.
        CovariateInputTexts texts;
        texts.N = entries.Fields[0];
        for (const GridRowTexts& row : entries.Rows) texts.Variables.push_back({row[1], row[2], row[3]});
        const int size = entries.Matrix.Size();
        for (int i = 0; i < size; ++i)
            for (int j = i + 1; j < size; ++j) texts.Correlations.push_back(entries.Matrix.Text(i, j));
        texts_ = std::move(texts);
        inputs_ = std::move(in);
        verdict.Ok = true;
        return verdict;
    }

    std::string Compute() override
    {
        try {
            figures_ = analysis::ComputeCovariateTest(inputs_, 0, buffers_);
        } catch (const std::bad_alloc&) {
            return OutOfMemoryFailure();
        }
        // Without the Bayesian figures there is no report, as on the command line.
        if (!figures_.Bayes) return EstimationFailureMessage(figures_.Failure.empty() ? "no figures" : figures_.Failure, false);
        return {};
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        CovariateReportContent content;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        content.Texts = texts_;
        return ComposeCovariateReportLines(content, inputs_, figures_, areaHasLines);
    }

private:
    ProgramIdentity identity_;
    CovariateInputs inputs_;
    CovariateInputTexts texts_;
    analysis::CovariateFigures figures_;
    analysis::CovariateBuffers buffers_;
};

} // namespace

std::unique_ptr<WorksheetMode> MakeCovariateMode(ProgramIdentity identity)
{
    return std::make_unique<CovariateMode>(std::move(identity));
}

} // namespace tarnwick
