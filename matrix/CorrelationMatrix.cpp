/*
 * Stores a square table of numbers together with the text of each cell, finds the first fault in
 * it and computes its lower Cholesky root. Once a matrix is built, its cells change through the
 * four-argument Set, which checks the index and writes value and text together. FindMatrixProblem
 * reads the table in steps that build on each other and ends with a trial factorisation.
 * MultiplyLower needs a root whose Ok() is true, since a failed factorisation leaves no values in
 * it.
 */
#include "matrix/CorrelationMatrix.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "common/NumberFormat.h"

namespace tarnwick::matrix {

namespace {

// A cell's value for a message: its text as entered, or the number when it has none.
std::string Shown(const CorrelationMatrix& matrix, int row, int column)
{
    // RoundTripText gives an empty text for a value that is not finite, so a cell set from NaN
    // alone reaches the tests below.
    const std::string& text = matrix.Text(row, column);
    if (!text.empty()) return text;
    const double value = matrix(row, column);
    if (std::isnan(value)) return "not a number";
    if (std::isinf(value)) return value > 0 ? "infinity" : "minus infinity";
    return FormatC("%.17g", value);
}

void CheckIndex(const CorrelationMatrix& matrix, int row, int column)
{
    if (row < 0 || column < 0 || row >= matrix.Size() || column >= matrix.Size())
        throw std::out_of_range("correlation matrix cell out of range");
}

} // namespace

CorrelationMatrix::CorrelationMatrix(int size)
{
    if (size < 0 || size > kMaxMatrixSize) throw std::out_of_range("correlation matrix size out of range");
    // Index multiplies by size_, so it must be set before the diagonal is filled.
    size_ = size;
    values_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0.0);
    texts_.assign(values_.size(), std::string(1, '0'));
    for (int i = 0; i < size; ++i) {
        values_[Index(i, i)] = 1.0;
        texts_[Index(i, i)].assign(1, '1');
    }
}

void CorrelationMatrix::Set(int row, int column, double value, std::string text)
{
    CheckIndex(*this, row, column);
    values_[Index(row, column)] = value;
    texts_[Index(row, column)] = std::move(text);
}

void CorrelationMatrix::Set(int row, int column, double value) { Set(row, column, value, RoundTripText(value)); }

void CorrelationMatrix::SetPair(int row, int column, double value, std::string text)
{
    // The mirror takes a copy first and the cell itself takes the moved text; in the other order
    // the mirror would get a moved-from string.
    Set(column, row, value, text);
    Set(row, column, value, std::move(text));
}

void CorrelationMatrix::SetPair(int row, int column, double value) { SetPair(row, column, value, RoundTripText(value)); }

std::string RoundTripText(double value)
{
    if (!std::isfinite(value)) return {};
    // Fixed notation (the program reads no exponents), with as few places as give the value
    // back; 17 significant digits always do, and a correlation has them within 340 places.
    for (int places = 0; places <= 340; ++places) {
        // For 0.45 the tries with no places and with one place read back as other numbers; "0.45"
        // is the first that matches.
        std::string text = FormatC("%.*f", places, value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back); // "C" rules, whatever the locale
        if (back != value) continue;
        // Negative zero compares equal to 0 and arrives here as "-0" on the first pass. -0.4
        // prints the same there but reads back different, so it goes on to "-0.4".
        if (text == "-0") text = "0";
        return text;
    }
    return FormatC("%.17g", value);
}

std::string CellPosition(const CorrelationMatrix& matrix, int row, int column)
{
    std::string where = "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
    const auto& names = matrix.Names();
    // A list of another length is left out, because a shorter one would be indexed past its end.
    if (static_cast<int>(names.size()) == matrix.Size())
        where += " (" + names[static_cast<std::size_t>(row)] + ", " + names[static_cast<std::size_t>(column)] + ")";
    return where;
}

