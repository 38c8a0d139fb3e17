// The reports' figure lines: composed from the outputs (caption, kind, unit), and the two-task
// and covariate reports when figures are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/CovariateReport.h"
#include "results/DissociationReport.h"
#include "results/FigureLines.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;
using Lines = std::vector<std::string>;

// Builds one table with an output of each kind plus one holding no value, then asks for lines by
// key. The order of the keys decides the order in the line, not the order of the table: "t", "df",
// "p" print in that order although the table starts with "p".
TEST(FigureLinesTest, CaptionValueAndUnitOfEachKind)
{
    // Each kind fixes its own format: a probability has 7 decimals (0.03289148 gives 0.0328915), a
    // percentage 4 and a % sign, a figure 4 (-0.66670284 gives -0.6667), and a count none.
    const std::vector<Field> outputs{
        {"p", OutputKind::Probability, "one-tailed probability", FieldValue(0.03289148L)},
        {"pct", OutputKind::Percentage, "percentage below", FieldValue(3.289148L)},
        {"df", OutputKind::Count, "df", FieldValue(std::int64_t{27})},
        {"t", OutputKind::Figure, "t", FieldValue(-0.66670284L)},
        {"gone", OutputKind::Figure, "missing figure", FieldValue()},
    };
    // The sentence form raises the caption's first letter; the line form below prints the caption
    // as the table has it.
    EXPECT_EQ(FigureSentence(outputs, {"p"}), " One-tailed probability = 0.0328915");
    EXPECT_EQ(FigureLine(outputs, {"t", "df", "p"}, " "), " t = -0.6667, df = 27, one-tailed probability = 0.0328915");
    // The third argument is the text before the first caption; the fourth replaces the ", " that
    // otherwise stands between figures.
    EXPECT_EQ(FigureLine(outputs, {"p", "pct"}, " Bayesian ", "; "),
              " Bayesian one-tailed probability = 0.0328915; percentage below = 3.2891%");
    // A line with a missing figure is not written: the report says why in its own words.
    EXPECT_EQ(FigureLine(outputs, {"t", "gone"}, " "), std::nullopt);
    EXPECT_EQ(FigureValue(outputs[4]), std::nullopt);
    // A key the table doesn't hold throws, unlike a known key without a value, so a mistyped key
    // can't pass for a figure that could not be computed.
    EXPECT_THROW(FigureSentence(outputs, {"no_such_output"}), std::logic_error);

    // Set last because the expectations above need the point. Only the decimal separator changes;
    // the ", " between figures stays.
    enginetest::DecimalSeparatorScope comma(',');
    EXPECT_EQ(FigureLine(outputs, {"pct", "df"}, " "), " percentage below = 3,2891%, df = 27");
}

// A figure that rounds to zero prints without a sign, whatever its kind, width or separator;
// any other keeps its sign.
TEST(FigureLinesTest, NegativeFigureThatRoundsToZeroHasNoSign)
{
    // At 4 decimals this rounds to zero, so the minus goes. The -0.00006 below rounds to -0.0001
    // and keeps it: what counts is the rounded text, not the sign or size of the value.
    EXPECT_EQ(FormatOutputNumber(OutputKind::Figure, -0.0000067L, '.'), "0.0000");
    EXPECT_EQ(FormatOutputNumber(OutputKind::Figure, -0.0L, ','), "0,0000");
    EXPECT_EQ(FormatOutputNumber(OutputKind::Probability, -1e-9L, '.'), "0.0000000");
    EXPECT_EQ(FormatOutputNumber(OutputKind::Figure, -0.00006L, '.'), "-0.0001");
    // The last argument is the width. The sign is dropped and the text still fills 6 characters:
    // two spaces before 0.00, but one before -0.01.
    EXPECT_EQ(FormatFixed(-0.001L, 2, '.', 6), "  0.00");
    EXPECT_EQ(FormatFixed(-0.01L, 2, '.', 6), " -0.01");
}

// A two-task case with round figures, so that every line can be written out.
DissociationFigures TwoTaskFigures()
{
    // The values are exact binary fractions, so the expected texts below involve no rounding. The
    // nested figures are filled by position: reordering the members of those structs would move
    // numbers to other lines.
    DissociationFigures f;
    f.Za = -1.5;
    f.Zb = 0.25;
    f.Zdcc = -1.25;
    f.Udt = UnstandardisedDifference{-0.75, 27, 0.5};
    f.Rsdt = RevisedStandardisedDifference{-1.0, 27, 0.125, 0.25, 12.5};
    f.Bsdt = BayesianDifference{0.125L, 0.125, 0.25, -1.75, -0.5, 12.5, 4.25, 32.5};
    f.PriorUsed = Prior::Standard;
    // Both tasks get the same figures, so their test lines read the same and a full report holds
    // each text twice. The percentage of 6.2500% comes from the 0.0625 here; it isn't stored
    // separately.
    for (CaseFigures* task : {&f.TaskA, &f.TaskB}) {
        task->TTest = TTestResult{-1.5, 27, 0.0625, 0.125};
        task->Bayes = estimation::AbnormalityEstimate{0.0625L, 1, 20, 1.5, 15};
    }
    f.ClassicalClass = f.BayesianClass = Classification{};
    return f;
}

