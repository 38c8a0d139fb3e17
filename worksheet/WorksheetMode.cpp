/*
 * Answers questions about a worksheet's inputs from its method's description, and runs the check,
 * the computation and the report for modes described by a FieldLayout. The calls share checked_:
 * Check fills it, Compute works on it and ReportLines reads its result, so they must come in that
 * order.
 */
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
    // Choices are picked from lists, not typed in fields, so they do not count; each comparison
    // adds 0 or 1.
    int count = 0;
    for (const InputDescription& input : Method().Inputs) count += !IsChoiceRule(input.Rule);
    return count;
}

int WorksheetMode::SavedInputCount() const
{
    // The form takes the saved inputs to be the leading ones, so a method must list them first for
    // this count to be enough.
    int count = 0;
    for (const InputDescription& input : Method().Inputs) count += input.Saved;
    return count;
}

InputVerdict<> WorksheetMode::Check(const std::vector<std::string>& texts)
{
    // Replaces the previous check whole, its result included; a report must therefore be composed
    // before the next check.
    checked_ = methods::CheckMethod(Method(), texts);
    return checked_.Verdict;
}

int WorksheetMode::FieldOfKey(std::string_view key) const
{
    int field = 0;
    for (const InputDescription& input : Method().Inputs) {
        // Skipped before the keys are compared, so a choice's key gives -1, as an unknown key
        // does. With a field, a choice and a field, the last is field 1.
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
        // With a stream given, successive runs go on drawing from the current one instead of
        // starting it again.
        if (layout_.ContinuesStream) options.Stream = &distrib::CurrentUniformStream();
        // Returns before the result is touched, since a failure here may leave none to read.
        if (std::string failure = ComputeCheckedCase(checked_, buffers, options); !failure.empty()) return failure;
        // Without its main figures a case has no report; what else failed the report names.
        const methods::MethodResult& result = *checked_.Result;
        return EstimationFailureMessage(result.Fatal, !result.Fatal.empty() && layout_.ScoreTooFar(result));
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        // Needs a Compute that returned no failure, because the result is dereferenced unchecked.
        return layout_.Report(identity_, head, *checked_.Result, areaHasLines);
    }

private:
    const methods::MethodDescription& method_;
    const FieldLayout& layout_;
    ProgramIdentity identity_;
};

// Unchecked cast: only for results of SingleTaskMethod that hold figures.
const analysis::CaseFigures& SingleTaskFigures(const methods::MethodResult& result)
{
    return *static_cast<const analysis::CaseFigures*>(result.Figures.get());
}

std::vector<std::string> SingleTaskReport(const ProgramIdentity& identity, const WorksheetReportHead& head,
                                          const methods::MethodResult& result, bool areaHasLines)
{
    ReportContent content;
    content.Identity = identity;
    content.NotesCaption = head.NotesCaption;
    content.NotesLines = head.NotesLines;
    content.Inputs = head.Inputs;
    // Bayes must be present, so this runs only after a computation without a fatal message.
    SetEstimate(content, *SingleTaskFigures(result).Bayes);
    content.Limits = head.Limits;
    return ComposeReportLines(content, areaHasLines);
}

// Limits can be chosen, no field has a letter, and the random stream continues from one Compute to
// the next. Reuse is off to match: shared variates would repeat earlier draws.
const FieldLayout kSingleTaskLayout{
    kInputCaptions, true, 0, 0, true, estimation::VariateReuse::Off,
    [](const methods::MethodResult& result) { return SingleTaskFigures(result).ScoreTooFar; }, SingleTaskReport};

} // namespace

std::unique_ptr<WorksheetMode> MakeFieldMode(const methods::MethodDescription& method, const FieldLayout& layout,
                                             ProgramIdentity identity)
{
    // Only the identity is moved in; the method and the layout are kept by reference.
    return std::make_unique<FieldMode>(method, layout, std::move(identity));
}

std::unique_ptr<WorksheetMode> MakeSingleTaskMode(ProgramIdentity identity)
{
    return MakeFieldMode(methods::SingleTaskMethod(), kSingleTaskLayout, std::move(identity));
}

} // namespace tarnwick

namespace tarnwick {


} // namespace tarnwick
