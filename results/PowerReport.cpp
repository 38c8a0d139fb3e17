/*
 * Turns the figures of a power calculation into the lines of a report, with a paragraph of plain
 * prose at the end. ComposePowerReportLines drives it: the head shared with the other reports
 * comes first, then figure sentences picked by key from one list of fields, then the text of
 * PlainSummary. The small helpers above it supply the wording and number formats, and nothing is
 * kept between calls. Which sentences appear depends on which optional figures are set, so each
 * one is tested before it is read.
 */
#include "results/PowerReport.h"

#include <cctype>
#include <cmath>

#include "common/NumberFormat.h"
#include "results/FigureLines.h"

namespace tarnwick {

namespace {

using namespace analysis;

// A probability as a percentage with two decimals, "58.20%".
std::string Percent(long double p) { return FormatFixed(100 * p, 2, DecimalSeparator()) + "%"; }

// A target power as a percentage: two decimals when they hold it, else up to six, so that a
// typed 0.999999 reads 99.9999% and not 100.00%.
std::string TargetPercent(double p)
{
    // A target of 0.8 gives 80 percent and 8000 hundredths, a whole number, so it prints with two
    // decimals. 0.999999 gives 9999.99 hundredths, 0.01 away from a whole number, and takes the
    // longer form. The tolerance absorbs the tiny error of a double such as 0.8, which has no
    // exact binary value.
    const long double percent = 100.0L * p;
    const long double hundredths = percent * 100;
    if (std::fabs(hundredths - std::round(hundredths)) < 1e-6L) return Percent(p);
    return FormatOptionalDecimals(percent, 6, DecimalSeparator()) + "%";
}

// "a" or "an" before a number as it is read aloud: an 8, an 80.10%, an 11.5%, an 18%.
std::string IndefiniteArticle(const std::string& number)
{
    // The two digits must stand alone before a point or the end: "11.50%" is read "eleven", but
    // "110" is "one hundred and ten" and keeps "a". The size test comes first so that number[2] is
    // not read past a two-character string.
    const auto eleven = [&](const char* two) {
        return number.rfind(two, 0) == 0 && (number.size() == 2 || !std::isdigit(static_cast<unsigned char>(number[2])));
    };
    // A leading 8 takes "an" whatever follows, since 8, 80 and 800 all begin with the same sound.
    // An empty string gives "a".
    return !number.empty() && (number[0] == '8' || eleven("11") || eleven("18")) ? "an" : "a";
}

// Printed as a proportion, not as a percentage like the powers.
std::string Alpha(double alpha) { return FormatOptionalDecimals(alpha, 6, DecimalSeparator()); }

// Which way the test looks, in words: "one-tailed, below the controls".
std::string SidesText(const PowerReportContent& c)
{
    const bool difference = c.Effect == PowerEffect::Difference;
    switch (c.Alternative) {
    case PowerAlternative::Less:
        return difference ? "one-tailed: task A lower than task B, relative to the controls" : "one-tailed: below the controls";
    case PowerAlternative::Greater:
        return difference ? "one-tailed: task A higher than task B, relative to the controls" : "one-tailed: above the controls";
    // The two-tailed case leaves the switch for the return below it, which gives the function a
    // value on every path.
    case PowerAlternative::TwoSided: break;
    }
    return difference ? "two-tailed: a difference between the tasks either way" : "two-tailed: either side of the controls";
}

// What a significant result finds, in words.
std::string Finding(const PowerReportContent& c)
{
    // The phrases complete "the <test> finds ..." in PlainSummary, so they are noun phrases
    // without a full stop.
    if (c.Effect == PowerEffect::Difference) {
        switch (c.Alternative) {
        case PowerAlternative::Less: return "a significant difference with task A lower than task B, relative to the controls";
        case PowerAlternative::Greater: return "a significant difference with task A higher than task B, relative to the controls";
        case PowerAlternative::TwoSided: break;
        }
        return "a significant difference between the patient's two tasks";
    }
    switch (c.Alternative) {
    case PowerAlternative::Less: return "the patient's score significantly below the controls'";
    case PowerAlternative::Greater: return "the patient's score significantly above the controls'";
    case PowerAlternative::TwoSided: break;
    }
    return "the patient's score significantly different from the controls'";
}

// An unreachable target is dealt with first, because it has an explanation of its own and needs no
// sample size. After that, a missing power or sample size ends the summary early, and the
// remaining text can read both without further tests.
std::string PlainSummary(const PowerReportContent& c, const PowerFigures& f)
{
    if (f.TargetUnreachable && f.TargetPower && f.PowerLimit)
        return "No number of controls gives a power of " + TargetPercent(*f.TargetPower) +
               ": however many controls there are, the power stays below " + Percent(*f.PowerLimit) +
               ", the power of the " + c.Test + " if the controls' population were known exactly. A larger effect, "
               "a larger alpha or a lower target would be needed.";
    if (!f.Power || !f.N) return "The figures needed for a summary could not be computed.";
    // With a target, N is the answer and gets its own sentence; without one the text starts empty
    // and N is just the size the power belongs to.
    std::string text = f.TargetPower ? "The smallest control sample that gives a power of at least " +
                                           TargetPercent(*f.TargetPower) + " is " + std::to_string(*f.N) + " controls. "
                                     : std::string();
    // The article is chosen from the rounded text, not from the raw power: 0.79999 prints as
    // 80.00% and so needs "an". A simulated power reads "an estimated", which fits any number.
    text += "With " + std::to_string(*f.N) + " controls, a study has " + (f.McSe ? "an estimated " : IndefiniteArticle(Percent(*f.Power)) + " ") +
            Percent(*f.Power) + " chance that the " + c.Test + " finds " + Finding(c) + " (alpha = " + Alpha(c.Alpha) +
            ")";
    // Joined by a semicolon before the full stop is added. A standard error of 0.0012 reads 0.12
    // percentage points.
    if (f.McSe) text += "; the simulation's standard error is " + FormatFixed(100 * *f.McSe, 2, DecimalSeparator()) + " percentage points";
    text += ".";
    // A limit of 1 is no real ceiling, so it is worded as an approach and not as a bound.
    if (f.PowerLimit && *f.PowerLimit >= 1) text += " As the control sample grows the power approaches 100.00%.";
    else if (f.PowerLimit)
        text += " However many controls there are, the power cannot exceed " + Percent(*f.PowerLimit) + ".";
    // The half point is fixed in this wording, so a change to the criterion behind NPlateau must
    // be made here too.
    if (f.NPlateau)
        text += " From " + std::to_string(*f.NPlateau) + " controls on, each further control adds less than half a "
                "percentage point.";
    return text;
}

} // namespace

ProgramIdentity PowerIdentity()
{
    ProgramIdentity identity;
    identity.ProgramTitle = kPowerTitle;
    identity.DataFileName = "tarnwick-power.txt";
    // The description is built from identity.Reference, so any change to the reference has to come
    // before this statement.
    identity.Description =
        DescriptionOpening("the programs", identity.Reference) +
        "  The program gives the chance (power) that a single-case study finds a patient's deficit, or a difference "
        "between a patient's scores on two tasks, for a control sample of a given size; or, for a target power, the "
        "smallest control sample that reaches it."
        "  Enter the control population's means and standard deviations (and the correlation between the tasks), the "
        "patient's expected scores, alpha and the sample size or the target power." +
        SharedDescriptionSentences();
    return identity;
}

std::vector<std::string> ComposePowerReportLines(const PowerReportContent& content, const PowerFigures& f,
                                                 bool areaHasLines)
{
    std::vector<std::string> lines;
    AppendReportHead(lines, content.Identity, content.NotesCaption, content.NotesLines, content.Inputs, areaHasLines);
    lines.emplace_back(" OUTPUTS:");
    lines.push_back(" Power of the " + content.Test + " (" + SidesText(content) + "; alpha = " + Alpha(content.Alpha) + ")");
    if (content.FixedPatient) lines.emplace_back(" The patient's scores are held at the expected ones in every study.");
    // The fields are built once, and each sentence below picks its own by key; a key renamed in
    // PowerFields must be renamed here as well.
    const std::vector<Field> outputs = PowerFields(f);
    AddFigureLine(lines, FigureSentence(outputs, {"expected_z"}));
    lines.emplace_back();
    if (f.TargetPower) AddFigureLine(lines, FigureSentence(outputs, {"target_power"}));
    // There are three outcomes: a computed power, a target that cannot be reached, which the
    // summary explains, and a failure, which is the only one to get the line below.
    if (f.Power) {
        AddFigureLine(lines, FigureSentence(outputs, {"power", "n"}));
        AddFigureLine(lines, FigureSentence(outputs, {"mc_se", "simulations"}));
    } else if (!f.TargetUnreachable) {
        lines.emplace_back(" The power could not be computed.");
    }
    AddFigureLine(lines, FigureSentence(outputs, {"power_limit"}));
    AddFigureLine(lines, FigureSentence(outputs, {"n_plateau"}));
    lines.emplace_back();
    lines.emplace_back(" SUMMARY:");
    lines.push_back(std::string(" ").append(PlainSummary(content, f)));
    // The reason for a failure closes the report. It is left out for an unreachable target, whose
    // reason the summary has already given.
    if (!f.Failure.empty() && !f.TargetUnreachable) lines.push_back(" Not computed: " + f.Failure + ".");
    return lines;
}

} // namespace tarnwick
