/*
 * Formats the single-task Bayesian report and supplies the parts other reports share: the head
 * with its notes and inputs, and the number formats. A caller fills a ReportContent, with
 * SetEstimate copying in the estimate, and ComposeReportLines turns it into lines. The output
 * figures go through the same keyed field list as other outputs, so their wording comes from there
 * and not from this code.
 */
#include "results/ReportText.h"

#include "analysis/CaseFigures.h"
#include "common/NumberFormat.h"
#include "common/Text.h"
#include "common/OutputRecords.h"
#include "results/FigureLines.h"

namespace tarnwick {


// The label on the form becomes the name in the report. "Control mean: " with " 10 " gives "
// Control mean= 10". Cutting at the last colon keeps earlier ones, so "Task A: mean:" becomes "
// Task A: mean= ".
std::string FormatInputLine(const std::string& caption, const std::string& text)
{
    // The cast matters for UTF-8 captions: where char is signed, bytes above 127 are negative and
    // would be trimmed as blanks.
    const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t first = 0, last = caption.size();
    while (first < last && isSpace(caption[first])) ++first;
    while (last > first && isSpace(caption[last - 1])) --last;
    const std::string trimmed = caption.substr(first, last - first);
    // The number as typed, without the blanks around it that the conversion ignores too.
    const std::string value = TrimInputBlanks(text);
    if (trimmed.empty()) return " Unnamed input = " + value;
    const auto colon = trimmed.rfind(':');
    if (colon != std::string::npos) {
        std::string line = " ";
        line.append(trimmed, 0, colon);
        return line + "= " + value;
    }
    // Without a colon the caption is used untrimmed, its own blanks being all that parts it from
    // the value.
    return " Unnamed input X = " + caption + value;
}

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
    // Only the Bayes part is filled in; wrapping the estimate this way lets TaskFields assign the
    // keys that ComposeReportLines asks for.
    analysis::CaseFigures figures;
    figures.Bayes = estimation::AbnormalityEstimate{P, twoSidedLower, twoSidedUpper, oneSidedLower, oneSidedUpper};
    return analysis::TaskFields(figures);
}

} // namespace

void AppendReportHead(std::vector<std::string>& lines, const ProgramIdentity& identity, const std::string& notesCaption,
                      const std::vector<std::string>& notesLines, const std::vector<ReportInputField>& inputs,
                      bool areaHasLines)
{
    // The rule separates this report from text already in the area, so a first report starts
    // without it.
    if (areaHasLines) lines.emplace_back(kReportRule);
    lines.emplace_back();
    lines.push_back(identity.ProgramTitle);
    lines.emplace_back();
    lines.push_back(identity.ReportHead);
    lines.push_back(std::string(" ") + identity.Reference.FirstLine);
    lines.push_back(std::string(" ") + identity.Reference.SecondLine);
    lines.emplace_back();
    // The first note shares the caption's line. The 15 blanks before the others match a blank, the
    // 13 characters of "User's Notes:" and another blank; a caption of another length would lose
    // that alignment. A line holding one blank, not an empty one, closes the block.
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

void SetEstimate(ReportContent& content, const estimation::AbnormalityEstimate& estimate)
{
    content.P = estimate.P;
    content.TwoSidedLower = estimate.TwoSidedLower;
    content.TwoSidedUpper = estimate.TwoSidedUpper;
    content.OneSidedLower = estimate.OneSidedLower;
    content.OneSidedUpper = estimate.OneSidedUpper;
}

std::vector<std::string> ComposeReportLines(const ReportContent& content, bool areaHasLines)
{
    std::vector<std::string> lines;
    AppendReportHead(lines, content.Identity, content.NotesCaption, content.NotesLines, content.Inputs, areaHasLines);
    lines.emplace_back(" OUTPUTS:");
    lines.emplace_back(" Bayesian p values (akin to frequentist significance test):");
    // All four limits go into the fields, whichever pair or single limit is printed.
    const std::vector<analysis::Field> outputs = EstimateOutputs(content.P, content.TwoSidedLower, content.TwoSidedUpper,
                                                                 content.OneSidedLower, content.OneSidedUpper);
    AddFigureLine(lines, FigureSentence(outputs, {"one_tailed_p"}));
    AddFigureLine(lines, FigureSentence(outputs, {"two_tailed_p"}));
    lines.emplace_back();
    AddFigureLine(lines, FigureLine(outputs, {"pct_below"}, " Bayesian point estimate of "));
    // Only the chosen limits are printed. A new LimitChoice needs a case here, or its report would
    // show none.
    switch (content.Limits) {
    case LimitChoice::TwoSided:
        AddFigureLine(lines, FigureSentence(outputs, {"pct_below_two_sided_lower"}));
        AddFigureLine(lines, FigureSentence(outputs, {"pct_below_two_sided_upper"}));
        break;
    case LimitChoice::OneSidedLower: AddFigureLine(lines, FigureSentence(outputs, {"pct_below_one_sided_lower"})); break;
    case LimitChoice::OneSidedUpper: AddFigureLine(lines, FigureSentence(outputs, {"pct_below_one_sided_upper"})); break;
    }
    lines.emplace_back();
    return lines;
}

} // namespace tarnwick
