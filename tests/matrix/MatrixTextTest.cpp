// Reading correlation matrices in the layouts files, spreadsheets and manuals give them,
// the messages for texts that are no matrix, and writing that reads back as entered.
#include <gtest/gtest.h>

#include "matrix/MatrixText.h"

namespace tarnwick::matrix {
namespace {

// The 3 x 3 matrix most cases below spell: r21 = 0.5, r31 = 0.3, r32 = -0.25.
void ExpectThreeByThree(const MatrixReadResult& read)
{
    // ASSERT_TRUE returns from this helper alone, not from the calling test, so after a failed
    // read the caller still goes on to compare the layout and the names.
    ASSERT_TRUE(read.Ok) << read.Message;
    const CorrelationMatrix& R = read.Matrix;
    ASSERT_EQ(R.Size(), 3);
    // Both triangles and the diagonal are listed, so a text that gives just the lower triangle
    // must come back mirrored, with ones filled in. The comparison is exact: "0,5", "0.50" and
    // "0.5" all have to give the same double.
    const double expected[3][3] = {{1, 0.5, 0.3}, {0.5, 1, -0.25}, {0.3, -0.25, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(R(i, j), expected[i][j]) << i << "," << j;
}

// One spelling of the shared matrix. Name becomes part of the test's name, so it must be unique
// and hold letters and digits alone. Names stays empty where the text names no variables.
struct LayoutCase {
    const char* Name;
    const char* Text;
    MatrixLayout Layout;
    std::vector<std::string> Names;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name;
// without it a failure would show the struct as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.Name; }

class ReadLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ReadLayoutTest, ReadsTheSameMatrix)
{
    const MatrixReadResult read = ReadMatrixText(GetParam().Text);
    ExpectThreeByThree(read);
    EXPECT_EQ(read.Layout, GetParam().Layout);
    EXPECT_EQ(read.Matrix.Names(), GetParam().Names);
}

// The separator and the decimal mark must be told from the text itself: in "1;0,5;0,3" the comma
// is a decimal mark, in "1,0.5,0.3" it parts the cells. A triangle without its diagonal has one
// row of numbers fewer than variables, so "0.5" over "0.3,-0.25" is a 3 x 3 matrix: r21, then r31
// and r32. Its first variable may still appear, as a row holding a name alone or in the header. A
// comma inside a quoted name does not split the cell.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadLayoutTest,
    ::testing::Values(
        LayoutCase{"CsvFull", "1,0.5,0.3\n0.5,1,-0.25\n0.3,-0.25,1\n", MatrixLayout::Full, {}},
        LayoutCase{"CsvNamedWithCornerBomAndCrLf",
                   "\xEF\xBB\xBF,Memory,\"Speed, timed\",Naming\r\nMemory,1,0.5,0.3\r\n\"Speed, timed\",0.5,1,-0.25\r\n"
                   "Naming,0.3,-0.25,1\r\n",
                   MatrixLayout::Full, {"Memory", "Speed, timed", "Naming"}},
        LayoutCase{"HeaderOnlyNames", "A,B,C\n1,0.5,0.3\n0.5,1,-0.25\n0.3,-0.25,1", MatrixLayout::Full, {"A", "B", "C"}},
        LayoutCase{"RowNamesOnly", "A\t1\t0.5\t0.3\nB\t0.5\t1\t-0.25\nC\t0.3\t-0.25\t1", MatrixLayout::Full,
                   {"A", "B", "C"}},
        LayoutCase{"SemicolonsDecimalCommas", "Test;A;B;C\nA;1;0,5;0,3\nB;0,5;1;-0,25\nC;0,3;-0,25;1\n",
                   MatrixLayout::Full, {"A", "B", "C"}},
        LayoutCase{"SpreadsheetPasteTabsDecimalCommas", "1\t0,5\t0,3\r\n0,5\t1\t-0,25\r\n0,3\t-0,25\t1\r\n",
                   MatrixLayout::Full, {}},
        LayoutCase{"ManualTableBlanksLowerWithDiagonal", "  1.00\n  0.50   1.00\n\n  0.30  -0.25   1.00\n",
                   MatrixLayout::LowerWithDiagonal, {}},
        LayoutCase{"ManualTableBlanksDecimalCommas", "  1\n  0,5   1\n  0,3  -0,25   1\n",
                   MatrixLayout::LowerWithDiagonal, {}},
        LayoutCase{"BlanksDecimalCommasNamed", "Test A B C\nA 1 0,5 0,3\nB 0,5 1 -0,25\nC 0,3 -0,25 1\n",
                   MatrixLayout::Full, {"A", "B", "C"}},
        LayoutCase{"LowerWithBlankTrailingCells", "1,,\n0.5,1,\n0.3,-0.25,1\n", MatrixLayout::LowerWithDiagonal, {}},
        LayoutCase{"LowerWithoutDiagonal", "0.5\n0.3,-0.25", MatrixLayout::LowerWithoutDiagonal, {}},
        LayoutCase{"LowerWithoutDiagonalNamedRows", "A\nB,0.5\nC,0.3,-0.25\n", MatrixLayout::LowerWithoutDiagonal,
                   {"A", "B", "C"}},
        LayoutCase{"LowerWithoutFirstRowUnderHeader", ",A,B,C\nB,0.5\nC,0.3,-0.25\n",
                   MatrixLayout::LowerWithoutDiagonal, {"A", "B", "C"}},
        LayoutCase{"CrOnlyLineEnds", "1;0,5;0,3\r0,5;1;-0,25\r0,3;-0,25;1", MatrixLayout::Full, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadMatrixTextTest, ExpectedSizeDecidesATriangleOfOnes)
{
    // Two rows of 1 and 2 cells ending in 1: a 2 x 2 triangle with its diagonal, or a 3 x 3
    // triangle without it whose correlations are 1 (rejected later as |r| >= 1).
    const char* text = "1\n0.5,1\n";
    // With no size given, the closing 1 of each row is taken as the diagonal, leaving r21 = 0.5 as
    // the one correlation.
    EXPECT_EQ(ReadMatrixText(text).Matrix.Size(), 2);
    const MatrixReadResult three = ReadMatrixText(text, {.ExpectedSize = 3, .ExpectedNames = {}});
    ASSERT_TRUE(three.Ok) << three.Message;
    EXPECT_EQ(three.Layout, MatrixLayout::LowerWithoutDiagonal);
    // Read as rows 2 and 3, the text gives r21 = 1, r31 = 0.5 and r32 = 1. This cell is the 1 that
    // served as the second diagonal entry in the 2 x 2 reading.
    EXPECT_EQ(three.Matrix(2, 1), 1.0);
}

// A text that must be refused. Expected is a part of the message, not the whole of it, so the
// wording around it may change without breaking the case.
struct ErrorCase {
    const char* Name;
    const char* Text;
    MatrixReadOptions Options;
    const char* Expected;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.Name; }

class ReadErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ReadErrorTest, NamesTheProblem)
{
    const MatrixReadResult read = ReadMatrixText(GetParam().Text, GetParam().Options);
    EXPECT_FALSE(read.Ok);
    EXPECT_NE(read.Message.find(GetParam().Expected), std::string::npos) << read.Message;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ReadErrorTest,
    ::testing::Values(
        ErrorCase{"Empty", " \n,,\n", {}, "holds no correlation matrix"},
        ErrorCase{"HeaderOnly", ",A,B\n", {}, "header row of names but no numbers"},
        ErrorCase{"LoneMinus", "1,-\n-,1\n", {}, "Line 1, column 2: \"-\" is not a number."},
        ErrorCase{"LonePoint", "1,.\n.,1\n", {}, "Line 1, column 2: \".\" is not a number."},
        ErrorCase{"TwoNumbersInACell", "1,0.5\n0.5 1,1\n", {}, "Line 2, column 1: \"0.5 1\" is not a number."},
        ErrorCase{"Letters", "1;0,5\n0,5x;1\n", {}, "Line 2, column 1: \"0.5x\" is not a number."},
        ErrorCase{"Exponent", "1,5e-1\n5e-1,1\n", {}, "\"5e-1\" is not a number"},
        ErrorCase{"BlankInsideARow", "1,0.5,0.3\n0.5,,0.2\n0.3,0.2,1\n", {}, "Line 2, column 2: the cell is empty"},
        ErrorCase{"Ragged", "1,0.5,0.3\n0.5,1\n0.3,0.2,1\n", {}, "Line 2 holds 2 numbers where 3 were expected"},
        ErrorCase{"NotSymmetric", "1,0.5\n0.4,1\n", {}, "not symmetric: Line 2, column 1 holds 0.4 but Line 1, column 2 holds 0.5"},
        ErrorCase{"RowNameDisagreesWithHeader", ",A,B\nA,1,0.5\nX,0.5,1\n", {}, "Line 3, column 1: the row is named \"X\", but the header row names this variable \"B\""},
        ErrorCase{"NameMissingInALaterRow", "A,1\n0.5,1\n", {}, "Line 2, column 1: a name was expected"},
        ErrorCase{"BlankCornerIsNoName", ",A\n0.5\n", {}, "holds 1 names for a 2 x 2 matrix"},
        ErrorCase{"HeaderCountWrong", "A,B,C\n1,0.5\n0.5,1\n", {}, "holds 3 names for a 2 x 2 matrix"},
        ErrorCase{"ExpectedNames", ",A,B\nA,1,0.5\nB,0.5,1\n", {.ExpectedNames = {"A", "C"}}, "names variable 2 \"B\", but it is \"C\" here"},
        ErrorCase{"ExpectedSize", "1,0.5\n0.5,1\n", {.ExpectedSize = 4, .ExpectedNames = {}}, "holds a 2 x 2 correlation matrix, but 4 variables need a 4 x 4 matrix"},
        ErrorCase{"TooSmall", "1\n", {}, "must have 2 to 20 rows; the text holds 1"},
        ErrorCase{"TooManyColumns", "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n", {}, "Line 1 holds 22 cells"},
        ErrorCase{"Utf16", "\xFF\xFE" "1\0,\0", {}, "UTF-16"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadMatrixTextTest, NulByteIsNoText)
{
    // The length is given because a plain C string would end at the NUL: 6 characters for the
    // first line, then "0.5", the NUL and ",1\n" make 13.
    const std::string text("1,0.5\n0.5\0,1\n", 13);
    EXPECT_EQ(ReadMatrixText(text).Message, "This is not a text file: line 2 holds a NUL byte.");
}

TEST(ReadMatrixTextTest, TwentyOneRowsAreRefused)
{
    std::string text;
    // One row more than the 20 a matrix may have.
    for (int i = 0; i < 21; ++i) text += "0.1\n";
    EXPECT_FALSE(ReadMatrixText(text).Ok);
}

// Typed texts with more places than three, a leading point, a trailing zero, a minus zero,
// each with the value the field conversion gives it, as the matrix window keeps them.
CorrelationMatrix Typed()
{
    CorrelationMatrix R(4);
    // ASSERT_TRUE needs a function returning void, which Typed() is not, so the check sits in this
    // lambda. A failure leaves the lambda before SetPair, and the remaining pairs are still set.
    const auto type = [&R](int i, int j, const char* text) {
        const CellConversion c = ConvertCell(text, false, "");
        ASSERT_TRUE(c.Ok) << text;
        // The value and its spelling are stored together; the writers' tests rely on the spelling,
        // which the double cannot give back ("0.10" and "0.1" are the same number).
        R.SetPair(i, j, c.Value, text);
    };
    type(1, 0, "0.5841");
    type(2, 0, "-.3");
    type(2, 1, "0.10");
    // Minus zero compares equal to zero as a double, so a lost sign shows up in the comparison of
    // texts, not in that of values.
    type(3, 0, "-0");
    type(3, 1, "0.584064322729785");
    type(3, 2, "0.12");
    return R;
}

TEST(WriteMatrixTest, TriangleTokensReadBackAsTyped)
{
    const CorrelationMatrix R = Typed();
    const std::string text = WriteTriangleTokens(R);
    // The order is row by row below the diagonal: r21, r31, r32, r41, r42, r43. A blank goes
    // before each token, the first included, so the text can follow other fields directly.
    EXPECT_EQ(text, " 0.5841 -.3 0.10 -0 0.584064322729785 0.12");
    std::vector<std::string> tokens;
    // Splits at blanks. The first pass skips the leading blank, finds start = 1 and end = 7, and
    // takes "0.5841". After the last token find gives npos, which min cuts down to the text's
    // length, and that ends the loop.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = text.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        tokens.push_back(text.substr(start, end - start));
        i = end;
    }
    // Four variables need 4 * 3 / 2 = 6 tokens; the count must match the size passed here.
    const MatrixReadResult back = ReadTriangleTokens(tokens, 4);
    ASSERT_TRUE(back.Ok) << back.Message;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(back.Matrix(i, j), R(i, j)) << i << "," << j;
            // Checked for both (i, j) and (j, i), so the spelling has to be mirrored along with
            // the value.
            EXPECT_EQ(back.Matrix.Text(i, j), R.Text(i, j)) << i << "," << j;
        }
}

TEST(WriteMatrixTest, CsvReadsBackAsTypedWithItsNames)
{
    CorrelationMatrix R = Typed();
    // One name per variable. The comma and the quotation marks would break the cells apart unless
    // the writer quotes them and the reader undoes it.
    R.SetNames({"Memory", "Speed, timed", "Naming \"BNT\"", "Fluency"});
    const MatrixReadResult back = ReadMatrixText(WriteMatrixCsv(R));
    ASSERT_TRUE(back.Ok) << back.Message;
    EXPECT_EQ(back.Matrix, R);
}

TEST(ReadTriangleTokensTest, ReadsTheOldThreeDecimalValuesAndNamesBadTokens)
{
    const MatrixReadResult legacy = ReadTriangleTokens({"0.584", "0.138", "0.171"}, 3);
    ASSERT_TRUE(legacy.Ok) << legacy.Message;
    EXPECT_EQ(legacy.Matrix(1, 0), 0.584);
    // The second token is r31, asked for here from the upper triangle; the diagonal checked below
    // is not among the tokens.
    EXPECT_EQ(legacy.Matrix(0, 2), 0.138);
    EXPECT_EQ(legacy.Matrix(2, 1), 0.171);
    EXPECT_EQ(legacy.Matrix(2, 2), 1.0);

    EXPECT_EQ(ReadTriangleTokens({"0.584", "0.138"}, 3).Message,
              "The stored correlation matrix is incomplete: 3 correlations were expected, 2 were found.");
    // The token's place is turned into a row and column counted from 1: the second token is row 3,
    // column 1.
    EXPECT_EQ(ReadTriangleTokens({"0.584", "-", "0.171"}, 3).Message,
              "The stored correlation in row 3, column 1: \"-\" is not a number.");
}

} // namespace
} // namespace tarnwick::matrix

namespace tarnwick::matrix {
namespace {

// The cells' texts of a pasted block, "" for a blank cell; or the message.
std::vector<std::vector<std::string>> BlockTexts(std::string_view text)
{
    const NumberBlock block = ReadNumberBlock(text);
    // The message comes back as a block of one cell, so the tests can compare good and bad texts
    // with the same type.
    if (!block.Ok) return {{block.Message}};
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : block.Rows) {
        rows.emplace_back();
        for (const CellConversion& cell : row) rows.back().push_back(cell.Text);
    }
    return rows;
}

TEST(ReadNumberBlockTest, SplitsAsSpreadsheetsAndTablesCopyThem)
{
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(BlockTexts("0,35\r\n"), (Rows{{"0.35"}}));                       // one cell, decimal comma
    // Rows may differ in length here: a pasted block need not be a square or a triangle.
    EXPECT_EQ(BlockTexts("0,5 0,3\n0,2"), (Rows{{"0.5", "0.3"}, {"0.2"}}));    // a manual's table
    // The points already serve as decimal marks, so this comma parts two cells, unlike the one in
    // "0,35".
    EXPECT_EQ(BlockTexts("0.5,0.3"), (Rows{{"0.5", "0.3"}}));                  // a line of CSV
    // Each tab ends a cell, so two in a row enclose a blank one, which keeps 0.3 in the third
    // column.
    EXPECT_EQ(BlockTexts("0,5\t\t0,3"), (Rows{{"0.5", "", "0.3"}}));           // a blank cell inside
    EXPECT_EQ(BlockTexts("0.5\tx"), (Rows{{"Line 1, column 2: \"x\" is not a number."}}));
    EXPECT_EQ(BlockTexts(" \n"), (Rows{{"There are no numbers to paste."}}));
    // The row holds 21 ones parted by blanks, one cell over the limit of 20; the width alone is
    // enough for the refusal.
    EXPECT_EQ(BlockTexts(std::string(21 * 2, ' ').replace(0, 41, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1")),
              (Rows{{"The block is larger than the largest correlation matrix (20 x 20)."}}));
}

} // namespace
} // namespace tarnwick::matrix
