// The lines of one results report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checks/InputChecks.h"
#include "results/Metrics_Papers.h"
#include "common/OutputRecords.h"
#include "results/ReportText.h"
#include "tests/support/ReferenceCases.h"
#include "tests/support/TestSupport.h"

using tarnwick::Extended;

namespace {

using namespace tarnwick;
using Lines = std::vector<std::string>;

// Serves both to find the point estimate line and to build the expected ones, so the two cannot
// drift apart.
const char* const kPointPrefix = test_support::kPointEstimatePrefix;

class ReportTest : public testing::Test {
protected:
    // Fills the content each test starts from. Only the first kComputeInputCount fields are
    // visible; the others hold "9" and should not show up in a report. The four limits all differ,
    // so a line that takes the wrong one is noticed, and each has an exact binary value, so four
    // decimals print it without rounding.
    void SetUp() override
    {
        const char* texts[kComputeInputCount] = {"100", "15", "20", "70"};
        for (int i = 0; i < kInputFieldCount; ++i)
            content_.Inputs.push_back({i < kComputeInputCount, kInputCaptions[i], i < kComputeInputCount ? texts[i] : "9"});
        content_.P = 0.25L;
        content_.TwoSidedLower = 1.5;
        content_.TwoSidedUpper = 60.25;
        content_.OneSidedLower = 2.125;
        content_.OneSidedUpper = 50;
    }

    // The lines from the point estimate to the end.
    Lines Outputs(bool areaHasLines = false) const
    {
        // Matches the start of a line only. Everything before the point estimate, the p values
        // included, is cut off, which lets a test compare the limit lines without repeating the
        // head and inputs.
        const Lines lines = ComposeReportLines(content_, areaHasLines);
        const auto point = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.rfind(kPointPrefix, 0) == 0; });
        return Lines(point, lines.end());
    }

    // Composes the report anew on each call, so a change to content_ or to the decimal separator
    // made just before is seen. The first line with the prefix wins.
    std::string Line(const std::string& prefix) const
    {
        for (const std::string& l : ComposeReportLines(content_, false))
            if (l.rfind(prefix, 0) == 0) return l;
        return "(no line " + prefix + ")";
    }

    // GoogleTest builds a new fixture for each test, so changes made here by one test do not reach
    // another. Limits keeps its default, which prints the two-sided pair.
    ReportContent content_;
};

TEST_F(ReportTest, FirstReportLineForLine)
{
    Lines expected = test_support::ReferenceReportHead();
    const Lines inputs = test_support::ReferenceInputLines();
    expected.insert(expected.end(), inputs.begin(), inputs.end());
    const Lines outputs{
        " OUTPUTS:",
        " Bayesian p values (akin to frequentist significance test):",
        " One-tailed probability = 0.2500000",
        " Two-tailed probability = 0.5000000",
        "",
        std::string(kPointPrefix) + "25.0000%",
        " 95% lower credible limit on the percentage = 1.5000%",
        " 95% upper credible limit on the percentage = 60.2500%",
        "",
    };
    expected.insert(expected.end(), outputs.begin(), outputs.end());
    EXPECT_EQ(ComposeReportLines(content_, false), expected);
}

// Text already in the output area adds one line, the rule, and changes nothing else.
TEST_F(ReportTest, LaterReportBeginsWithTheRule)
{
    const Lines first = ComposeReportLines(content_, false);
    const Lines second = ComposeReportLines(content_, true);
    // An assertion that stops the test, since the lines below index into second and take its tail.
    ASSERT_EQ(second.size(), first.size() + 1);
    EXPECT_EQ(second[0], std::string(83, '_'));
    // Checks the constant against a literal as well, so the constant and the composed line cannot
    // change together unnoticed.
    EXPECT_EQ(std::string(kReportRule), std::string(83, '_'));
    EXPECT_EQ(Lines(second.begin() + 1, second.end()), first);
}

// The block is an empty line, the notes, then a line holding a single space. Its length follows
// the notes: the inputs heading is at index 8 plus the number of notes, so 11 for three and 9 for
// one.
TEST_F(ReportTest, NotesBlock)
{
    content_.NotesLines = {"first line", "second", "third"};
    const Lines lines = ComposeReportLines(content_, false);
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], " User's Notes: first line");
    // Later notes are indented by 15 spaces, the length of " User's Notes: ", so they line up
    // under the first.
    EXPECT_EQ(lines[8], std::string(15, ' ') + "second");
    EXPECT_EQ(lines[9], std::string(15, ' ') + "third");
    EXPECT_EQ(lines[10], " ");
    EXPECT_EQ(lines[11], " INPUTS:");

    content_.NotesLines = {"only"};
    const Lines one = ComposeReportLines(content_, false);
    EXPECT_EQ(one[7], " User's Notes: only");
    EXPECT_EQ(one[8], " ");
    EXPECT_EQ(one[9], " INPUTS:");
}

