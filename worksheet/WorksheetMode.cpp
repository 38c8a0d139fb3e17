#include "worksheet/WorksheetMode.h"

#include <cmath>
#include <exception>
#include <new>

#include "analysis/CaseFigures.h"
#include "analysis/CommonScale.h"
#include "distrib/ArgumentError.h"
#include "estimation/BayesianAbnormality.h"
#include "methods/Runner.h"

namespace tarnwick {

int WorksheetMode::InputCount() const
{
    int count = 0;
    for (const InputDescription& input : Method().Inputs) count += !IsChoiceRule(input.Rule);
    return count;
}

int WorksheetMode::SavedInputCount() const
{
    int count = 0;
    for (const InputDescription& input : Method().Inputs) count += input.Saved;
    return count;
}

InputVerdict<> WorksheetMode::Check(const std::vector<std::string>& texts)
{
    InputVerdict<> verdict = methods::CheckMethodInputs(Method(), texts);
    values_ = verdict.Inputs;
    return verdict;
}

std::string EstimationFailureMessage(const std::string& error, bool scoreTooFar)
{
    if (error.empty()) return {};
    if (scoreTooFar)
        return std::string(analysis::kScoreTooFarSentence) + " No report was written.\r\r(Message " +
               std::to_string(distrib::kArgumentTooLarge) + ": " + error + ")";
    return "The computation could not be carried out; no report was written.\r\r(" + error + ")";
}

namespace {

class SingleTaskMode final : public WorksheetMode {
public:
    const methods::MethodDescription& Method() const override { return methods::SingleTaskMethod(); }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kInputCaptions; }
    explicit SingleTaskMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return true; }

    std::string Compute() override
    {
        // A huge or tiny SD is computed at a common scale that leaves every figure as it is.
        const auto [m, s, n, x] = analysis::InComputableScale(ToComputeInputs(values_));
        long double P = 0;
        try {
            std::vector<double> draws(estimation::kDrawCount);
            // The process stream: each computation continues where the last one stopped.
            P = estimation::BayesianAbnormality({n, m, s, x}, draws).P;
            estimate_ = estimation::ReadEstimate(P, draws);
        } catch (const std::bad_alloc&) {
            return OutOfMemoryFailure();
        } catch (const std::exception& error) {
            const auto* argument = dynamic_cast<const distrib::EArgumentError*>(&error);
            return EstimationFailureMessage(error.what(),
                                            argument && argument->MessageNo() == distrib::kArgumentTooLarge);
        }
        return {};
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        ReportContent content;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        content.Inputs = head.Inputs;
        content.P = estimate_.P;
        content.TwoSidedLower = estimate_.TwoSidedLower;
        content.TwoSidedUpper = estimate_.TwoSidedUpper;
        content.OneSidedLower = estimate_.OneSidedLower;
        content.OneSidedUpper = estimate_.OneSidedUpper;
        content.Limits = head.Limits;
        return ComposeReportLines(content, areaHasLines);
    }

private:
    ProgramIdentity identity_;
    estimation::AbnormalityEstimate estimate_;
};

} // namespace

std::string OutOfMemoryFailure()
{
    return "There was not enough memory for the computation; no report was written.";
}

std::unique_ptr<WorksheetMode> MakeSingleTaskMode(ProgramIdentity identity)
{
    return std::make_unique<SingleTaskMode>(std::move(identity));
}

} // namespace tarnwick

namespace tarnwick {

std::string GridCellCaption(const ItemGridLayout& layout, int column, const std::string& rowCaption,
                            const std::string& name)
{
    std::string caption = std::string(layout.ColumnCaptions[static_cast<std::size_t>(column)]) + " of " + rowCaption;
    const std::string trimmed = TrimInputBlanks(name);
    if (!trimmed.empty() && trimmed != rowCaption) caption += " (" + trimmed + ")";
    return caption + ":";
}

GridVerdict MatrixVerdict(const GridEntries& entries)
{
    GridVerdict verdict;
    verdict.Ok = entries.MatrixOk;
    if (!entries.MatrixOk) {
        verdict.Message = entries.MatrixMessage;
        verdict.InMatrix = true;
        verdict.MatrixRow = entries.MatrixRow;
        verdict.MatrixColumn = entries.MatrixColumn;
    }
    return verdict;
}

GridNumbers ConvertGridNumbers(const ItemGridLayout& layout, const std::vector<std::string>& captions,
                               const std::vector<GridRowTexts>& rows)
{
    GridNumbers numbers;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::array<double, 3> values{};
        for (int c = 1; c < kGridValueColumns; ++c) {
            const std::string label = GridCellCaption(layout, c, captions[r], rows[r][0]);
            const std::string& text = rows[r][static_cast<std::size_t>(c)];
            const FieldConversion conversion = ConvertInputField(text, label);
            std::string problem = conversion.Error ? conversion.Message : std::string();
            if (problem.empty() && c == 2) problem = PositiveSDProblem(label, conversion.Value, conversion.Text);
            if (!problem.empty()) {
                numbers.Verdict.Message = problem;
                numbers.Verdict.Row = static_cast<int>(r);
                numbers.Verdict.Column = c;
                return numbers;
            }
            values[static_cast<std::size_t>(c - 1)] = conversion.Value;
        }
        numbers.Values.push_back(values);
    }
    numbers.Verdict.Ok = true;
    return numbers;
}

std::optional<int> CountInField(const std::string& text, int low, int high)
{
    const std::string trimmed = TrimInputBlanks(text);
    if (trimmed.empty() || trimmed.size() > 2 || trimmed.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(trimmed);
    if (value < low || value > high) return std::nullopt;
    return value;
}

CountField CheckCountField(int k, const std::string& caption, const std::string& text, int low, int high,
                           const std::string& what)
{
    CountField count;
    count.Verdict.Field = k + 1;
    const FieldConversion conversion = ConvertInputField(text, caption);
    if (conversion.Error) {
        count.Verdict.Message = conversion.Message;
        return count;
    }
    if (conversion.Value != std::trunc(conversion.Value) || conversion.Value < low || conversion.Value > high) {
        count.Verdict.Message = "INPUT ERROR\r(  " + caption + "  " + conversion.Text + "  )\r" + what +
                                " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                                ".";
        return count;
    }
    count.Value = static_cast<int>(conversion.Value);
    count.Verdict.Field = 0;
    count.Verdict.Ok = true;
    return count;
}

} // namespace tarnwick
