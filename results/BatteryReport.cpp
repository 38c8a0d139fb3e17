/*
 * Writes the text report on a battery of tests from the entered inputs and a finished result; the
 * statistics arrive computed, and the result's rule decides what is abnormal.
 * ComposeBatteryReportLines puts the shared report head first, then the lines of
 * BatteryInputLines, a table by test, the patient's counts, a table of population percentages and
 * closing sentences. JoinReportLines turns such lines into one text. Inputs and result must belong
 * to the same battery, since they are read by the same test index. Columns are lined up with
 * blanks, so a heading and the widths under it have to change together.
 */
#include "results/BatteryReport.h"

#include <algorithm>
#include <cmath>

#include "common/NumberFormat.h"
#include "common/Text.h"

namespace tarnwick {

namespace {

using namespace analysis;

std::string Figure(Extended value) { return FormatFigure(value, DecimalSeparator()); }
// An input as entered: up to 15 significant digits, no trailing zeros.
std::string Input(double value) { return FormatGeneral(value, 15); }

// The characters of a UTF-8 text, which a column of names is lined up by ("Müller" is 6
// wide, though 7 bytes long).
std::size_t Characters(const std::string& text)
{
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the bits 10 at the top, so a character is counted at its first
    // byte: "ü" is C3 BC, and C3 alone counts. An accent stored as a separate combining character
    // counts as one more.
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters;
}

// A text already as wide as the column, or wider, comes back whole: nothing is cut. "Müller"
// padded to 8 gets two blanks, where a count of bytes would give it one.
std::string PadRight(std::string text, std::size_t width)
{
    const std::size_t characters = Characters(text);
    if (characters < width) text.append(width - characters, ' ');
    return text;
}
std::string PadLeft(std::string text, std::size_t width)
{
    const std::size_t characters = Characters(text);
    if (characters < width) text.insert(0, width - characters, ' ');
    return text;
}

// Ends without a full stop, because the sentence on low scores goes on with the binomial figure in
// brackets; the callers close it.
std::string FamilySentence(int count, const char* one, const char* many, double pct)
{
    return std::string(" ") + Plural(count, one, many) + ": " + Figure(pct) + "% of the healthy population would show " +
           std::to_string(count) + " or more";
}

} // namespace

ProgramIdentity BatteryIdentity()
{
    ProgramIdentity identity;
    identity.ProgramTitle = kBatteryTitle;
    identity.DataFileName = "tarnwick-battery.txt";
    // Reference is read at the default that ProgramIdentity gives it. The parts are joined as they
    // stand, so the two blanks that open a sentence are its gap from the one before.
    identity.Description =
        DescriptionOpening("the programs", identity.Reference) +
        "  The program tells how many of a patient's scores on a battery of tests are abnormally low, abnormally far "
        "from the patient's own mean over the battery, or abnormally far apart in pairs, and what percentage of the "
        "healthy population would show as many or more, taking the correlations between the tests into account."
        "  Enter each test's name, normative mean and standard deviation and the patient's score, the correlations "
        "between the tests (from the test manual) and the cut-off percentile for an abnormal score." +
        SharedDescriptionSentences();
    return identity;
}

std::vector<std::string> BatteryInputLines(const BatteryInputs& in)
{
    std::vector<std::string> lines;
    const std::size_t k = in.Tests.size();
    lines.emplace_back(" Tests (normative mean and SD, patient's score):");
    for (std::size_t i = 0; i < k; ++i) {
        const BatteryTest& t = in.Tests[i];
        lines.push_back("  " + std::to_string(i + 1) + ". " + t.Name + ": mean = " + Input(t.Mean) +
                        ", SD = " + Input(t.SD) + ", score = " + Input(t.Score));
    }
    // A matrix of another size than the list of tests is left out, as its rows could not be
    // matched to the test numbers; a single test has no correlations to show.
    if (in.R.Size() == static_cast<int>(k) && k >= 2) {
        lines.emplace_back(" Correlations between the tests (lower triangle, by test number):");
        for (int i = 1; i < in.R.Size(); ++i) {
            std::string line = "  " + std::to_string(i + 1) + ":";
            // Below the diagonal only, as the rest repeats it: three tests give the row "2:" with
            // one value and the row "3:" with two.
            for (int j = 0; j < i; ++j) line.append(" ").append(Input(in.R(i, j)));
            lines.push_back(line);
        }
    }
    lines.push_back(" Cut-off for an abnormal score = " + CutoffPercentileText(in.CutoffPercent));
    return lines;
}

std::vector<std::string> ComposeBatteryReportLines(const BatteryReportContent& content, const BatteryInputs& in,
                                                   const BatteryResult& result, bool areaHasLines)
{
    std::vector<std::string> lines;
    // The shortening below relies on the head ending in two empty lines. If that ending changes,
    // real lines would be cut off here, and with fewer than two lines the unsigned subtraction
    // would wrap to a huge size.
    AppendReportHead(lines, content.Identity, content.NotesCaption, content.NotesLines, {}, areaHasLines);
    // The head closes with " INPUTS:" and two empty lines; the battery's inputs go before these.
    lines.resize(lines.size() - 2);
    // The returned vector lives until the loop ends, so its strings can be moved out. The two
    // empty lines taken from the head are put back after them.
    for (std::string& line : BatteryInputLines(in)) lines.push_back(std::move(line));
    lines.emplace_back();
    lines.emplace_back();

    const BatteryRule& rule = result.Rule;
    const BatteryPatient& patient = result.Patient;
    const BatteryCounts& counts = patient.Counts;
    const BatteryPopulation& population = result.Population;
    const int k = rule.K;

    lines.emplace_back(" OUTPUTS:");
    // The two-tailed limit is held as one number and shown with both signs; the limit for low
    // scores carries its own sign.
    lines.push_back(" A score is abnormally low below z = " + Figure(rule.ZCrit) + " (the " +
                    CutoffPercentileText(in.CutoffPercent) + "); a deviation from the patient's battery mean (t) "
                    "or a pairwise difference (u) is abnormally large beyond " + Figure(-rule.Z2) + " or " +
                    Figure(rule.Z2) + " (two-tailed).");
    lines.emplace_back();

    // Starts at the width of the heading "Test" and grows to the longest name, up to 40. Names of
    // 6, 12 and 9 characters give 12; a name of 55 is still printed whole and pushes the rest of
    // its row 15 places to the right.
    std::size_t nameWidth = 4;
    for (const BatteryTest& t : in.Tests) nameWidth = std::max(nameWidth, Characters(t.Name));
    nameWidth = std::min<std::size_t>(nameWidth, 40);
    // The headings after the name take 11, 12, 16 and 13 characters with their leading blanks, the
    // widths used in the rows below; the last column is free text and needs none.
    lines.push_back(" " + PadRight("Test", nameWidth) + "          z  Percentile  Abnormally low  Deviation t  "
                                                         "Abnormal deviation");
    for (int i = 0; i < k; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const double t = patient.DeviationT[s];
        const bool low = rule.IsDeviationLow(t), twoTailed = rule.IsDeviationTwoTailed(t);
        // The case of both comes first, or the one-tailed wording would hide that the deviation is
        // also large two-tailed. With limits of -1.64 and 1.96, t = -2.1 is "low, and large
        // two-tailed", -1.8 is "low (one-tailed)" and 2.1 is "large two-tailed (high)".
        const char* deviation = low && twoTailed ? "low, and large two-tailed"
                                : low            ? "low (one-tailed)"
                                : twoTailed      ? (t < 0 ? "large two-tailed (low)" : "large two-tailed (high)")
                                                 : "no";
        lines.push_back(std::string(" ") + PadRight(in.Tests[s].Name, nameWidth) + PadLeft(Figure(patient.Z[s]), 11) +
                        PadLeft(Figure(patient.Percentile[s]), 12) + "  " +
                        PadRight(rule.IsLow(patient.Z[s]) ? "yes" : "no", 14) + PadLeft(Figure(t), 13) + "  " +
                        deviation);
    }
    lines.emplace_back();

    // Each pair counted once: 5 tests make 10 pairs, 2 make one.
    const int pairs = k * (k - 1) / 2;
    lines.push_back(" Abnormally low scores (z below " + Figure(rule.ZCrit) + "): " + std::to_string(counts.Low) +
                    " of " + std::to_string(k));
    lines.push_back(" Abnormally low deviations from the patient's battery mean (t below " + Figure(rule.ZCrit) +
                    "): " + std::to_string(counts.DeviationLow) + " of " + std::to_string(k));
    lines.push_back(" Abnormally large deviations from the patient's battery mean (two-tailed): " +
                    std::to_string(counts.DeviationTwoTailed) + " of " + std::to_string(k));
    lines.push_back(" Abnormally large pairwise differences (two-tailed): " + std::to_string(counts.Pair) + " of " +
                    std::to_string(pairs) + " pairs");
    lines.emplace_back();

    lines.emplace_back(" Percentage of the healthy population with j or more:");
    // The columns are 4, 12, 15, 16, 18 and 22 characters wide, matched by the padding in the
    // rows.
    lines.emplace_back("   j  Low scores  Binomial rule  Low deviations  Large deviations  Pairwise differences");
    // Every j up to k; past it, the pairwise column alone, up to the patient's count and the
    // first j that no draw reached.
    int lastRow = k;
    // With 6 tests, 15 pairs and a patient's count of 8, the row first moves from 6 to 8. If the
    // percentages for 8, 9 and 10 are 0.1, 0.02 and 0, it goes on to 10 and stops there. Testing
    // `pairs` first keeps the index inside PairPct, which needs an entry for each pair.
    while (lastRow < pairs &&
           (lastRow < counts.Pair || population.PairPct[static_cast<std::size_t>(lastRow - 1)] > 0))
        ++lastRow;
    for (int j = 1; j <= lastRow; ++j) {
        // The percentages start at j = 1, so row j is at index j - 1.
        const auto s = static_cast<std::size_t>(j - 1);
        std::string line = std::string(" ") + PadLeft(std::to_string(j), 3);
        if (j <= k)
            line += PadLeft(Figure(population.LowPct[s]), 12) + PadLeft(Figure(population.LowPctIndependent[s]), 15) +
                    PadLeft(Figure(population.DeviationLowPct[s]), 16) +
                    PadLeft(Figure(population.DeviationTwoTailedPct[s]), 18);
        else
            line += std::string(12 + 15 + 16 + 18, ' ');
        // A battery of two tests has one pair: no draw has more pairwise differences than pairs.
        line += PadLeft(Figure(s < population.PairPct.size() ? population.PairPct[s] : 0.0), 22);
        lines.push_back(line);
    }
    lines.emplace_back();

    // The binomial figure is looked up through PctAtCount because the patient's count can be 0,
    // and the vector starts at 1 or more. The other percentages for the patient's counts come
    // ready in the result.
    lines.push_back(FamilySentence(counts.Low, "abnormally low score", "abnormally low scores", result.LowPctPatient) +
                    " (binomial rule: " + Figure(PctAtCount(population.LowPctIndependent, counts.Low)) + "%).");
    lines.push_back(FamilySentence(counts.DeviationLow, "abnormally low deviation from the battery mean",
                                   "abnormally low deviations from the battery mean", result.DeviationLowPctPatient) +
                    ".");
    lines.push_back(FamilySentence(counts.DeviationTwoTailed, "abnormally large deviation from the battery mean",
                                   "abnormally large deviations from the battery mean",
                                   result.DeviationTwoTailedPctPatient) +
                    ".");
    lines.push_back(FamilySentence(counts.Pair, "abnormally large pairwise difference",
                                   "abnormally large pairwise differences", result.PairPctPatient) +
                    ".");
    lines.emplace_back();
    std::string source = " Percentages of the healthy population from " + std::to_string(population.Draws) +
                         " draws of correlated standard normal scores with the tests' correlations, from fixed seeds "
                         "(the same figures every run).";
    // This limits the sentence before it: the low scores then have exact figures, while deviations
    // and pairwise differences still come from the draws.
    if (result.LowExact)
        source += " The tests are uncorrelated, so the percentages of abnormally low scores are the exact binomial "
                  "ones.";
    lines.push_back(source);
    lines.emplace_back();
    return lines;
}

std::string JoinReportLines(const std::vector<std::string>& lines)
{
    // The last line gets its line end too, so that more text can be added directly. No lines give
    // an empty text, and an empty line at the end stays visible as a second "\n".
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace tarnwick