// The one-tailed value is the smaller of P and 1 - P, the two-tailed value is twice that, and the
// point estimate is 100 P. For P = 0.9 this gives 0.1, 0.2 and 90%. At 0.5 the two-tailed value
// reaches its maximum of 1, and both ends, 0 and 1, give zero. The plain 0.9 is a double, whose
// small extra error must not show in seven decimals.
TEST_F(ReportTest, PValuesFromP)
{
    const struct {
        Extended P;
        const char *oneTailed, *twoTailed, *point;
    } cases[] = {
        {0.5L, "0.5000000", "1.0000000", "50.0000%"},
        {0.9L, "0.1000000", "0.2000000", "90.0000%"},
        {0.9, "0.1000000", "0.2000000", "90.0000%"},
        {0.123456789L, "0.1234568", "0.2469136", "12.3457%"},
        {0.75L, "0.2500000", "0.5000000", "75.0000%"},
        {1, "0.0000000", "0.0000000", "100.0000%"},
        {0, "0.0000000", "0.0000000", "0.0000%"},
    };
    for (const auto& c : cases) {
        // Adds the current P to a failure message, as the rows share the same expectations.
        SCOPED_TRACE(static_cast<double>(c.P));
        content_.P = c.P;
        EXPECT_EQ(Line(" One-tailed"), std::string(" One-tailed probability = ") + c.oneTailed);
        EXPECT_EQ(Line(" Two-tailed"), std::string(" Two-tailed probability = ") + c.twoTailed);
        EXPECT_EQ(Line(kPointPrefix), kPointPrefix + std::string(c.point));
    }
    // Exact comparison works here because 0.5, 0.75 and 0.25 have no rounding in binary.
    EXPECT_EQ(OneTailedFromBelow(0.5L), 0.5L);
    EXPECT_EQ(OneTailedFromBelow(0.75L), 0.25L);
}

// First calls the formatters with an explicit '.', then composes reports under a comma, so both
// routes are held to the same number of decimals.
TEST(ReportFiguresTest, OneFormatterForTheReportAndTheTables)
{
    // The report (with the user's separator) and the batch table and JSON (with '.') print the
    // figures through the outputs' kinds: p values 7 decimals, the rest 4.
    EXPECT_EQ(FormatPValue(0.0480397, '.'), "0.0480397");
    // The fraction .34375 is 11/32, which a double holds exactly, so this is a true tie.
    EXPECT_EQ(FormatFigure(-2343.34375, '.'), "-2343.3438"); // a tie, to even

    enginetest::DecimalSeparatorScope comma(',');
    ReportContent content;
    content.P = 0.9L;
    content.TwoSidedLower = 1.5;
    content.TwoSidedUpper = 60.25;
    Lines lines = ComposeReportLines(content, false);
    for (const std::string& line : {std::string(" One-tailed probability = 0,1000000"),
                                    std::string(" Two-tailed probability = 0,2000000"),
                                    std::string(kPointPrefix) + "90,0000%",
                                    std::string(" 95% lower credible limit on the percentage = 1,5000%"),
                                    std::string(" 95% upper credible limit on the percentage = 60,2500%")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // The same content is reused; changing Limits is what selects the one-sided line, while the
    // two-sided values stay set.
    content.OneSidedLower = 2.125;
    content.Limits = LimitChoice::OneSidedLower;
    lines = ComposeReportLines(content, false);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " 95% (one-sided) lower credible limit on the percentage = 2,1250%"),
              lines.end());
    content.OneSidedUpper = 50;
    content.Limits = LimitChoice::OneSidedUpper;
    lines = ComposeReportLines(content, false);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " 95% (one-sided) upper credible limit on the percentage = 50,0000%"),
              lines.end());
}