// One way of spoiling a full set of figures, with the lines that must then be found or be gone.
struct TwoTaskCase {
    const char* name;
    std::function<void(DissociationFigures&)> change;
    Lines present; // lines the report holds
    Lines absent;  // lines it must not hold
};

TEST(FigureLinesTest, TwoTaskReportSaysWhatCouldNotBeComputed)
{
    // The cases below pick lines by index, so a line inserted in the middle shifts what they
    // check.
    const Lines complete{
        " Standardised scores of the patient: task A z = -1.5000, task B z = 0.2500",
        " Classical single-case t-test: t = -1.5000, df = 27, one-tailed probability = 0.0625000",
        " Bayesian one-tailed probability = 0.0625000; percentage of control population falling below patient's "
        "score = 6.2500%",
        " t = -0.7500, df = 27, two-tailed probability = 0.5000000",
        " t = -1.0000, df = 27, two-tailed probability = 0.2500000",
        " Percentage of control population expected to show a more extreme difference = 12.5000%",
        " Point estimate of the standardised difference (z_dcc) = -1.2500",
        " 95% lower credible limit on the standardised difference = -1.7500",
        " Bayesian point estimate of percentage of control population with a difference below the patient's = "
        "12.5000%",
        " 95% upper credible limit on the percentage = 32.5000%",
    };
    // Compared as a whole line, so the longer sentences about a single task's test don't match it.
    const std::string notComputed = " Could not be computed.";
    // A line goes as a whole: without task A's z, task B's is not printed either. Where one task's
    // test is missing, the line is still expected, because the other task prints the same text.
    // Without the Bayesian difference test the z_dcc line goes too, although Zdcc is still set,
    // while the prior stays.
    const std::vector<TwoTaskCase> cases{
        {"every figure", [](DissociationFigures&) {}, complete, {notComputed}},
        {"no z of task A", [](DissociationFigures& f) { f.Za.reset(); }, {}, {complete[0]}},
        {"no t-test of task A",
         [](DissociationFigures& f) { f.TaskA.TTest.reset(); },
         {" Classical single-case t-test could not be computed.", complete[1]},
         {}},
        {"no estimate of task B",
         [](DissociationFigures& f) { f.TaskB.Bayes.reset(); },
         {" Bayesian single-case estimate could not be computed.", complete[2]},
         {}},
        {"no unstandardised test",
         [](DissociationFigures& f) { f.Udt.reset(); },
         {notComputed, complete[4]},
         {complete[3]}},
        {"no revised standardised test",
         [](DissociationFigures& f) { f.Rsdt.reset(); },
         {notComputed, complete[3]},
         {complete[4], complete[5]}},
        {"no Bayesian difference test",
         [](DissociationFigures& f) { f.Bsdt.reset(); },
         {notComputed, " Prior: standard"},
         {complete[6], complete[7], complete[8], complete[9]}},
        {"no z_dcc", [](DissociationFigures& f) { f.Zdcc.reset(); }, {complete[7], complete[8]}, {complete[6]}},
    };
    const DissociationReportContent content;
    for (const TwoTaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh figures for each case, so that one case's reset doesn't carry over into the next.
        DissociationFigures f = TwoTaskFigures();
        c.change(f);
        const Lines lines = ComposeDissociationReportLines(content, f, false);
        // Looks for equal whole lines; their order and number are not checked.
        for (const std::string& line : c.present)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        for (const std::string& line : c.absent)
            EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    enginetest::DecimalSeparatorScope comma(',');
    const Lines lines = ComposeDissociationReportLines(content, TwoTaskFigures(), false);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " t = -0,7500, df = 27, two-tailed probability = 0,5000000"),
              lines.end());
}

// The Bayesian section of a covariate report: the lines after its heading, up to the blank line.
Lines BayesianSection(const Lines& lines)
{
    // Without the heading the result is empty; without a blank line after it the section runs to
    // the end. The search for the blank line may start at the heading, which is never blank
    // itself, so the range can't be reversed.
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.starts_with(" Bayesian standardised difference"); });
    if (at == lines.end()) return {};
    return Lines(at + 1, std::find(at, lines.end(), ""));
}

