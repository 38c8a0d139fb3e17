// The power report: its outputs from the figures, what a simulated power adds, a target no
// number of controls reaches in plain words, and the decimal separator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/Power.h"
#include "results/PowerReport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;
using Lines = std::vector<std::string>;

// The lines from " OUTPUTS:" to the end.
Lines Outputs(const PowerReportContent& content, const PowerFigures& f)
{
    // The false says the output area holds no earlier report, so no rule line is put in front.
    const Lines lines = ComposePowerReportLines(content, f, false);
    // A vector without this heading gives an empty result, so the callers that index into it or
    // call back() depend on the heading being there.
    const auto at = std::find(lines.begin(), lines.end(), " OUTPUTS:");
    return Lines(at, lines.end());
}

// Sets the test's name and leaves the rest at its defaults. The expected lines below show what
// those are: one-tailed, below the controls, alpha 0.05.
PowerReportContent Classical()
{
    PowerReportContent c;
    c.Test = "classical single-case t-test";
    return c;
}

// The inputs are control mean 100, standard deviation 15 and an expected patient score of 70, so
// the standardised score is (70 - 100) / 15 = -2, printed as -2.0000. The empty braces leave the
// question at its defaults, and only N is then filled in.
PowerFigures SixteenControls()
{
    DeficitPowerInputs in{100, 15, 70, {}};
    in.Question.N = 16;
    return ClassicalDeficitPower(in);
}

// Compares the whole block, so an added, dropped or moved line fails. With N given and the power
// computed exactly, there is no target line and no Monte Carlo line. The summary repeats the
// figures as percentages with two decimals: 0.5819579 becomes 58.20% and 0.6387600 becomes 63.88%.
TEST(PowerReportTest, AnExactPowerWithItsLimitAndPlateau)
{
    const Lines expected = {
        " OUTPUTS:",
        " Power of the classical single-case t-test (one-tailed: below the controls; alpha = 0.05)",
        " Patient's expected standardised score = -2.0000",
        "",
        " Power = 0.5819579, control sample size = 16",
        " Limit of the power as the control sample grows = 0.6387600",
        " Sample size from which one more control adds less than 0.5 percentage points = 14",
        "",
        " SUMMARY:",
        " With 16 controls, a study has a 58.20% chance that the classical single-case t-test finds the patient's "
        "score significantly below the controls' (alpha = 0.05). However many controls there are, the power cannot "
        "exceed 63.88%. From 14 controls on, each further control adds less than half a percentage point.",
    };
    EXPECT_EQ(Outputs(Classical(), SixteenControls()), expected);
}

// The figures are filled in by hand, so the wording is tested without running a simulation and the
// numbers stay fixed. The standard error 0.0003904 is 0.03904 percentage points, shown as 0.04 in
// the summary. No plateau is set, so neither its output line nor its summary sentence appears.
TEST(PowerReportTest, ASimulatedPowerGivesItsStandardErrorAndATargetItsSample)
{
    PowerFigures f;
    f.Power = 0.8123456;
    f.McSe = 0.0003904;
    f.Simulations = 1000000;
    f.N = 23;
    f.TargetPower = 0.8;
    f.PowerLimit = 0.9;
    f.ExpectedZ = -2.5;
    f.ExpectedZCaption = "patient's expected standardised difference (z_dcc)";
    PowerReportContent c;
    c.Test = "revised standardised difference test";
    c.Effect = PowerEffect::Difference;
    c.Alternative = PowerAlternative::TwoSided;
    c.Alpha = 0.1;
    const Lines expected = {
        " OUTPUTS:",
        " Power of the revised standardised difference test (two-tailed: a difference between the tasks either way; "
        "alpha = 0.1)",
        " Patient's expected standardised difference (z_dcc) = -2.5000",
        "",
        " Target power = 0.8000000",
        " Power = 0.8123456, control sample size = 23",
        " Monte Carlo standard error = 0.0003904, simulated studies = 1000000",
        " Limit of the power as the control sample grows = 0.9000000",
        "",
        " SUMMARY:",
        " The smallest control sample that gives a power of at least 80.00% is 23 controls. With 23 controls, a study "
        "has an estimated 81.23% chance that the revised standardised difference test finds a significant difference "
        "between the patient's two tasks (alpha = 0.1); the simulation's standard error is 0.04 percentage points. "
        "However many controls there are, the power cannot exceed 90.00%.",
    };
    EXPECT_EQ(Outputs(c, f), expected);
}

