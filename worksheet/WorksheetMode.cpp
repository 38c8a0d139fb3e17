#include "worksheet/WorksheetMode.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "analysis/CaseFigures.h"
#include "distrib/ArgumentError.h"
#include "distrib/UniformRandom.h"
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
    checked_ = methods::CheckMethod(Method(), texts);
    return checked_.Verdict;
}

int WorksheetMode::FieldOfKey(std::string_view key) const
{
    int field = 0;
    for (const InputDescription& input : Method().Inputs) {
        if (IsChoiceRule(input.Rule)) continue;
        if (key == input.Key) return field;
        ++field;
    }
    return -1;
}

namespace {

class FieldMode final : public WorksheetMode {
public:
    FieldMode(const methods::MethodDescription& method, const FieldLayout& layout, ProgramIdentity identity)
        : method_(method), layout_(layout), identity_(std::move(identity))
    {
    }
    const methods::MethodDescription& Method() const override { return method_; }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return layout_.Captions; }
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return layout_.LimitChoice; }
    int SampleSizeLetterField() const override { return layout_.SampleSizeLetterField; }
    int CorrelationLetterField() const override { return layout_.CorrelationLetterField; }

    std::string Compute() override
    {
        methods::CaseBuffers buffers;
        methods::RunOptions options;
        options.Reuse = layout_.Reuse;
        if (layout_.ContinuesStream) options.Stream = &distrib::CurrentUniformStream();
        if (std::string failure = ComputeCheckedCase(checked_, buffers, options); !failure.empty()) return failure;
        // Without its main figures a case has no report; what else failed the report names.
        const methods::MethodResult& result = *checked_.Result;
        return EstimationFailureMessage(result.Fatal, !result.Fatal.empty() && layout_.ScoreTooFar(result));
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        return layout_.Report(identity_, head, *checked_.Result, areaHasLines);
    }

private:
    const methods::MethodDescription& method_;
    const FieldLayout& layout_;
    ProgramIdentity identity_;
};

const analysis::CaseFigures& SingleTaskFigures(const methods::MethodResult& result)
{
    return *static_cast<const analysis::CaseFigures*>(result.Figures.get());
}

std::vector<std::string> SingleTaskReport(const ProgramIdentity& identity, const WorksheetReportHead& head,
                                          const methods::MethodResult& result, bool areaHasLines)
{
    const estimation::AbnormalityEstimate& estimate = *SingleTaskFigures(result).Bayes;
    ReportContent content;
    content.Identity = identity;
    content.NotesCaption = head.NotesCaption;
    content.NotesLines = head.NotesLines;
    content.Inputs = head.Inputs;
    content.P = estimate.P;
    content.TwoSidedLower = estimate.TwoSidedLower;
    content.TwoSidedUpper = estimate.TwoSidedUpper;
    content.OneSidedLower = estimate.OneSidedLower;
    content.OneSidedUpper = estimate.OneSidedUpper;
    content.Limits = head.Limits;
    return ComposeReportLines(content, areaHasLines);
}

const FieldLayout kSingleTaskLayout{
    kInputCaptions, true, 0, 0, true, estimation::VariateReuse::Off,
    [](const methods::MethodResult& result) { return SingleTaskFigures(result).ScoreTooFar; }, SingleTaskReport};

} // namespace

std::unique_ptr<WorksheetMode> MakeFieldMode(const methods::MethodDescription& method, const FieldLayout& layout,
                                             ProgramIdentity identity)
{
    return std::make_unique<FieldMode>(method, layout, std::move(identity));
}

std::unique_ptr<WorksheetMode> MakeSingleTaskMode(ProgramIdentity identity)
{
    return MakeFieldMode(methods::SingleTaskMethod(), kSingleTaskLayout, std::move(identity));
}

} // namespace tarnwick

namespace tarnwick {

GridVerdict PlacedVerdict(const methods::MethodDescription& method, const InputPlaces& places, std::string_view key,
                          const std::string& message)
{
    GridVerdict verdict;
    verdict.Message = message;
    std::size_t input = 0;
    while (input < method.Inputs.size() && key != method.Inputs[input].Key) ++input;
    if (input == method.Inputs.size()) return verdict;
    for (std::size_t k = 0; k < places.Fields.size(); ++k)
        if (places.Fields[k] == input) verdict.Field = static_cast<int>(k) + 1;
    for (std::size_t r = 0; r < places.Variables.size(); ++r)
        for (std::size_t c = 0; c < 3; ++c)
            if (places.Variables[r][c] == input) verdict.Row = static_cast<int>(r), verdict.Column = static_cast<int>(c) + 1;
    std::size_t q = 0;
    for (std::size_t i = 0; i < places.Variables.size(); ++i)
        for (std::size_t j = i + 1; j < places.Variables.size() && q < places.Correlations.size(); ++j, ++q)
            if (places.Correlations[q] == input) {
                verdict.InMatrix = true;
                verdict.MatrixRow = static_cast<int>(j), verdict.MatrixColumn = static_cast<int>(i);
            }
    return verdict;
}

GridVerdict CheckPlacedEntries(const methods::MethodDescription& method, const ItemGridLayout& layout,
                               const std::array<const char*, kInputFieldCount>& captions, const InputPlaces& places,
                               const GridEntries& entries, const std::vector<std::string>& choices,
                               methods::RunOutcome& outcome)
{
    std::vector<std::string> texts(method.Inputs.size());
    std::vector<methods::InputShown> shown(method.Inputs.size());
    for (std::size_t k = 0; k < places.Fields.size() && k < entries.Fields.size(); ++k)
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
    if (!entries.MatrixOk) return MatrixVerdict(entries);
    if (method.InputsProblem)
        if (const methods::CaseProblem problem = method.InputsProblem(outcome.Verdict.Inputs, nullptr);
            !problem.Message.empty())
            return PlacedVerdict(method, places, problem.Key, problem.Message);
    GridVerdict verdict;
    verdict.Ok = true;
    return verdict;
}

} // namespace tarnwick
