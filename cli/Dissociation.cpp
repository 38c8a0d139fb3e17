/*
 * Connects the two-task case to the shared method code: the run and the column names both come
 * from methods::TwoTaskMethod(), while the report lines can also be composed from texts and
 * figures already at hand.
 */
#include "cli/Dissociation.h"

#include "cli/MethodCommand.h"
#include "methods/Method.h"
#include "results/DissociationReport.h"

namespace tarnwick::cli {

std::vector<std::string> DissociationReportLines(const DissociationTexts& texts,
                                                 const analysis::DissociationFigures& figures)
{
    DissociationReportContent content;
    // Captions and texts are paired by index, so both must keep the same input order.
    for (int i = 0; i < kDissociationInputCount; ++i)
        content.Inputs.push_back({true, kDissociationInputCaptions[i], texts[i]});
    return ComposeDissociationReportLines(content, figures, false);
}

std::vector<std::string> DissociationResultColumns() { return methods::TwoTaskMethod().ResultColumns(); }

int RunDissociation(const DissociationOptions& options, std::ostream& out, std::ostream& err)
{
    return RunMethodCommand(methods::TwoTaskMethod(), {options.Inputs.begin(), options.Inputs.end()}, options.Json,
                            options.Precision, {}, out, err);
}

} // namespace tarnwick::cli
