/*
 * Turns the already computed figures of a covariate test into the text lines of its report, and
 * supplies the program's title, data file name and description. The composer appends to one vector
 * from top to bottom: the shared head, the inputs, the outputs and an explanation. Having one or
 * two tasks decides the wording, the figures shown and the closing notes. Figures are looked up by
 * key in a field list built from the result, so the keys written here have to match that list.
 */
#include "results/CovariateReport.h"

#include <span>
#include <string_view>

#include "common/NumberFormat.h"
#include "common/Text.h"
#include "results/FigureLines.h"
#include "matrix/CorrelationMatrix.h"

namespace tarnwick {

namespace {

using namespace analysis;

// An input as the user gave it: the shortest text that reads back as the number.
std::string Input(double value) { return matrix::RoundTripText(value); }

} // namespace

ProgramIdentity CovariateIdentity()
{
    // The reference already holds its default once the identity is constructed, so the description
    // can cite it straight away.
    ProgramIdentity identity;
    identity.ProgramTitle = kCovariateTitle;
    identity.DataFileName = "tarnwick-covariates.txt";
    identity.Description =
        DescriptionOpening("the programs", identity.Reference) +
        "  The program compares a patient with controls who share the patient's values on up to five covariates "
        "(such as age or years of education), from the control sample's summary statistics."
        "  With one task it gives the Bayesian test for a deficit allowing for covariates; with two tasks the "
        "Bayesian standardised difference test allowing for covariates, with the calibrated (the default) or the "
        "standard prior."
        "  Each gives a point and interval estimate of the percentage of controls with the patient's covariate "
        "values who would score below the patient (or show a difference below the patient's)."
        "  Enter the sample size (N), each task's and covariate's control mean and standard deviation with the "
        "patient's value, and the correlations between all of them in the control sample." +
        SharedDescriptionSentences();
    return identity;
}

std::vector<std::string> ComposeCovariateReportLines(const CovariateReportContent& content, const CovariateInputs& in,
                                                     const CovariateFigures& f, bool areaHasLines)
{
    std::vector<std::string> lines;
    // The field list is passed empty because the number of input lines depends on the tasks and
    // covariates. The trimming that follows relies on the head ending in exactly two empty lines;
    // with any other ending it would cut off real text.
    AppendReportHead(lines, content.Identity, content.NotesCaption, content.NotesLines, {}, areaHasLines);
    // AppendReportHead closes the inputs with two empty lines; the covariate inputs go before them.
    lines.resize(lines.size() - 2);
    // One index runs over all variables, tasks first and then covariates, and the typed texts and
    // the correlation matrix use the same order. With two tasks and one covariate, k = 2, m = 1
    // and size = 3, so index 2 is the first covariate.
    const std::size_t k = in.Tasks.size(), m = in.Covariates.size(), size = k + m;
    const bool two = k == 2;
    // The texts as typed when the caller has them all.
    const CovariateInputTexts* typed = content.Texts ? &*content.Texts : nullptr;
    // Typed texts are used all together or not at all, and this size check is what makes the
    // unchecked indexing below valid. Four variables need 4 rows and 4 * 3 / 2 = 6 correlations;
    // any other count falls back to the numbers.
    if (typed && (typed->Variables.size() != size || typed->Correlations.size() != size * (size - 1) / 2))
        typed = nullptr;
    const auto text = [](const std::string& t) { return TrimInputBlanks(t); };
    lines.push_back(" Sample size of the control sample= " + (typed ? text(typed->N) : Input(in.N)));
    for (std::size_t i = 0; i < size; ++i) {
        const bool task = i < k;
        const CovariateVariable& v = task ? in.Tasks[i] : in.Covariates[i - k];
        // A single task carries no letter, two become A and B, and covariates count from 1: with
        // two tasks, index 2 reads "Covariate 1".
        std::string role = task ? (k == 1 ? std::string("Task") : std::string("Task ") + static_cast<char>('A' + i))
                                : "Covariate " + std::to_string(i - k + 1);
        if (!v.Name.empty()) role += " (" + v.Name + ")";
        // The part picks mean (0), SD (1) or patient's value (2) from the typed row; the number
        // passed with it is printed only when there are no typed texts.
        const auto shown = [&](int part, double value) { return typed ? text(typed->Variables[i][part]) : Input(value); };
        lines.push_back(" " + role + ": control mean = " + shown(0, v.Mean) + ", control SD = " + shown(1, v.SD) +
                        (task ? ", patient's score = " : ", patient's value = ") + shown(2, v.Value));
    }
    // The numeric correlations form a full square matrix. Without all size * size entries the
    // whole section is left out, even when typed texts exist.
    if (size > 1 && in.Correlations.size() == size * size) {
        lines.emplace_back(" Correlations in the control sample:");
        // Counts through the typed upper triangle in step with the pairs i < j. For three
        // variables the pairs (0,1), (0,2) and (1,2) take typed entries 0, 1 and 2, but matrix
        // entries 1, 2 and 5.
        std::size_t next = 0;
        for (std::size_t i = 0; i < size; ++i)
            for (std::size_t j = i + 1; j < size; ++j, ++next)
                lines.push_back(" " + Capitalised(CovariateVariableName(in, i)) + " and " + CovariateVariableName(in, j) +
                                " = " + (typed ? text(typed->Correlations[next]) : Input(in.Correlations[i * size + j])));
    }
    if (two) lines.push_back(std::string(" Prior: ") + PriorName(in.Prior));
    // Puts back the two empty lines that were trimmed from the head, so the outputs start at the
    // usual distance.
    lines.emplace_back();
    lines.emplace_back();

    lines.emplace_back(" OUTPUTS:");
    if (m == 0) lines.emplace_back(" No covariates: the patient is compared with the whole control population.");
    const std::vector<Field> outputs = CovariateFields(f);
    if (f.Conditional) {
        const ConditionalFigures& c = *f.Conditional;
        lines.emplace_back(" Controls with the patient's covariate values (the controls' regression on the covariates):");
        // The line needs both its mean and its SD; if either is missing, nothing is appended.
        AddFigureLine(lines, FigureLine(outputs, {"conditional_mean_a", "conditional_sd_a"},
                                        " " + Capitalised(CovariateVariableName(in, 0)) + ": "));
        // The second task's line and the conditional correlation are printed only when all three
        // of these values are present.
        if (two && c.MeanB && c.SDB && c.R) {
            AddFigureLine(lines, FigureLine(outputs, {"conditional_mean_b", "conditional_sd_b"},
                                            " " + Capitalised(CovariateVariableName(in, 1)) + ": "));
            AddFigureLine(lines, FigureSentence(outputs, {"conditional_r"}));
        }
    }
    lines.emplace_back();

    if (!two) {
        lines.emplace_back(" Bayesian test for a deficit allowing for covariates (p values akin to frequentist "
                           "significance test):");
    } else {
        lines.emplace_back(" Bayesian standardised difference test allowing for covariates (p values akin to "
                           "frequentist significance test):");
        // This is the prior the figures report having used, whereas the inputs section shows the
        // one requested.
        lines.push_back(std::string(" Prior: ") + PriorName(f.PriorUsed));
    }
    if (f.Bayes) {
        // A line each, in this order; the two-task test then gives how many controls show a more
        // extreme difference.
        static constexpr std::string_view kOneTask[] = {
            "df", "one_tailed_p", "two_tailed_p", "z_ccc", "z_ccc_two_sided_lower", "z_ccc_two_sided_upper", "pct_below",
            "pct_below_two_sided_lower", "pct_below_two_sided_upper", "pct_below_one_sided_lower", "pct_below_one_sided_upper"};
        // Unlike the one-task list, this one has no one-sided limits.
        static constexpr std::string_view kTwoTasks[] = {
            "df", "one_tailed_p", "two_tailed_p", "z_dccc", "z_dccc_two_sided_lower", "z_dccc_two_sided_upper", "pct_below",
            "pct_below_two_sided_lower", "pct_below_two_sided_upper"};
        // The two arrays differ in length (11 and 9 keys), so both are converted to spans to give
        // the conditional a common type. Each key gets its own line, and a missing figure drops
        // only that line.
        for (const std::string_view key : two ? std::span<const std::string_view>(kTwoTasks)
                                              : std::span<const std::string_view>(kOneTask))
            AddFigureLine(lines, FigureSentence(outputs, {key}));
        if (two) {
            if (auto line = FigureSentence(outputs, {"pct_more_extreme"})) {
                // Its limits in brackets after it.
                const auto lowerLimit = FigureValue(OutputOf(outputs, "pct_more_extreme_two_sided_lower"));
                const auto upperLimit = FigureValue(OutputOf(outputs, "pct_more_extreme_two_sided_upper"));
                // The bracket is added only when both limits exist; otherwise the percentage
                // stands alone.
                if (lowerLimit && upperLimit)
                    *line += " (95% credible limits " + *lowerLimit + " and " + *upperLimit + ")";
                lines.push_back(std::move(*line));
            }
        }
        AddFigureLine(lines, FigureSentence(outputs, {"draws"}));
    } else {
        lines.emplace_back(" Could not be computed.");
    }
    // Checked apart from the Bayesian figures, so a reason is printed even when some figures were
    // obtained.
    if (!f.Failure.empty()) lines.push_back(" Not computed: " + f.Failure);
    lines.emplace_back();

    lines.emplace_back(" WHAT THE FIGURES MEAN:");
    if (!two) {
        lines.emplace_back(" z_ccc: how far the patient's score lies from the score expected of a control with the "
                           "patient's covariate values, in units of the controls' spread about that expectation.");
        lines.emplace_back(" Percentage of controls with the patient's covariate values falling below patient's "
                           "score: the share of such healthy people expected to score lower than the patient; the "
                           "credible limits give the range within which it lies with 95% probability.");
    } else {
        lines.emplace_back(" z_dccc: the patient's difference between the tasks, each task taken relative to what is "
                           "expected of a control with the patient's covariate values, in standard units (0: the "
                           "same standing on both tasks).");
        lines.emplace_back(" Percentage of controls expected to show a more extreme difference: the share of healthy "
                           "people with the patient's covariate values expected to show a difference between the "
                           "tasks larger than the patient's, in the same direction.");
        lines.emplace_back(" Prior: calibrated (the default) gives credible intervals with their stated coverage; "
                           "standard is the classical reference prior.");
    }
    lines.emplace_back();
    return lines;
}

} // namespace tarnwick