TEST(FigureLinesTest, CovariateReportLinesAndMissingFigures)
{
    // The matrix is given row by row: task A, task B, covariate. Its 0.5 between the tasks differs
    // on purpose from the 0.375 among the conditional figures, which is the one the report must
    // print.
    const CovariateInputs in{28, {{"", 10, 2, 7}, {"", 12, 3, 13}}, {{"", 65, 5, 70}}, {1, 0.5, 0.25, 0.5, 1, 0.125, 0.25, 0.125, 1},
                             Prior::Calibrated};
    CovariateFigures f;
    f.Tasks = 2;
    f.Covariates = 1;
    f.Df = 25;
    f.Draws = 1000000;
    // In order: expected score and standard deviation of task A, the same for task B, the
    // correlation between the tasks, and z_dccc.
    f.Conditional = ConditionalFigures{9.5, 1.75, 12.25, 2.5, 0.375, -1.625};
    CovariateBayes b;
    // The figures agree with each other: 1 - 0.9375 = 0.0625 one-tailed, twice that two-tailed.
    // The more extreme percentage is 100 - 93.75 = 6.25, and its limits swap ends: 100 - 99.25 =
    // 0.75 is the lower, 100 - 80.5 = 19.5 the upper.
    b.P = 0.9375L;
    b.OneTailedP = 0.0625;
    b.TwoTailedP = 0.125;
    b.ZLower = -2.5;
    b.ZUpper = -0.75;
    b.PctBelow = 93.75;
    b.PctBelowLower = 80.5;
    b.PctBelowUpper = 99.25;
    b.PctMoreExtreme = 6.25;
    b.PctMoreExtremeLower = 0.75;
    b.PctMoreExtremeUpper = 19.5;
    f.Bayes = b;
    const CovariateReportContent content;
    const Lines lines = ComposeCovariateReportLines(content, in, f, false);
    for (const char* line : {" Task A: expected score = 9.5000, standard deviation = 1.7500",
                             " Task B: expected score = 12.2500, standard deviation = 2.5000",
                             " Correlation between the tasks = 0.3750"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // Compares the whole section, so here an extra, missing or moved line fails as well.
    EXPECT_EQ(BayesianSection(lines),
              (Lines{" Prior: calibrated",
                     " Degrees of freedom = 25",
                     " One-tailed probability = 0.0625000",
                     " Two-tailed probability = 0.1250000",
                     " Point estimate of the standardised difference (z_dccc) = -1.6250",
                     " 95% lower credible limit on the standardised difference = -2.5000",
                     " 95% upper credible limit on the standardised difference = -0.7500",
                     " Bayesian point estimate of percentage of controls with the patient's covariate values with a "
                     "difference below the patient's = 93.7500%",
                     " 95% lower credible limit on the percentage = 80.5000%",
                     " 95% upper credible limit on the percentage = 99.2500%",
                     " Percentage of controls with the patient's covariate values expected to show a more extreme "
                     "difference = 6.2500% (95% credible limits 0.7500% and 19.5000%)",
                     " Posterior draws = 1000000"}));

    // Without the Bayesian figures the section says so and gives the reason; without the
    // conditional figures their lines and the point estimate are left out.
    CovariateFigures noBayes = f;
    // Degrees of freedom and draws are still set in this copy, yet their lines go with the
    // Bayesian figures; only the prior remains above the message.
    noBayes.Bayes.reset();
    noBayes.Failure = "Bayesian test: the draws failed";
    EXPECT_EQ(BayesianSection(ComposeCovariateReportLines(content, in, noBayes, false)),
              (Lines{" Prior: calibrated", " Could not be computed.", " Not computed: Bayesian test: the draws failed"}));
    CovariateFigures noConditional = f;
    noConditional.Conditional.reset();
    const Lines without = ComposeCovariateReportLines(content, in, noConditional, false);
    // The capital P matters: the percentage line says "Bayesian point estimate" and rightly stays.
    EXPECT_EQ(std::find_if(without.begin(), without.end(),
                           [](const std::string& l) { return l.find("expected score") != std::string::npos ||
                                                             l.find("Point estimate") != std::string::npos; }),
              without.end());
    // Just the z_dccc line is gone, which leaves 11 of 12.
    EXPECT_EQ(BayesianSection(without).size(), BayesianSection(lines).size() - 1);

    enginetest::DecimalSeparatorScope comma(',');
    const Lines withComma = BayesianSection(ComposeCovariateReportLines(content, in, f, false));
    // Stops the test here if the section is shorter, since the next check reads index 10.
    ASSERT_EQ(withComma.size(), 12u);
    // This line carries three numbers, the limits inside brackets, and each must take the comma.
    EXPECT_EQ(withComma[10],
              " Percentage of controls with the patient's covariate values expected to show a more extreme "
              "difference = 6,2500% (95% credible limits 0,7500% and 19,5000%)");
}

} // namespace
