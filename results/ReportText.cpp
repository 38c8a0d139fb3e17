#include "results/ReportText.h"

#include "checks/InputChecks.h"
#include "checks/Metrics_Papers.h"
#include "common/NumberFormat.h"

namespace tarnwick {

long double OneTailedP(long double P) { return P <= 0.5L ? P : 1 - P; }

void AppendReportHead(std::vector<std::string>& lines, const std::string& title, const std::string& notesCaption,
                      const std::vector<std::string>& notesLines, const std::vector<ReportInputField>& inputs,
                      bool areaHasLines)
{
    if (areaHasLines) lines.emplace_back(kReportRule);
    lines.emplace_back();
    lines.push_back(title);
    lines.emplace_back();
    lines.emplace_back(" THIS PROGRAM WAS WRITTEN TO ACCOMPANY THE FOLLOWING PAPER:");
    lines.push_back(std::string(" ") + kPublicationReference.FirstLine);
    lines.push_back(std::string(" ") + kPublicationReference.SecondLine);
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
    AppendReportHead(lines, ProgramTitle, content.NotesCaption, content.NotesLines, content.Inputs, areaHasLines);
    lines.emplace_back(" OUTPUTS:");
    lines.emplace_back(" Bayesian p values (akin to frequentist significance test):");
    const long double oneTailed = OneTailedP(content.P);
    lines.push_back(" One-tailed probability = " + FormatFixed(oneTailed, 7));
    lines.push_back(" Two-tailed probability = " + FormatFixed(oneTailed * 2, 7));
    lines.emplace_back();
    lines.push_back(
        " Bayesian point estimate of percentage of control population falling below patient's score = " +
        FormatFixed(content.P * 100, 4) + "%");
    switch (content.Limits) {
    case LimitChoice::TwoSided:
        lines.push_back(" 95% lower credible limit on the percentage = " + FormatFixed(content.TwoSidedLower, 4) + "%");
        lines.push_back(" 95% upper credible limit on the percentage = " + FormatFixed(content.TwoSidedUpper, 4) + "%");
        break;
    case LimitChoice::OneSidedLower:
        lines.push_back(" 95% (one-sided) lower credible limit on the percentage = " +
                        FormatFixed(content.OneSidedLower, 4) + "%");
        break;
    case LimitChoice::OneSidedUpper:
        lines.push_back(" 95% (one-sided) upper credible limit on the percentage = " +
                        FormatFixed(content.OneSidedUpper, 4) + "%");
        break;
    }
    lines.emplace_back();
    return lines;
}

} // namespace tarnwick
