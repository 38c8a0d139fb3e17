/*
 * Connects the generic worksheet to the two-task dissociation analysis. The base class converts
 * the field texts into values_ when it checks them; Compute turns those into figures_, and
 * ReportLines formats whatever the last computation left there. The calls must therefore go check,
 * compute, report.
 */
#include "worksheet/TwoTaskMode.h"

#include <new>

#include "analysis/Dissociation.h"
#include "checks/DissociationChecks.h"
#include "results/DissociationReport.h"

namespace tarnwick {

namespace {

// Field numbers count from 1: the two means and two SDs take fields 1 to 4, so the correlation is
// 5 and the sample size 6.
constexpr int kSampleSizeField = 6;
constexpr int kCorrelationField = 5;

class TwoTaskMode final : public WorksheetMode {
public:
    const methods::MethodDescription& Method() const override { return methods::TwoTaskMethod(); }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kDissociationInputCaptions; }
    explicit TwoTaskMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    const ProgramIdentity& Identity() const override { return identity_; }
    // The report gives the two-sided limits of the difference test only.
    bool UsesLimitChoice() const override { return false; }
    int SampleSizeLetterField() const override { return kSampleSizeField; }
    int CorrelationLetterField() const override { return kCorrelationField; }

    std::string Compute() override
    {
        // When ComputeDissociation throws, nothing is assigned and figures_ still holds the
        // previous run, so no report may follow a non-empty return.
        try {
            analysis::DissociationBuffers buffers;
            figures_ = analysis::ComputeDissociation(ToDissociationInputs(values_), 0, buffers);
        } catch (const std::bad_alloc&) {
            return OutOfMemoryFailure();
        }
        // As on the command line: without the Bayesian figures there is no report; a missing
        // classical figure is named in the report itself.
        return EstimationFailureMessage(figures_.BayesFailure, figures_.TaskA.ScoreTooFar || figures_.TaskB.ScoreTooFar);
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        // head.Limits is not passed on, in step with UsesLimitChoice returning false.
        DissociationReportContent content;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        content.Inputs = head.Inputs;
        return ComposeDissociationReportLines(content, figures_, areaHasLines);
    }

private:
    ProgramIdentity identity_;
    analysis::DissociationFigures figures_;
};

} // namespace

std::unique_ptr<WorksheetMode> MakeTwoTaskMode(ProgramIdentity identity)
{
    return std::make_unique<TwoTaskMode>(std::move(identity));
}

} // namespace tarnwick
