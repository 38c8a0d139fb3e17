#include "worksheet/BatteryMode.h"

#include <new>
#include <string_view>

#include "analysis/Battery.h"
#include "chart/ProfileChart.h"
#include "results/BatteryReport.h"
#include "methods/Runner.h"
#include "results/Metrics_Papers.h"

namespace tarnwick {

namespace {

constexpr std::array<const char*, kInputFieldCount> kBatteryCaptions{
    kBatteryCountCaption, kBatteryCutoffCaption, "Input 3", "Input 4", "Input 5", "Input 6 :", "Input 7 :", "Input 8 :",
};

const ItemGridLayout kBatteryGrid{{"Test", "Mean", "SD", "Patient's score"}, analysis::kBatteryMaxTests};

class BatteryMode final : public WorksheetMode {
public:
    explicit BatteryMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    const methods::MethodDescription& Method() const override { return methods::BatteryBaseRateMethod(); }
    // The number of tests and the cut-off; the tests stand in the grid, their correlations in
    // the matrix window.
    int InputCount() const override { return 2; }
    int SavedInputCount() const override { return 2; }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kBatteryCaptions; }
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return false; }
    const ItemGridLayout* Grid() const override { return &kBatteryGrid; }

    std::vector<std::string> GridRowCaptions(const std::vector<std::string>& fields) const override
    {
        const std::optional<int> k =
            fields.empty() ? std::nullopt : CountInField(fields[0], analysis::kBatteryMinTests, analysis::kBatteryMaxTests);
        std::vector<std::string> captions;
        for (int i = 1; k && i <= *k; ++i) captions.push_back("Test " + std::to_string(i));
        return captions;
    }

    std::vector<std::string> OfferedValues(int field) const override
    {
        if (field != 1) return {};
        return {"1", "2.5", "5", "10", "15.87"};
    }
    std::string DefaultFieldText(int field) const override { return field == 1 ? "5" : ""; }

    GridVerdict CheckGrid(const GridEntries& entries) override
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
        // The grid and the matrix window are this form's reader of the method's tests and
        // correlations, the cut-off field its reader of the cut-off.
        analysis::BatteryInputs in;
        for (std::size_t r = 0; r < entries.Rows.size(); ++r) {
            const std::string name = TrimInputBlanks(entries.Rows[r][0]);
            in.Tests.push_back({name.empty() ? entries.RowCaptions[r] : name, numbers.Values[r][0], numbers.Values[r][1],
                                numbers.Values[r][2]});
        }
        in.R = entries.Matrix;
        in.CutoffPercent = cutoff.Value;
        inputs_ = std::move(in);
        const methods::MethodDescription& method = Method();
        checked_ = methods::CheckMethod(method, {"", "", entries.Fields[1]});
        if (const methods::CaseProblem problem = method.InputsProblem(checked_.Verdict.Inputs, &inputs_);
            !problem.Message.empty()) {
            verdict.Message = problem.Message;
            if (problem.Key == std::string_view(method.Inputs[2].Key)) verdict.Field = 2;
            else if (problem.Key == std::string_view(method.Inputs[1].Key)) verdict.InMatrix = true;
            return verdict;
        }
        verdict.Ok = true;
        return verdict;
    }

    std::string Compute() override
    {
        checked_.Result.reset();
        try {
            methods::CaseBuffers buffers;
            methods::RunOptions options;
            options.Data = &inputs_;
            methods::ComputeOutcome(checked_, buffers, options);
        } catch (const std::bad_alloc&) {
            checked_.Result.reset();
            return OutOfMemoryFailure();
        } catch (const std::exception& error) {
            checked_.Result.reset();
            return EstimationFailureMessage(error.what(), false);
        }
        return EstimationFailureMessage(checked_.Result->Fatal, false);
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        const methods::BatteryCase& computed = Case();
        BatteryReportContent content;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        return ComposeBatteryReportLines(content, computed.Inputs, computed.Result, areaHasLines);
    }

    platform::ReportPicture Picture() const override
    {
        const methods::BatteryCase& computed = Case();
        return chart::ChartPicture(chart::BatteryProfileChart(computed.Inputs, computed.Result));
    }

private:
    const methods::BatteryCase& Case() const
    {
        return *static_cast<const methods::BatteryCase*>(checked_.Result->Figures.get());
    }

    ProgramIdentity identity_;
    analysis::BatteryInputs inputs_; // what the grid, the matrix window and the cut-off field read
};

} // namespace

std::unique_ptr<WorksheetMode> MakeBatteryMode(ProgramIdentity identity)
{
    return std::make_unique<BatteryMode>(std::move(identity));
}

} // namespace tarnwick
