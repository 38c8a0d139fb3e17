// The matrix checks in their order (and the cell each names), the Cholesky root and the failing
// leading block.
#include <charconv>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "matrix/CorrelationMatrix.h"

namespace tarnwick::matrix {
namespace {

// Equal correlations r among k variables.
CorrelationMatrix Equicorrelated(int k, double r)
{
    // The constructor has to leave 1s on the diagonal, as only off-diagonal pairs are set here and
    // the usable cases expect no problem. With k = 3 the matrix is positive definite only for r
    // above -1/(k - 1) = -0.5, so -0.49 passes and -0.6 fails.
    CorrelationMatrix m(k);
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) m.SetPair(i, j, r);
    return m;
}

struct ProblemCase {
    const char* Name;
    // A factory, not a stored matrix: the test calls it twice, so each function under test gets a
    // freshly built matrix.
    std::function<CorrelationMatrix()> Make;
    const char* Expected; // a piece of the message; "" for a usable matrix
    // Zero-based, while the messages count rows and columns from 1: cell 2, 0 reads "row 3, column
    // 1".
    int Row = -1, Column = -1; // the cell a form goes to, -1 for none
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.Name; }

class MatrixProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(MatrixProblemTest, FirstProblemIsNamedWithItsPosition)
{
    const std::string problem = MatrixProblem(GetParam().Make());
    // An empty piece would be found in any message, so a usable matrix needs the exact comparison.
    if (*GetParam().Expected == '\0') EXPECT_EQ(problem, "");
    else EXPECT_NE(problem.find(GetParam().Expected), std::string::npos) << problem;
    const MatrixFault fault = FindMatrixProblem(GetParam().Make());
    EXPECT_EQ(fault.Message, problem);
    EXPECT_EQ(fault.Row, GetParam().Row);
    EXPECT_EQ(fault.Column, GetParam().Column);
}

// The Name of each case becomes part of the test name, so it must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixProblemTest,
    ::testing::Values(
        ProblemCase{"Usable", [] { return Equicorrelated(4, 0.3); }, ""},
        ProblemCase{"NegativeEqualCorrelationsJustInside", [] { return Equicorrelated(3, -0.49); }, ""},
        ProblemCase{"OneByOne", [] { return CorrelationMatrix(1); }, "must have 2 to 20 rows; this one has 1"},
        ProblemCase{"NotFinite",
                    [] {
                        auto m = Equicorrelated(3, 0.2);
                        // Both mirrored cells become NaN. The upper one, (1, 2), is expected
                        // because a scan row by row meets it before (2, 1).
                        m.SetPair(2, 1, std::nan(""), "");
                        return m;
                    },
                    "row 2, column 3 is not a finite number (not a number)", 1, 2},
        ProblemCase{"NotSymmetricNamesBothCells",
                    [] {
                        auto m = Equicorrelated(3, 0.2);
                        // Set changes one cell only, so (0, 2) keeps 0.2 and the mirror check has
                        // two different values to name.
                        m.Set(2, 0, 0.25, "0.25");
                        return m;
                    },
                    "not symmetric: row 3, column 1 holds 0.25 but row 1, column 3 holds 0.2", 2, 0},
        ProblemCase{"DiagonalNotOne",
                    [] {
                        auto m = Equicorrelated(3, 0.2);
                        m.Set(1, 1, 0.9, "0.9");
                        return m;
                    },
                    "diagonal of a correlation matrix must be 1: row 2, column 2 holds 0.9", 1, 1},
        ProblemCase{"CorrelationOfOne",
                    [] {
                        auto m = Equicorrelated(3, 0.2);
                        // SetPair keeps both mirrored cells equal, so the matrix gets past the
                        // symmetry check and fails on the range.
                        m.SetPair(2, 1, -1.0, "-1");
                        return m;
                    },
                    "between -1 and 1 (both excluded): row 3, column 2 holds -1", 2, 1},
        ProblemCase{"NamesInThePosition",
                    [] {
                        auto m = Equicorrelated(2, 0.2);
                        m.SetPair(1, 0, 1.5, "1.5");
                        m.SetNames({"Memory", "Speed"});
                        return m;
                    },
                    "row 2, column 1 (Speed, Memory) holds 1.5", 1, 0},
        ProblemCase{"NamesNotOnePerRow",
                    [] {
                        auto m = Equicorrelated(3, 0.2);
                        // No single cell is at fault here, so Row and Column stay at -1.
                        m.SetNames({"A", "B"});
                        return m;
                    },
                    "3 rows but 2 names"},
        // Each |r| < 1, but no three variables can correlate like this.
        ProblemCase{"NotPositiveDefiniteAtBlockThree",
                    [] {
                        auto m = Equicorrelated(4, 0.1);
                        // The second pivot is 1 - 0.81 = 0.19, still positive. The third is 1 -
                        // 0.81 - (-0.9 - 0.81)^2 / 0.19 = -15.2, so block three fails, and the
                        // fault goes to the first cell of that block's last row.
                        m.SetPair(1, 0, 0.9);
                        m.SetPair(2, 0, 0.9);
                        m.SetPair(2, 1, -0.9);
                        return m;
                    },
                    "not positive definite: its leading 3 x 3 block (rows and columns 1 to 3)", 2, 0},
        ProblemCase{"EqualNegativeCorrelationsTooLow", [] { return Equicorrelated(3, -0.6); },
                    "not positive definite: its leading 3 x 3 block", 2, 0},
        // The mirror is checked before the range: a one-sided 1.5 is an asymmetry first.
        ProblemCase{"AsymmetryBeforeRange",
                    [] {
                        auto m = Equicorrelated(3, 0.2);
                        m.Set(1, 0, 1.5, "1.5");
                        return m;
                    },
                    "not symmetric", 1, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CholeskyTest, RootOfAutoregressiveMatrixIsKnownInClosedForm)
{
    // R_ij = rho^|i-j| has L_i0 = rho^i and L_ij = rho^(i-j) sqrt(1 - rho^2) for j >= 1.
    constexpr int k = 6;
    constexpr double rho = 0.7;
    CorrelationMatrix R(k);
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) R.SetPair(i, j, std::pow(rho, i - j));
    const CholeskyRoot root = Cholesky(R);
    ASSERT_TRUE(root.Ok());
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            const double expected = j > i ? 0.0 : j == 0 ? std::pow(rho, i) : std::pow(rho, i - j) * std::sqrt(1 - rho * rho);
            EXPECT_NEAR(root.Lower[static_cast<std::size_t>(i * k + j)], expected, 1e-15) << i << "," << j;
        }
    // L e_j is column j of L.
    for (int j = 0; j < k; ++j) {
        double z[k] = {}, y[k] = {};
        z[j] = 1.0;
        MultiplyLower(root, z, y);
        // Exact equality is fair here: each product is with 0 or 1, so no rounding enters.
        for (int i = 0; i < k; ++i) EXPECT_EQ(y[i], root.Lower[static_cast<std::size_t>(i * k + j)]);
    }
}

