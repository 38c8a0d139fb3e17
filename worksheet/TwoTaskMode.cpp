/*
 * Describes the two-task worksheet as data and hands it to the general field mode, which calls
 * back for the too-far test and the report lines after a computation.
 */
#include "worksheet/TwoTaskMode.h"

#include "analysis/Dissociation.h"
#include "checks/DissociationChecks.h"
#include "results/DissociationReport.h"

namespace tarnwick {

namespace {

// Counted from 1: four means and SDs come first, so the correlation is field 5 and the size field
// 6.
constexpr int kSampleSizeField = 6;
constexpr int kCorrelationField = 5;

// The cast is unchecked: the result must come from TwoTaskMethod and hold its figures.
const analysis::DissociationFigures& TwoTaskFigures(const methods::MethodResult& result)
{
    return *static_cast<const analysis::DissociationFigures*>(result.Figures.get());
}

std::vector<std::string> TwoTaskReport(const ProgramIdentity& identity, const WorksheetReportHead& head,
                                       const methods::MethodResult& result, bool areaHasLines)
{
    DissociationReportContent content;
    content.Identity = identity;
    content.NotesCaption = head.NotesCaption;
    content.NotesLines = head.NotesLines;
    content.Inputs = head.Inputs;
    return ComposeDissociationReportLines(content, TwoTaskFigures(result), areaHasLines);
}

// The report gives the two-sided limits of the difference test only. Every Compute starts from
// the fixed seeds, as the command line's does, so a recent case's variates may be shared.
const FieldLayout kTwoTaskLayout{kDissociationInputCaptions,
                                 false,
                                 kSampleSizeField,
                                 kCorrelationField,
                                 false,
                                 estimation::VariateReuse::On,
                                 [](const methods::MethodResult& result) {
                                     // One task too far is enough. The mode asks only when the
                                     // result has a fatal message, so the figures must exist then
                                     // too.
                                     const analysis::DissociationFigures& f = TwoTaskFigures(result);
                                     return f.TaskA.ScoreTooFar || f.TaskB.ScoreTooFar;
                                 },
                                 TwoTaskReport};

} // namespace

std::unique_ptr<WorksheetMode> MakeTwoTaskMode(ProgramIdentity identity)
{
    // The mode keeps references to the method and the layout, so both must outlive it.
    return MakeFieldMode(methods::TwoTaskMethod(), kTwoTaskLayout, std::move(identity));
}

} // namespace tarnwick