// Asks for a target in place of N. The target 0.8 lies above the limit of about 0.6388 for this
// effect, so no sample size can answer it and the summary closes with the explanation.
TEST(PowerReportTest, ATargetOutOfReachIsSaidInPlainWords)
{
    DeficitPowerInputs in{100, 15, 70, {}};
    in.Question.TargetPower = 0.8;
    const Lines lines = Outputs(Classical(), ClassicalDeficitPower(in));
    EXPECT_EQ(lines.back(),
              " No number of controls gives a power of 80.00%: however many controls there are, the power stays below "
              "63.88%, the power of the classical single-case t-test if the controls' population were known exactly. A "
              "larger effect, a larger alpha or a lower target would be needed.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Target power = 0.8000000"), 1);
    // The search is case-sensitive: " Target power = " has a small p and passes, while a "Power =
    // " line would print a power for a sample that was never found.
    for (const std::string& line : lines) EXPECT_EQ(line.find("Power = "), std::string::npos) << line;
}

// The fixed patient is set twice: in the question, where it changes the computed limit to 1, and
// in the content, where it adds the sentence to the report. That sentence takes index 2 and moves
// the later lines down by one, so the limit is at 6 here and at 5 in the first test.
TEST(PowerReportTest, AFixedPatientIsSaidAndItsPowerApproachesOne)
{
    DeficitPowerInputs in{100, 15, 70, {}};
    in.Question.N = 16;
    in.Question.FixedPatient = true;
    PowerReportContent c = Classical();
    c.FixedPatient = true;
    const Lines lines = Outputs(c, ClassicalDeficitPower(in));
    EXPECT_EQ(lines[2], " The patient's scores are held at the expected ones in every study.");
    EXPECT_EQ(lines[6], " Limit of the power as the control sample grows = 1.0000000");
    EXPECT_NE(lines.back().find(" As the control sample grows the power approaches 100.00%."), std::string::npos);
    // A limit of 1 is no ceiling worth stating, so the "approaches" sentence replaces the "cannot
    // exceed" one.
    EXPECT_EQ(lines.back().find("cannot exceed"), std::string::npos);
}

// Two controls are too few for this computation, which gives the failing figures needed here.
TEST(PowerReportTest, AFailureClosesTheOutputsAndTheSeparatorIsTheReports)
{
    DeficitPowerInputs bad{100, 15, 70, {}};
    bad.Question.N = 2;
    const Lines lines = Outputs(Classical(), ClassicalDeficitPower(bad));
    EXPECT_NE(std::find(lines.begin(), lines.end(), " The power could not be computed."), lines.end());
    // rfind from position 0 matches only at the start of the line; the reason that follows the
    // prefix is left open.
    EXPECT_EQ(lines.back().rfind(" Not computed: ", 0), 0u);

    // Set before composing, because the numbers are turned into text at that point. The comma must
    // reach the output lines, the summary's percentages and its alpha alike.
    const enginetest::DecimalSeparatorScope comma(',');
    const Lines withComma = Outputs(Classical(), SixteenControls());
    EXPECT_EQ(withComma[4], " Power = 0,5819579, control sample size = 16");
    EXPECT_NE(withComma.back().find("58,20% chance"), std::string::npos);
    EXPECT_NE(withComma.back().find("(alpha = 0,05)"), std::string::npos);
}

// The summary reads as written English and shows the target as typed: "an 80.10%", "a 58.20%",
// and a target of 0.999999 as 99.9999%, not as a rounded 100.00%.
TEST(PowerReportTest, TheSummarysArticleAndTargetFollowTheNumbers)
{
    // Expected is a fragment of the summary. The article follows the spoken number: eight, eleven,
    // eighteen and eighty take "an", twelve and a hundred take "a".
    struct Case {
        double Power, Target;
        const char* Expected;
    };
    const Case cases[] = {
        {0.8010, 0.8, "at least 80.00% is 18 controls. With 18 controls, a study has an 80.10% chance"},
        {0.1150, 0.1, "at least 10.00% is 18 controls. With 18 controls, a study has an 11.50% chance"},
        {0.1800, 0.1, "a study has an 18.00% chance"},
        {0.0800, 0.05, "a study has an 8.00% chance"},
        {0.1234, 0.1, "a study has a 12.34% chance"},
        {0.9999995, 0.999999, "at least 99.9999% is 18 controls. With 18 controls, a study has a 100.00% chance"},
    };
    for (const Case& k : cases) {
        // Fresh figures for each case, so nothing carries over; N is 18 throughout because the
        // sample size has no part in the choice of article.
        PowerFigures f;
        f.Power = k.Power;
        f.N = 18;
        f.TargetPower = k.Target;
        const Lines lines = Outputs(Classical(), f);
        EXPECT_NE(lines.back().find(k.Expected), std::string::npos) << lines.back();
    }
    // The unreachable wording must show the target as typed too. Neither N nor Power is set, since
    // this sentence uses only the target and the limit.
    PowerFigures out;
    out.TargetPower = 0.999999;
    out.TargetUnreachable = true;
    out.PowerLimit = 0.63876;
    EXPECT_NE(Outputs(Classical(), out).back().find("No number of controls gives a power of 99.9999%: however many"),
              std::string::npos);
}

} // namespace
