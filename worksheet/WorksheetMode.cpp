#include "worksheet/WorksheetMode.h"

#include <exception>
#include <new>

#include "analysis/CommonScale.h"
#include "checks/Metrics_Papers.h"
#include "distrib/ArgumentError.h"
#include "estimation/BayesianAbnormality.h"

namespace tarnwick {

namespace {

// The message for an estimation that failed; the library's own text stays at its end.
std::string EstimationFailure(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error)) return OutOfMemoryFailure();
    const auto* argument = dynamic_cast<const distrib::EArgumentError*>(&error);
    if (argument && argument->MessageNo() == distrib::kArgumentTooLarge)
        return "The patient's score lies too many standard deviations from the control mean for the "
               "computation: the result would be 0% or 100%. No report was written.\r\r(Message " +
               std::to_string(argument->MessageNo()) + ": " + error.what() + ")";
    return std::string("The computation could not be carried out; no report was written.\r\r(") + error.what() + ")";
}

class SingleTaskMode final : public WorksheetMode {
public:
    int InputCount() const override { return kComputeInputCount; }
    int SavedInputCount() const override { return 3; }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kInputCaptions; }
    std::string Description() const override { return DescriptionText(); }
    bool UsesLimitChoice() const override { return true; }

    WorksheetVerdict Check(const std::vector<std::string>& texts) override
    {
        std::array<std::string, kComputeInputCount> inputs;
        for (int k = 0; k < kComputeInputCount; ++k) inputs[k] = texts.at(k);
        const InputVerdict verdict = CheckComputeInputs(inputs);
        inputs_ = verdict.Inputs;
        return {verdict.Ok, verdict.Field, verdict.Message};
    }

    std::string Compute() override
    {
        // A huge or tiny SD is computed at a common scale that leaves every figure as it is.
        const auto [m, s, n, x] = analysis::InComputableScale(inputs_);
        long double P = 0;
        try {
            std::vector<double> draws(estimation::kDrawCount);
            // The process stream: each computation continues where the last one stopped.
            estimation::BayesianAbnormality(n, estimation::kDrawCount, P, m, s, x, draws);
            estimate_ = estimation::ReadEstimate(P, draws);
        } catch (const std::exception& error) {
            return EstimationFailure(error);
        }
        return {};
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        ReportContent content;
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
    ComputeInputs inputs_;
    estimation::AbnormalityEstimate estimate_;
};

} // namespace

std::string OutOfMemoryFailure()
{
    return "There was not enough memory for the computation; no report was written.";
}

std::unique_ptr<WorksheetMode> MakeSingleTaskMode() { return std::make_unique<SingleTaskMode>(); }

std::string DescriptionText()
{
    return "This program is one of three programs that accompany the paper by " + PublicationReferenceText() +
           "  The program is used to draw inferences concerning the difference between the scores of a patient "
           "and a control sample."
           "  It provides a point estimate of the percentage of the control population that would exhibit a lower "
           "score than the patient;"
           " it also provides an interval estimate of this quantity."
           "  The control sample data are saved to file."
           " These data are read back in to the program when it is re-run (so it can be used with additional "
           "patients)."
           "  If you want to enter new control data then click on \"Clear Data\"."
           " The methods are computationally intensive, so there will typically be a few seconds delay before the "
           "results are displayed."
           " The results can be viewed on screen, printed or saved to file.";
}

} // namespace tarnwick
