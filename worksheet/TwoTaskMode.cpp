#include "worksheet/TwoTaskMode.h"

#include <new>

#include "analysis/Dissociation.h"
#include "checks/DissociationChecks.h"
#include "checks/Metrics_Papers.h"
#include "results/DissociationReport.h"

namespace tarnwick {

namespace {

constexpr int kSampleSizeField = 6;
constexpr int kCorrelationField = 5;

class TwoTaskMode final : public WorksheetMode {
public:
    int InputCount() const override { return kDissociationInputCount; }
    int SavedInputCount() const override { return 6; }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kDissociationInputCaptions; }
    std::string Description() const override { return DissociationDescriptionText(); }
    // The report gives the two-sided limits of the difference test only.
    bool UsesLimitChoice() const override { return false; }
    int SampleSizeLetterField() const override { return kSampleSizeField; }
    int CorrelationLetterField() const override { return kCorrelationField; }

    WorksheetVerdict Check(const std::vector<std::string>& texts) override
    {
        std::array<std::string, kDissociationInputCount> inputs;
        for (int k = 0; k < kDissociationInputCount; ++k) inputs[k] = texts.at(k);
        const DissociationVerdict verdict = CheckDissociationInputs(inputs);
        inputs_ = verdict.Inputs;
        return {verdict.Ok, verdict.Field, verdict.Message};
    }

    std::string Compute() override
    {
        try {
            analysis::DissociationBuffers buffers;
            figures_ = analysis::ComputeDissociation(inputs_, 0, buffers);
        } catch (const std::bad_alloc&) {
            return OutOfMemoryFailure();
        }
        // As on the command line: without the Bayesian figures there is no report; a missing
        // classical figure is named in the report itself.
        if (!figures_.BayesFailure.empty())
            return "The computation could not be carried out; no report was written.\r\r(" + figures_.BayesFailure +
                   ")";
        return {};
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        DissociationReportContent content;
        content.Title = ProgramTitle;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        content.Inputs = head.Inputs;
        return ComposeDissociationReportLines(content, figures_, areaHasLines);
    }

private:
    DissociationInputs inputs_;
    analysis::DissociationFigures figures_;
};

} // namespace

void AssignDissociationStartupStrings()
{
    ProgramTitle = kDissociationTitle;
    DataFileName = kDissociationDataFileName;
}

std::unique_ptr<WorksheetMode> MakeTwoTaskMode() { return std::make_unique<TwoTaskMode>(); }

std::string DissociationDescriptionText()
{
    return "This program is one of the programs that accompany the paper by " + PublicationReferenceText() +
           "  The program tests whether the difference between a patient's scores on two tasks is abnormal "
           "compared with the differences in a control sample."
           "  It gives the unstandardised and the revised standardised difference tests and a Bayesian "
           "standardised difference test, with a point and interval estimate of the percentage of the control "
           "population that would show a difference below the patient's,"
           " and it classifies the pattern as a classical dissociation, a strong dissociation or neither."
           "  Enter the control sample's means and standard deviations on the two tasks, the correlation between "
           "the tasks (r) and the sample size (N), then the patient's two scores."
           "  The control sample data are saved to file."
           " These data are read back in to the program when it is re-run (so it can be used with additional "
           "patients)."
           "  If you want to enter new control data then click on \"Clear Data\"."
           " The methods are computationally intensive, so there will typically be a few seconds delay before the "
           "results are displayed."
           " The results can be viewed on screen, printed or saved to file.";
}

} // namespace tarnwick
