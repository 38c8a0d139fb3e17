#include "results/CovariateReport.h"

namespace tarnwick {

ProgramIdentity CovariateIdentity()
{
    ProgramIdentity identity;
    identity.ProgramTitle = kCovariateTitle;
    identity.DataFileName = "tarnwick-covariates.txt";
    identity.Description = DescriptionOpening("the programs", identity.Reference) + SharedDescriptionSentences();
    return identity;
}

std::vector<std::string> ComposeCovariateReportLines(const CovariateReportContent& content, const CovariateInputs&,
                                                     const analysis::CovariateFigures&, bool areaHasLines)
{
    std::vector<std::string> lines;
    AppendReportHead(lines, content.Identity, content.NotesCaption, content.NotesLines, {}, areaHasLines);
    return lines;
}

} // namespace tarnwick
