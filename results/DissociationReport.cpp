/*
 * Writes the report on a patient's two tasks: figures as captioned lines, a verdict for the
 * classical and for the Bayesian tests, and a paragraph in plain words. The composer appends the
 * sections to one vector in reading order, taking the numbers from field lists by key and the
 * verdicts from the classifications stored in the figures. The table of verdicts and the plain
 * paragraph share one rule for which task is worse, so they name the same task in a strong
 * dissociation. No statistics are computed here beyond turning proportions into percentages and
 * picking the smaller tail.
 */
#include "results/DissociationReport.h"

#include <algorithm>

#include "common/NumberFormat.h"
#include "results/FigureLines.h"

namespace tarnwick {

namespace {

using namespace analysis;

// Begins with a blank, as the report's other lines do, so it can stand directly in place of a
// figure line.
constexpr const char* kNotComputed = " Could not be computed.";

std::string P(Extended value) { return FormatPValue(value, DecimalSeparator()); }
std::string Figure(Extended value) { return FormatFigure(value, DecimalSeparator()); }

const char* TaskName(bool a) { return a ? "task A" : "task B"; }

// Adds a heading and exactly two lines per task. When any figure of a line is missing, the whole
// line is replaced by a sentence saying so, and the layout stays the same.
void AddTask(std::vector<std::string>& lines, const char* task, const CaseFigures& f)
{
    const std::vector<Field> outputs = TaskFields(f);
    lines.push_back(std::string(" Task ") + task + " alone:");
    lines.push_back(FigureLine(outputs, {"t", "df", "t_one_tailed_p"}, " Classical single-case t-test: ")
                        .value_or(" Classical single-case t-test could not be computed."));
    lines.push_back(FigureLine(outputs, {"one_tailed_p", "pct_below"}, " Bayesian ", "; ")
                        .value_or(" Bayesian single-case estimate could not be computed."));
}

// Whether task A is the more impaired of the two: its standardised score further on its
// impaired side than task B's on its own.
bool AMoreImpaired(const DissociationFigures& f)
{
    // With both tasks impaired on the same side, the sign of the difference A minus B is enough.
    // For low scores, z values of -2.5 on A and -1 on B give a negative difference, so A is worse;
    // for high scores a positive one says so.
    if (f.ImpairedA == f.ImpairedB) {
        // The sign of z_dcc, which is finite where the scores' difference is.
        if (!f.Zdcc) return false;
        return f.ImpairedA == ImpairedWhen::Low ? *f.Zdcc < 0 : *f.Zdcc > 0;
    }
    // With opposite sides the difference A minus B says nothing about severity, so each z is
    // turned until larger means more impaired. A at -2 (low impaired) becomes 2, B at 1.5 (high
    // impaired) stays 1.5, and A is worse. A tie or a missing z gives false.
    if (!f.Za || !f.Zb) return false;
    const double a = f.ImpairedA == ImpairedWhen::Low ? -*f.Za : *f.Za;
    const double b = f.ImpairedB == ImpairedWhen::Low ? -*f.Zb : *f.Zb;
    return a > b;
}

// Words a classification for the verdict lines. The first switch returns for the two kinds of
// dissociation; without one it falls through to the second, which only tells which tasks are
// impaired.
std::string Verdict(const std::optional<Classification>& c, const DissociationFigures& f)
{
    if (!c) return "could not be computed";
    const bool aWorse = AMoreImpaired(f);
    switch (c->Class) {
    case DissociationClass::Classical:
        // A classical dissociation has one impaired task, so anything other than A is worded as B.
        return c->Impaired == ImpairedTasks::A ? "classical dissociation: task A impaired, task B not"
                                               : "classical dissociation: task B impaired, task A not";
    case DissociationClass::Strong:
        return aWorse ? "strong dissociation: both tasks impaired, task A more than task B"
                      : "strong dissociation: both tasks impaired, task B more than task A";
    case DissociationClass::None: break;
    }
    switch (c->Impaired) {
    case ImpairedTasks::A: return "no dissociation; task A impaired";
    case ImpairedTasks::B: return "no dissociation; task B impaired";
    case ImpairedTasks::Both: return "no dissociation; both tasks impaired";
    case ImpairedTasks::None: break;
    }
    return "no dissociation; neither task impaired";
}

// How unusual a share of the healthy population is, in words.
const char* Rarity(Extended pct)
{
    // Takes a percentage, not a proportion, and the bounds are exclusive: 0.9 is "very unusual",
    // exactly 1 is "unusual", exactly 5 "somewhat uncommon" and exactly 15 "common".
    if (pct < 1) return "very unusual";
    if (pct < 5) return "unusual";
    if (pct < 15) return "somewhat uncommon";
    return "common";
}

// One task in words: the share of healthy people expected to score worse than the patient.
std::string TaskSentence(bool a, const CaseFigures& task, ImpairedWhen when, bool impaired)
{
    // Without the Bayesian estimate the sentence is empty, and the summary simply goes on without
    // it.
    if (!task.Bayes) return {};
    // P is the proportion of controls below the patient. With P = 0.97, 97% score lower; when high
    // scores mean impairment, the share doing worse is 100 - 97 = 3%.
    const Extended below = task.Bayes->P * 100;
    const Extended worse = when == ImpairedWhen::Low ? below : 100 - below;
    std::string sentence = std::string(" On ") + TaskName(a) + " an estimated " + Figure(worse) +
                           "% of healthy people would score " + (when == ImpairedWhen::Low ? "lower" : "higher") +
                           " than the patient, ";
    // The significance comes from the caller's classification and is not derived from the
    // percentage just printed.
    sentence += impaired ? "so the patient's score is significantly impaired." : "which is not a significant impairment.";
    return sentence;
}

// A paragraph for a letter: each task, the difference between them and the pattern, from the
// Bayesian figures (the classical ones when those are missing).
std::string PlainSummary(const DissociationFigures& f)
{
    // The Bayesian classification is preferred and the classical one stands in for it. With
    // neither, the paragraph shrinks to a single sentence, since the pattern could not be named.
    const std::optional<Classification>& c = f.BayesianClass ? f.BayesianClass : f.ClassicalClass;
    if (!c) return "The figures needed for a summary could not be computed.";
    const bool impairedA = c->Impaired == ImpairedTasks::A || c->Impaired == ImpairedTasks::Both;
    const bool impairedB = c->Impaired == ImpairedTasks::B || c->Impaired == ImpairedTasks::Both;
    std::string text = "Compared with the control sample:";
    text += TaskSentence(true, f.TaskA, f.ImpairedA, impairedA);
    text += TaskSentence(false, f.TaskB, f.ImpairedB, impairedB);
    if (f.Bsdt) {
        // The Bayesian figure is the share with a difference below the patient's, so the smaller
        // tail is the share beyond the patient in the same direction. For 98.5 that is min(98.5,
        // 1.5) = 1.5%, worded as "unusual".
        const Extended pct = std::min<Extended>(f.Bsdt->PctBelow, 100 - f.Bsdt->PctBelow);
        text += " A difference between the tasks as large as the patient's, in the same direction, would be "
                "shown by an estimated " + Figure(pct) + "% of healthy people (" + Rarity(pct) + "; two-tailed p = " +
                P(f.Bsdt->TwoTailedP) + ").";
    } else if (f.Rsdt) {
        // This percentage already counts the more extreme differences, so it is used as it is,
        // with no choice of tail.
        text += " A difference between the tasks as large as the patient's, in the same direction, would be "
                "shown by an estimated " + Figure(f.Rsdt->PctMoreExtreme) + "% of healthy people (" +
                Rarity(f.Rsdt->PctMoreExtreme) + "; two-tailed p = " + P(f.Rsdt->TwoTailedP) + ").";
    }
    switch (c->Class) {
    case DissociationClass::Classical:
        // One task is impaired and the other is not, so a single flag names both: if A is impaired
        // the negated flag gives task B, and the other way round.
        text += std::string(" This pattern meets the criteria for a classical dissociation: ") +
                TaskName(impairedA) + " is impaired and " + TaskName(!impairedA) +
                " is within normal limits, and the difference between them is significant.";
        break;
    case DissociationClass::Strong:
        // Uses the same comparison as the verdict lines; a separate rule here could make the
        // paragraph contradict them.
        text += std::string(" This pattern meets the criteria for a strong dissociation: both tasks are impaired, ") +
                TaskName(AMoreImpaired(f)) + " significantly more than " + TaskName(!AMoreImpaired(f)) + ".";
        break;
    case DissociationClass::None:
        text += " This pattern does not meet the criteria for a dissociation between the tasks.";
        break;
    }
    return text;
}

} // namespace

ProgramIdentity DissociationIdentity()
{
    ProgramIdentity identity;
    identity.ProgramTitle = kDissociationTitle;
    identity.DataFileName = "tarnwick-dissociation.txt";
    // The description is assembled after construction because its opening quotes the identity's
    // own reference.
    identity.Description =
        DescriptionOpening("the programs", identity.Reference) +
        "  The program tests whether the difference between a patient's scores on two tasks is abnormal "
        "compared with the differences in a control sample."
        "  It gives the unstandardised and the revised standardised difference tests and a Bayesian "
        "standardised difference test, with a point and interval estimate of the percentage of the control "
        "population that would show a difference below the patient's,"
        " and it classifies the pattern as a classical dissociation, a strong dissociation or neither."
        "  Enter the control sample's means and standard deviations on the two tasks, the correlation between "
        "the tasks (r) and the sample size (N), then the patient's two scores." +
        SharedDescriptionSentences();
    return identity;
}

std::vector<std::string> ComposeDissociationReportLines(const DissociationReportContent& content,
                                                        const DissociationFigures& f, bool areaHasLines)
{
    std::vector<std::string> lines;
    // The eight input fields have a fixed layout, so the head prints them itself.
    AppendReportHead(lines, content.Identity, content.NotesCaption, content.NotesLines, content.Inputs, areaHasLines);
    lines.emplace_back(" OUTPUTS:");
    // Low scores indicate impairment unless the user said otherwise; only that is stated.
    if (f.ImpairedA == ImpairedWhen::High) lines.emplace_back(" Task A: high scores indicate impairment");
    if (f.ImpairedB == ImpairedWhen::High) lines.emplace_back(" Task B: high scores indicate impairment");
    // One list serves all the lines about both tasks together; the figures of each task alone come
    // from lists of their own in AddTask.
    const std::vector<Field> outputs = DissociationFields(f);
    AddFigureLine(lines, FigureLine(outputs, {"z_a", "z_b"}, " Standardised scores of the patient: "));
    lines.emplace_back();
    AddTask(lines, "A", f.TaskA);
    AddTask(lines, "B", f.TaskB);
    lines.emplace_back();

    lines.emplace_back(" Unstandardised difference test (for tasks on the same scale):");
    // All or nothing: a missing t, df or probability replaces the line with the notice.
    lines.push_back(FigureLine(outputs, {"udt_t", "udt_df", "udt_two_tailed_p"}, " ").value_or(kNotComputed));
    lines.emplace_back();

    lines.emplace_back(" Revised standardised difference test:");
    // The percentage belongs to this test, so it is tried only when the t line could be made; it
    // may still be missing by itself and is then skipped.
    if (auto t = FigureLine(outputs, {"rsdt_t", "rsdt_df", "rsdt_two_tailed_p"}, " ")) {
        lines.push_back(std::move(*t));
        AddFigureLine(lines, FigureSentence(outputs, {"rsdt_pct_more_extreme"}));
    } else {
        lines.emplace_back(kNotComputed);
    }
    lines.emplace_back();

    lines.emplace_back(" Bayesian standardised difference test (p values akin to frequentist significance test):");
    lines.push_back(std::string(" Prior: ") + PriorName(f.PriorUsed));
    // A stated reason for the test being unavailable comes first, then the figures, and the
    // general notice is left for when there is neither.
    if (!f.BsdtUnavailable.empty()) {
        lines.push_back(" Not computed: " + Capitalised(f.BsdtUnavailable) + ".");
    } else if (f.Bsdt) {
        // One line per key, so a single missing limit does not hide the other figures.
        for (const char* key : {"bsdt_one_tailed_p", "bsdt_two_tailed_p", "z_dcc", "bsdt_z_dcc_two_sided_lower",
                                "bsdt_z_dcc_two_sided_upper", "bsdt_pct_below", "bsdt_pct_below_two_sided_lower", "bsdt_pct_below_two_sided_upper"})
            AddFigureLine(lines, FigureSentence(outputs, {key}));
    } else {
        lines.emplace_back(kNotComputed);
    }
    lines.emplace_back();

    lines.emplace_back(" DISSOCIATION (single-task tests one-tailed, difference tests two-tailed, p < 0.05):");
    lines.push_back(" Classical (single-case t-tests, revised standardised difference test): " +
                    Verdict(f.ClassicalClass, f));
    // When the Bayesian difference test is unavailable, the verdict says so instead of reporting a
    // failed computation.
    lines.push_back(" Bayesian (Bayesian single-case estimates, Bayesian standardised difference test): " +
                    (f.BsdtUnavailable.empty() ? Verdict(f.BayesianClass, f)
                                               : std::string("not available with the calibrated prior")));
    // The unavailable test was said above, in its own section.
    std::string failures = f.BayesFailure;
    // The separator is added only if a Bayesian reason is already there: two reasons read "first;
    // second", one stands without a semicolon.
    if (!f.ClassicalFailure.empty()) failures += (failures.empty() ? "" : "; ") + f.ClassicalFailure;
    if (!failures.empty()) lines.push_back(" Not computed: " + failures);
    lines.emplace_back();

    lines.emplace_back(" WHAT THE FIGURES MEAN:");
    lines.emplace_back(" z_dcc: the patient's difference between the tasks in standard units, task A's z minus task "
                       "B's z divided by the spread of that difference among the controls (0: the same standing on "
                       "both tasks).");
    lines.emplace_back(" Percentage of control population falling below patient's score: for one task alone, the "
                       "share of healthy people expected to score lower than the patient.");
    lines.emplace_back(" Percentage of control population expected to show a more extreme difference: the share of "
                       "healthy people expected to show a difference between the tasks larger than the patient's, "
                       "in the same direction.");
    lines.emplace_back(" Percentage of control population with a difference below the patient's: the share of "
                       "healthy people expected to have a smaller z_dcc than the patient; the credible limits give "
                       "the range within which it lies with 95% probability.");
    lines.emplace_back();
    lines.emplace_back(" IN PLAIN WORDS:");
    // The paragraph is one long line; nothing here wraps it.
    lines.push_back(" " + PlainSummary(f));
    lines.emplace_back();
    return lines;
}

} // namespace tarnwick
