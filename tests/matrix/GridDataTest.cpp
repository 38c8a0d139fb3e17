// The control-data file of the programs with the item grid: names, means, SDs and the
// correlations come back exactly as typed, the older three-decimal files read, bad files say why.
#include <gtest/gtest.h>

#include "controldata/ControlData.h"

namespace tarnwick {
namespace {

TEST(GridData, EveryCellComesBackAsTyped)
{
    const std::vector<GridRowTexts> rows{
        {"Trail Making B", "75.", "20", "90"},
        {"100% sure", ".5", "0.077769503578599", "-3"},
        {"", "-12", "3", ""},
        {"Dénomination\t(oral)", "0.16462360325", "1", "0"},
    };
    const std::vector<std::string> triangle{"0.5841", "-.25", "0", "0.584064322729785", "0.3", "0.1"};
    const std::string fields = "4 5       ";
    const std::string file = fields + GridDataText(rows, triangle);
    // One token per cell, whatever the name holds.
    EXPECT_EQ(GridDataText({rows[0], rows[2]}, {"0.5841"}), "Trail%20Making%20B 75. 20 90 % -12 3 %  0.5841");

    const GridDataValues read = ReadGridData(file, 2, 4, 6);
    ASSERT_EQ(read.Problem, "");
    ASSERT_EQ(read.Rows.size(), 4u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(read.Rows[r][0], rows[r][0]);
        EXPECT_EQ(read.Rows[r][1], rows[r][1]);
        EXPECT_EQ(read.Rows[r][2], rows[r][2]);
        EXPECT_EQ(read.Rows[r][3], ""); // the patient's values are not read back
    }
    EXPECT_EQ(read.Triangle, triangle);
}

TEST(GridData, OlderAndHandEditedFilesRead)
{
    // The template's three-decimal correlations, line ends and tabs between the tokens, a
    // number in exponent notation shown in the fields' syntax.
    const GridDataValues read = ReadGridData("3 5\r\nA 1e2 15 9\tB 10 +3 9\nC 2 1 9\n 0.584 0.300 -0.250\n", 2, 3, 3);
    ASSERT_EQ(read.Problem, "");
    EXPECT_EQ(read.Rows[0][1], "100");
    EXPECT_EQ(read.Rows[1][2], "3");
    EXPECT_EQ(read.Triangle, (std::vector<std::string>{"0.584", "0.300", "-0.250"}));
    // A '%' that starts no code stays as written.
    EXPECT_EQ(DecodeGridCell("50%zz%4"), "50%zz%4");
    EXPECT_EQ(DecodeGridCell("%"), "");
}

TEST(GridData, BadFilesSayWhatIsWrongAndGiveNothing)
{
    const struct {
        const char* File;
        const char* Problem;
    } cases[] = {
        {"2 5 A 1 x 9 B 1 2 9 0.5", "Invalid numeric input: the standard deviation in row 1"},
        {"2 5 A 1 2 9 B", "the file ends before the mean in row 2"},
        {"2 5 A 1 2 9 B 1 2 9", "the file ends before the correlation matrix is complete"},
        {"2 5 A 1 2 9 B 1 2 9 0.5e", "Invalid numeric input: correlation 1"},
        {"2 5 A % 2 9 B 1 2 9 0.5", "Invalid numeric input: the mean in row 1"},
    };
    for (const auto& c : cases) {
        const GridDataValues read = ReadGridData(c.File, 2, 2, 1);
        EXPECT_EQ(read.Problem, c.Problem) << c.File;
        EXPECT_TRUE(read.Rows.empty() && read.Triangle.empty()) << c.File;
    }
}

} // namespace
} // namespace tarnwick