MatrixFault FindMatrixProblem(const CorrelationMatrix& matrix)
{
    const auto at = [](std::string message, int row, int column) { return MatrixFault{std::move(message), row, column}; };
    const int k = matrix.Size();
    if (k < kMinMatrixSize || k > kMaxMatrixSize)
        return at("A correlation matrix must have " + std::to_string(kMinMatrixSize) + " to " +
                      std::to_string(kMaxMatrixSize) + " rows; this one has " + std::to_string(k) + ".",
                  -1, -1);
    if (!matrix.Names().empty() && static_cast<int>(matrix.Names().size()) != k)
        return at("The correlation matrix has " + std::to_string(k) + " rows but " +
                      std::to_string(matrix.Names().size()) + " names.",
                  -1, -1);
    // This runs before the symmetry check because NaN differs from itself: two mirrored NaN cells
    // would be reported as unsymmetric.
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            if (!std::isfinite(matrix(i, j)))
                return at("The correlation in " + CellPosition(matrix, i, j) + " is not a finite number (" +
                              Shown(matrix, i, j) + ").",
                          i, j);
    // The comparison is exact. The range check and the factorisation read the lower triangle only,
    // which stands for both halves once this has passed.
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j)
            if (matrix(i, j) != matrix(j, i))
                return at("The correlation matrix is not symmetric: " + CellPosition(matrix, i, j) + " holds " +
                              Shown(matrix, i, j) + " but " + CellPosition(matrix, j, i) + " holds " +
                              Shown(matrix, j, i) + ".",
                          i, j);
    for (int i = 0; i < k; ++i)
        if (matrix(i, i) != 1.0)
            return at("The diagonal of a correlation matrix must be 1: " + CellPosition(matrix, i, i) + " holds " +
                          Shown(matrix, i, i) + ".",
                      i, i);
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j)
            if (!(std::fabs(matrix(i, j)) < 1.0))
                return at("A correlation must lie between -1 and 1 (both excluded): " + CellPosition(matrix, i, j) +
                              " holds " + Shown(matrix, i, j) + ".",
                          i, j);
    // The diagonal is 1 by now, so the first pivot passes, a failing block is at least 2 and the
    // cell returned lies below the diagonal. With 0.9 and 0.9 in the first column and -0.9 between
    // variables 2 and 3, the third pivot is negative: block 3 gives row 2, column 0, counted from
    // 0.
    const CholeskyRoot root = Cholesky(matrix);
    // The failing block's last row is the first whose correlations cannot go with the rows above.
    if (!root.Ok()) return at(NotPositiveDefiniteMessage(root.FailingBlock), root.FailingBlock - 1, 0);
    return {};
}

std::string MatrixProblem(const CorrelationMatrix& matrix) { return FindMatrixProblem(matrix).Message; }

CholeskyRoot Cholesky(const std::vector<double>& values, int size)
{
    const auto k = static_cast<std::size_t>(size);
    if (size < 0 || values.size() != k * k) throw std::invalid_argument("Cholesky: values do not make a square matrix");
    CholeskyRoot root;
    root.Size = size;
    root.Lower.assign(k * k, 0.0);
    auto& L = root.Lower;
    // Works column by column, as column j needs the finished columns to its left. For a 2 x 2
    // matrix with 0.6 off the diagonal, the first column of L is 1 and 0.6, the second pivot is 1
    // - 0.36 = 0.64 and its root is 0.8. Values above the diagonal are not read.
    for (std::size_t j = 0; j < k; ++j) {
        double pivot = values[j * k + j];
        for (std::size_t m = 0; m < j; ++m) pivot -= L[j * k + m] * L[j * k + m];
        // Not "pivot <= 0": a NaN pivot fails too.
        if (!(pivot > 0.0)) {
            root.FailingBlock = static_cast<int>(j) + 1;
            root.Lower.clear();
            return root;
        }
        const double diagonal = std::sqrt(pivot);
        L[j * k + j] = diagonal;
        for (std::size_t i = j + 1; i < k; ++i) {
            double sum = values[i * k + j];
            for (std::size_t m = 0; m < j; ++m) sum -= L[i * k + m] * L[j * k + m];
            L[i * k + j] = sum / diagonal;
        }
    }
    return root;
}

std::string NotPositiveDefiniteMessage(int failingBlock)
{
    const std::string n = std::to_string(failingBlock);
    return "The correlation matrix is not positive definite: its leading " + n + " x " + n +
           " block (rows and columns 1 to " + n + ") is not. Such correlations cannot occur together; "
           "check the values typed in rows 1 to " + n + ".";
}

// y[i] is written while later rows still read z from its start, which is why the arrays must be
// separate.
void MultiplyLower(const CholeskyRoot& root, const double* z, double* y)
{
    const auto k = static_cast<std::size_t>(root.Size);
    for (std::size_t i = 0; i < k; ++i) {
        double sum = 0.0;
        for (std::size_t m = 0; m <= i; ++m) sum += root.Lower[i * k + m] * z[m];
        y[i] = sum;
    }
}

std::string ShapeProblem(const CorrelationMatrix& matrix, int size, const std::vector<std::string>& names)
{
    if (matrix.Size() != size)
        return "The correlation matrix has " + std::to_string(matrix.Size()) + " rows and columns, but " +
               std::to_string(size) + " variables need a " + std::to_string(size) + " x " + std::to_string(size) +
               " matrix.";
    const auto& own = matrix.Names();
    if (own.empty() || names.empty()) return {};
    // Lists of different length are compared over their common part only.
    for (std::size_t i = 0; i < own.size() && i < names.size(); ++i)
        if (own[i] != names[i])
            return "The correlation matrix names variable " + std::to_string(i + 1) + " \"" + own[i] +
                   "\", but it is \"" + names[i] + "\" here.";
    return {};
}

} // namespace tarnwick::matrix
