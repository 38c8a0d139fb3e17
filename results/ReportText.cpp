#include "results/ReportText.h"

#include "analysis/CaseFigures.h"
#include "checks/InputChecks.h"
#include "common/NumberFormat.h"
#include "results/FigureLines.h"

namespace tarnwick {

Extended OneTailedP(Extended P) { return P <= 0.5L ? P : 1 - P; }

std::string FormatPValue(Extended p, char separator)
{
    return FormatOutputNumber(OutputKind::Probability, p, separator);
}

std::string FormatFigure(Extended value, char separator)
{
    return FormatOutputNumber(OutputKind::Figure, value, separator);
}

namespace {

// The single-task outputs of a Bayesian estimate (the classical ones missing).
std::vector<analysis::Field> EstimateOutputs(Extended P, double twoSidedLower, double twoSidedUpper,
                                             double oneSidedLower, double oneSidedUpper)
{
    analysis::CaseFigures figures;
    figures.Bayes = estimation::AbnormalityEstimate{P, twoSidedLower, twoSidedUpper, oneSidedLower, oneSidedUpper};
    return analysis::TaskFields(figures);
}

} // namespace

void AppendReportHead(std::vector<std::string>& lines, const ProgramIdentity& identity, const std::string& notesCaption,
                      const std::vector<std::string>& notesLines, const std::vector<ReportInputField>& inputs,
                      bool areaHasLines)
{
    if (areaHasLines) lines.emplace_back(kReportRule);
    lines.emplace_back();
    lines.push_back(identity.ProgramTitle);
    lines.emplace_back();
    lines.push_back(identity.ReportHead);
    lines.push_back(std::string(" ") + identity.Reference.FirstLine);
    lines.push_back(std::string(" ") + identity.Reference.SecondLine);
    lines.emplace_back();
    if (!notesLines.empty()) {
        lines.push_back(" " + notesCaption + " " + notesLines.front());
        for (std::size_t i = 1; i < notesLines.size(); ++i) lines.push_back(std::string(15, ' ') + notesLines[i]);
        lines.emplace_back(" ");
    }
    lines.emplace_back(" INPUTS:");
    for (const ReportInputField& field : inputs)
        if (field.Visible) lines.push_back(FormatInputLine(field.Caption, field.Text));
    lines.emplace_back();
    lines.emplace_back();
}

std::vector<std::string> ComposeReportLines(const ReportContent& content, bool areaHasLines)
{
    std::vector<std::string> lines;
    AppendReportHead(lines, content.Identity, content.NotesCaption, content.NotesLines, content.Inputs, areaHasLines);
    lines.emplace_back(" OUTPUTS:");
    lines.emplace_back(" Bayesian p values (akin to frequentist significance test):");
    const std::vector<analysis::Field> outputs = EstimateOutputs(content.P, content.TwoSidedLower, content.TwoSidedUpper,
                                                                 content.OneSidedLower, content.OneSidedUpper);
    AddFigureLine(lines, FigureSentence(outputs, {"one_tailed_p"}));
    AddFigureLine(lines, FigureSentence(outputs, {"two_tailed_p"}));
    lines.emplace_back();
    AddFigureLine(lines, FigureLine(outputs, {"point_estimate_pct"}, " Bayesian point estimate of "));
    switch (content.Limits) {
    case LimitChoice::TwoSided:
        AddFigureLine(lines, FigureSentence(outputs, {"two_sided_lower_pct"}));
        AddFigureLine(lines, FigureSentence(outputs, {"two_sided_upper_pct"}));
        break;
    case LimitChoice::OneSidedLower: AddFigureLine(lines, FigureSentence(outputs, {"one_sided_lower_pct"})); break;
    case LimitChoice::OneSidedUpper: AddFigureLine(lines, FigureSentence(outputs, {"one_sided_upper_pct"})); break;
    }
    lines.emplace_back();
    return lines;
}

} // namespace tarnwick
