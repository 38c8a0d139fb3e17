#pragma once
// A correlation matrix as the user enters it (each off-diagonal value with the text it was
// typed as), its checks with messages that name the offending value and position, and its
// Cholesky root for drawing correlated standard normals. No Qt.
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::matrix {

// Largest matrix the program handles: a battery of 20 tests.
inline constexpr int kMaxMatrixSize = 20;
inline constexpr int kMinMatrixSize = 2;

// A k x k correlation matrix, row-major, with optional names of its variables. Every cell
// keeps the text it was entered as, so that what is stored reads back exactly as typed; a
// cell set from a number alone gets a text that converts back to that very double.
class CorrelationMatrix {
public:
    CorrelationMatrix() = default;
    // The k x k identity: 1 on the diagonal, 0 elsewhere.
    explicit CorrelationMatrix(int size);

    int Size() const { return size_; }
    double operator()(int row, int column) const { return values_[Index(row, column)]; }
    const std::string& Text(int row, int column) const { return texts_[Index(row, column)]; }
    const std::vector<double>& Values() const { return values_; }

    // Sets one cell (0-based) and its text; the mirrored cell is not touched.
    void Set(int row, int column, double value, std::string text);
    void Set(int row, int column, double value);
    // Sets a cell and its mirror across the diagonal.
    void SetPair(int row, int column, double value, std::string text);
    void SetPair(int row, int column, double value);

    // Names of the variables: empty, or one per row.
    const std::vector<std::string>& Names() const { return names_; }
    void SetNames(std::vector<std::string> names) { names_ = std::move(names); }

    bool operator==(const CorrelationMatrix&) const = default;

private:
    std::size_t Index(int row, int column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(size_) + static_cast<std::size_t>(column);
    }

    int size_ = 0;
    std::vector<double> values_;
    std::vector<std::string> texts_;
    std::vector<std::string> names_;
};

// The shortest text in the program's number syntax that converts back to `value` exactly.
std::string RoundTripText(double value);

// "row 3, column 1" (1-based), with the two variables' names when the matrix has them.
std::string CellPosition(const CorrelationMatrix& matrix, int row, int column);

// The first problem of a correlation matrix, in this order: a size outside 2..20, names that
// are not one per row, a value not finite, a pair of mirrored cells that differ, a diagonal
// value that is not 1, an off-diagonal value with |r| >= 1, a matrix that is not positive
// definite. Empty when the matrix is usable.
std::string MatrixProblem(const CorrelationMatrix& matrix);

// The same problem and the cell a form goes to for it (0-based; -1 when it is the matrix's
// size or names): the cell at fault, or for a matrix that is not positive definite the first
// correlation in the last row of its failing leading block.
struct MatrixFault {
    std::string Message; // "" when the matrix is usable
    int Row = -1, Column = -1;
};
MatrixFault FindMatrixProblem(const CorrelationMatrix& matrix);

// The lower Cholesky root L (L L' = R), row-major k x k, upper part zero; or, when a pivot is
// not positive, the size of the first leading block that fails.
struct CholeskyRoot {
    std::vector<double> Lower;
    int Size = 0;
    int FailingBlock = 0; // 0 when the root exists, else k' of the first leading k' x k' block
    bool Ok() const { return FailingBlock == 0; }
};
CholeskyRoot Cholesky(const std::vector<double>& values, int size);
inline CholeskyRoot Cholesky(const CorrelationMatrix& matrix) { return Cholesky(matrix.Values(), matrix.Size()); }

// The message for a matrix that is not positive definite, naming the failing block.
std::string NotPositiveDefiniteMessage(int failingBlock);

// y = L z for the lower root of size k; `z` and `y` hold k values and may not overlap.
void MultiplyLower(const CholeskyRoot& root, const double* z, double* y);

// The problem of a matrix whose size or names do not agree with what the caller has (its
// tests, tasks and covariates): empty when `matrix` has `size` rows and, when both name
// lists are given, the same names in the same order.
std::string ShapeProblem(const CorrelationMatrix& matrix, int size, const std::vector<std::string>& names = {});

} // namespace tarnwick::matrix
