#pragma once
// Correlation matrices as text: read from a CSV, TSV or ';'-separated file (decimal commas), a
// block pasted from a spreadsheet or typed from a manual's table (blanks between the numbers);
// written so that they read back exactly as entered. No Qt.
#include <string>
#include <string_view>
#include <vector>

#include "matrix/CorrelationMatrix.h"

namespace tarnwick::matrix {

// Longest text read as a matrix: far more than 20 x 20 numbers with their names need.
inline constexpr std::size_t kMaxMatrixTextBytes = std::size_t{1} << 20;

enum class MatrixLayout { Full, LowerWithDiagonal, LowerWithoutDiagonal };

struct MatrixReadOptions {
    int ExpectedSize = 0;                   // 0: any size from 2 to 20
    std::vector<std::string> ExpectedNames; // empty: any names (or none)
};

struct MatrixReadResult {
    bool Ok = false;
    std::string Message; // the first problem, naming its line and column, when not Ok
    CorrelationMatrix Matrix;
    MatrixLayout Layout = MatrixLayout::Full;
};

// Reads a correlation matrix: the full k x k matrix or its lower triangle with or without
// the diagonal, optionally under a header row of names and with a first column of names
// (which must then agree with each other, and with ExpectedNames when given).
//
// Cells are separated by tabs, semicolons or commas (the separator most lines use, as the
// battery reader decides it, quotes as in CSV), or else by runs of blanks. With tabs,
// semicolons or blanks a comma in a number is its decimal separator. Blank lines and blank
// cells at the end of a row are ignored; CR LF, LF and CR end lines; a UTF-8 byte-order mark
// is skipped. Each number is converted as an input field's text is (so "-" or "1 2" is no
// number). A full matrix must be symmetric. The values are not checked further here:
// MatrixProblem() does that.
MatrixReadResult ReadMatrixText(std::string_view text, const MatrixReadOptions& options = {});

// The matrix as comma-separated text: a header row of names (after an empty corner cell)
// and a first column of names when it has names, then the full matrix, each cell as entered.
std::string WriteMatrixCsv(const CorrelationMatrix& matrix);

// The strict lower triangle, row by row (r21, r31, r32, ...), each value preceded by one
// blank, as the control-data file keeps it. Each cell is written as entered, so it reads
// back exactly; the older files' three-decimal values (" 0.584") are the same layout.
std::string WriteTriangleTokens(const CorrelationMatrix& matrix);

// The k x k matrix from k(k-1)/2 whitespace-separated tokens of the strict lower triangle;
// the diagonal is 1 and the upper triangle mirrors the lower. Not Ok, with the message, when
// a token is missing or is no number.
MatrixReadResult ReadTriangleTokens(const std::vector<std::string>& tokens, int size);

// A text for a cell as the program's number conversion reads it: trimmed, a decimal comma
// made a point when `decimalComma`. False, with a message naming `where`, when it is no number.
// A comma followed by exactly three digits after one to three digits ("1,234", "-12,500") is
// a thousands separator as often as a decimal comma: such a cell is refused with the question
// which was meant (AmbiguousComma), never read either way.
struct CellConversion {
    bool Ok = false;
    double Value = 0;
    std::string Text; // as kept in the matrix
    std::string Message;
    bool AmbiguousComma = false;
};

// The question for a cell such as "1,234" that may hold a thousands separator or a decimal
// comma: both readings, and how to write the one meant.
std::string AmbiguousCommaQuestion(std::string_view text);
CellConversion ConvertCell(std::string_view text, bool decimalComma, const std::string& where);

// A block of numbers pasted from a spreadsheet or typed from a table: its rows of cells, split
// and converted as ReadMatrixText() does (same separators, same decimal commas), except that
// commas in a block without any point are decimal commas ("0,35", "0,5 0,3"). A blank cell
// inside a row has Ok false and an empty Message (the paste leaves that cell as it is); the
// first cell that is no number makes the block not Ok, with its message.
struct NumberBlock {
    bool Ok = false;
    std::string Message;
    std::vector<std::vector<CellConversion>> Rows;
};
NumberBlock ReadNumberBlock(std::string_view text);

} // namespace tarnwick::matrix