TEST(CholeskyTest, FailingBlockIsTheFirstWhosePivotIsNotPositive)
{
    struct Case {
        // The cells row by row, Size * Size of them.
        std::vector<double> Values;
        int Size;
        // The size of the first leading block that fails, counted from 1; 0 means the root exists.
        int Failing;
    };
    // The 4 x 4 case must stop at 3 though its last variable is uncorrelated with the rest. In the
    // last case the third pivot is NaN, which compares false with everything, so it counts as
    // failing only if the test is "not greater than 0" rather than "at most 0".
    const Case cases[] = {
        {{1, 0.5, 0.5, 1}, 2, 0},
        {{-1, 0, 0, 1}, 2, 1},
        {{1, 1, 1, 1}, 2, 2}, // singular: pivot exactly 0
        {{1, 0.9, 0.9, 0, 0.9, 1, -0.9, 0, 0.9, -0.9, 1, 0, 0, 0, 0, 1}, 4, 3},
        {{1, 0, 0, 0, 1, 0, 0, 0, std::nan("")}, 3, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(Cholesky(c.Values, c.Size).FailingBlock, c.Failing) << c.Size;
}

TEST(RoundTripTextTest, GivesTheDoubleBackInFixedNotation)
{
    for (const double value : {0.1 + 0.2, 0.584064322729785, -0.13758577158877125, 1e-7, -0.0, 0.5, 1.0 / 3}) {
        const std::string text = RoundTripText(value);
        // Checked separately because from_chars would also read an exponent, so the round trip
        // alone would not catch one.
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        // from_chars leaves its target untouched when it fails; 1 is none of the values above, so
        // a failed parse shows up as a mismatch.
        double back = 1;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
    }
    EXPECT_EQ(RoundTripText(0.5), "0.5");
    // The loop can't tell the sign of zero, since -0.0 == 0.0; this line pins the text to have no
    // minus.
    EXPECT_EQ(RoundTripText(-0.0), "0");
}

TEST(ShapeProblemTest, SizeAndNamesMustAgreeWithTheCaller)
{
    CorrelationMatrix m(3);
    // Neither side gives names here, so only the size is compared.
    EXPECT_EQ(ShapeProblem(m, 3), "");
    EXPECT_NE(ShapeProblem(m, 4).find("3 rows and columns, but 4 variables need a 4 x 4 matrix"), std::string::npos);
    m.SetNames({"A", "B", "C"});
    EXPECT_EQ(ShapeProblem(m, 3, {"A", "B", "C"}), "");
    // Names are compared by position, and the message counts variables from 1: index 1 is variable
    // 2.
    EXPECT_NE(ShapeProblem(m, 3, {"A", "X", "C"}).find("names variable 2 \"B\", but it is \"X\" here"), std::string::npos);
}

} // namespace
} // namespace tarnwick::matrix