// All four limits are filled in by the fixture, so the choice alone decides what is printed: two
// lines for two-sided, one for either one-sided choice. The last case passes true to show that a
// report after earlier text has the same ending.
TEST_F(ReportTest, LimitLinesByRadioIndex)
{
    content_.Limits = LimitChoice::TwoSided;
    EXPECT_EQ(Outputs(), (Lines{std::string(kPointPrefix) + "25.0000%",
                                " 95% lower credible limit on the percentage = 1.5000%",
                                " 95% upper credible limit on the percentage = 60.2500%", ""}));
    content_.Limits = LimitChoice::OneSidedLower;
    EXPECT_EQ(Outputs(), (Lines{std::string(kPointPrefix) + "25.0000%",
                                " 95% (one-sided) lower credible limit on the percentage = 2.1250%", ""}));
    content_.Limits = LimitChoice::OneSidedUpper;
    EXPECT_EQ(Outputs(true), (Lines{std::string(kPointPrefix) + "25.0000%",
                                    " 95% (one-sided) upper credible limit on the percentage = 50.0000%", ""}));
}

// Inputs are echoed as text, not parsed and printed again, so "50." keeps its point and "20.0" its
// zero.
TEST_F(ReportTest, InputsAsTypedAndOnlyVisibleFields)
{
    content_.Inputs[0].Text = "50.";
    content_.Inputs[2].Text = "20.0";
    // Shows a fifth field. Its caption has no closing colon, so caption and text are run together:
    // "Input 5" and "3" give "Input 53".
    content_.Inputs[4].Visible = true; // "Input 5" has no colon
    content_.Inputs[4].Text = "3";
    const Lines lines = ComposeReportLines(content_, false);
    EXPECT_EQ(lines[8], " Mean of the control or normative sample= 50.");
    EXPECT_EQ(lines[10], " Sample size of the control sample= 20.0");
    EXPECT_EQ(lines[12], " Unnamed input X = Input 53");
    // The empty line straight after the fifth input shows that the hidden fields leave no blank
    // lines behind.
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Input 6") != std::string::npos; }), 0);
}

// The comma must be in force before Line and Outputs are called, since both compose the report at
// that moment.
TEST_F(ReportTest, NumbersWithTheDecimalSeparator)
{
    enginetest::DecimalSeparatorScope comma(',');
    EXPECT_EQ(Line(" One-tailed"), " One-tailed probability = 0,2500000");
    EXPECT_EQ(Line(" Two-tailed"), " Two-tailed probability = 0,5000000");
    EXPECT_EQ(Outputs(), (Lines{std::string(kPointPrefix) + "25,0000%",
                                " 95% lower credible limit on the percentage = 1,5000%",
                                " 95% upper credible limit on the percentage = 60,2500%", ""}));
}

// Blanks around the caption are ignored when looking for its closing colon, and only that last
// colon becomes "=", so "Ratio a:b:" keeps its inner one and "Input 6 :" keeps the space before
// it. Without a closing colon the caption is joined untrimmed to the text, which is why " Input 5
// " gives two spaces after "=". A blank caption has a wording of its own. In the text, inner
// blanks stay, and an empty text leaves "= " at the end.
TEST(FormatInputLineTest, Captions)
{
    const struct {
        const char* caption;
        const char* text;
        const char* line;
    } cases[] = {
        {"Mean of the control or normative sample:", "100", " Mean of the control or normative sample= 100"},
        {"Standard deviation for the control sample:", "15", " Standard deviation for the control sample= 15"},
        {"Sample size of the control sample:", "20", " Sample size of the control sample= 20"},
        {"Individual's test score:", "70", " Individual's test score= 70"},
        {"Mean of the control or normative sample:", "50.", " Mean of the control or normative sample= 50."},
        {"Input 6 :", "4", " Input 6 = 4"},
        {"Ratio a:b:", "1", " Ratio a:b= 1"},
        {"  \tScore: \r", "9", " Score= 9"},
        {"Input 5", "3", " Unnamed input X = Input 53"},
        {" Input 5 ", "3", " Unnamed input X =  Input 5 3"},
        {"", "7", " Unnamed input = 7"},
        {"   ", "7", " Unnamed input = 7"},
        {"Score:", "", " Score= "},
        {"Score:", " -70\t", " Score= -70"}, // blanks around the number are not echoed
        {"Score:", "7 0", " Score= 7 0"},
    };
    // The caption is quoted in the message because some differ only in their blanks.
    for (const auto& c : cases) EXPECT_EQ(FormatInputLine(c.caption, c.text), c.line) << '"' << c.caption << '"';
}

} // namespace
