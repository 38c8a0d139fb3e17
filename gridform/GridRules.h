#pragma once
// The item grid's and the matrix window's rules, the same for every front end: the grid's
// layout, what a grid method checks at Compute and where its verdict points, the grid's
// numbers and counts, a block pasted into the grid or the matrix, and the matrix's check.
// No Qt: the desktop's widgets and the page call these and only show what they decide.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controldata/ControlData.h"
#include "matrix/CorrelationMatrix.h"

namespace tarnwick {

// The item grid of a mode that uses it: rows of variables (tests, tasks, covariates) with a
// name, the controls' mean and SD and the patient's value, and their correlation matrix.
struct ItemGridLayout {
    std::array<const char*, kGridValueColumns> ColumnCaptions;
    int MaxRows = 0;
    // Whether the rows' correlations are entered in the matrix window (a mode may hold its
    // one correlation in a field instead).
    bool Matrix = true;
    // Where the grid stands in the panel when its width is not 0 (left of fields with short
    // captions, for a mode whose fields and lists fill the column); else below the fields.
    struct Place {
        int Left = 0, Top = 0, Width = 0, Height = 0;
    } At{};
};

// A mean such as 0.16462360325 fits in a grid cell; a page of text does not.
inline constexpr int kGridNumberMaxLength = 32;
inline constexpr int kGridNameMaxLength = 40;
// A matrix cell takes a long typed correlation (0.584064322729785) but not a page of text.
inline constexpr int kMatrixCellMaxLength = 32;

// The names of the grid's variables, as the matrix and the report show them: each row's name,
// or its caption when blank.
std::vector<std::string> GridVariableNames(const std::vector<std::string>& captions, const std::vector<std::string>& names);

// The question Clear Data asks before it erases rows or correlations, or "" when they are all
// blank: `rows` every row the grid keeps (in use or out of use), `correlations` the texts of
// every correlation it keeps.
std::string GridClearQuestion(const std::vector<GridRowTexts>& rows, const std::vector<std::string>& correlations);

// Why a name typed or pasted into the grid's first column was refused (it is not cut).
std::string GridNameTooLongMessage();

inline constexpr const char* kMatrixWindowTitle = "Correlation matrix";

// What a grid mode checks at Compute: the fields in use, the grid's rows in use and the
// matrix window's correlations (or its first problem).
struct GridEntries {
    std::vector<std::string> Fields;            // fields 1 to InputCount
    std::vector<std::string> Choices;           // the choices' texts, in order
    std::vector<std::string> RowCaptions;       // the rows in use, as the grid labels them
    std::vector<GridRowTexts> Rows;             // the rows in use
    matrix::CorrelationMatrix Matrix;           // the matrix window's, when MatrixOk
    bool MatrixOk = false;
    std::string MatrixMessage;                  // the matrix window's first problem otherwise
    int MatrixRow = -1, MatrixColumn = -1;      // the cell it names, -1 when none
};

// The first rejected entry: a field (1-based), a grid cell (row and value column, 0-based) or
// the correlation matrix (a cell of it, or -1 for the whole).
struct GridVerdict {
    bool Ok = false;
    std::string Message;
    int Field = 0;
    int Row = -1, Column = -1;
    bool InMatrix = false;
    int MatrixRow = -1, MatrixColumn = -1;
};

// The grid's numbers as the fields' conversion reads them, row by row: the mean and SD of
// every row and, when `values`, the patient's value; each cell named by its row's caption and
// name in a message. The first rejection is `verdict` (SDs must be above 0).
struct GridNumbers {
    GridVerdict Verdict;
    std::vector<std::array<double, 3>> Values; // mean, SD, value
};
GridNumbers ConvertGridNumbers(const ItemGridLayout& layout, const std::vector<std::string>& captions,
                               const std::vector<GridRowTexts>& rows);

// The verdict on the correlation matrix's entries: Ok, or its message pointing at the cell.
GridVerdict MatrixVerdict(const GridEntries& entries);

// The name of a grid cell in messages: "Mean of Task A (Memory):".
std::string GridCellCaption(const ItemGridLayout& layout, int column, const std::string& rowCaption,
                            const std::string& name);

// A whole number from `low` to `high` in field k (0-based, caption `caption`): its value, or
// the verdict that rejects it.
struct CountField {
    int Value = 0;
    GridVerdict Verdict;
};
CountField CheckCountField(int k, const std::string& caption, const std::string& text, int low, int high,
                           const std::string& what);

// The count of field k when it is a whole number from `low` to `high`, else nothing (as the
// grid follows the field while the user types).
std::optional<int> CountInField(const std::string& text, int low, int high);

// The message for a computation whose estimate failed with `error`: the plain sentence for a
// score too far from the control mean, else the library's own text; "" when `error` is "".
std::string EstimationFailureMessage(const std::string& error, bool scoreTooFar);

// The message of a Compute that ran out of memory.
std::string OutOfMemoryFailure();

// A text pasted into one number's cell (of a block from a spreadsheet, or alone): the cell's
// text, or why it cannot go in. A decimal comma is read where the text has no point and the
// comma cannot be a thousands separator ("12,5", "0,125"); "1,234" is asked about, never read.
// `where` names the cell in the message ("Mean of Test 1"), or is empty.
struct PastedCell {
    bool Ok = false;
    std::string Text;    // the number as the cell keeps it
    std::string Problem; // when not Ok
};
PastedCell ConvertPastedCell(const std::string& text, int maxLength, const std::string& where);

// A block copied from a spreadsheet, pasted into the grid at its cell (top, left): rows of
// cells split at tabs (or ';'), names as they are, numbers by the pasted cell's rule. Either
// the cells to fill (a blank number's cell leaves the grid's as it is) or why nothing changes;
// neither for a blank text.
struct GridCellText {
    int Row = 0, Column = 0;
    std::string Text;
};
struct GridPaste {
    std::string Problem; // the whole message, "" when the cells go in
    std::vector<GridCellText> Cells;
};
GridPaste PlanGridPaste(const ItemGridLayout& layout, const std::vector<std::string>& captions, int top, int left,
                        std::string_view text);

// Where a matrix cell stands, for messages: "row 3, column 1 (Naming, Memory)".
std::string MatrixCellWhere(const std::vector<std::string>& names, int size, int row, int column);

// The matrix window's matrix from the texts of its cells below the diagonal (lower[i][j],
// j < i, 0-based), or the first problem: an empty cell, a text that is no number, or what
// FindMatrixProblem() finds. Row and Column (0-based) name a cell to go to, -1 if none.
struct MatrixEntryVerdict {
    bool Ok = false;
    std::string Message;
    int Row = -1;
    int Column = -1;
    matrix::CorrelationMatrix Matrix;
};
MatrixEntryVerdict CheckMatrixTexts(int size, const std::vector<std::string>& names,
                                    const std::vector<std::vector<std::string>>& lower);

// A block pasted into the matrix at its cell (top, left): a whole k x k matrix or its triangle,
// with or without names, fills the whole matrix (Whole); else a block of numbers fills the cells
// below the diagonal it covers (Lower, with the mirrored cells above it read as theirs). A block
// that is no number, does not fit, or contradicts itself changes nothing: Problem says why.
struct MatrixPaste {
    std::string Problem;
    std::optional<matrix::CorrelationMatrix> Whole;
    std::vector<GridCellText> Lower; // Row > Column
};
MatrixPaste PlanMatrixPaste(std::string_view text, int size, const std::vector<std::string>& names, int top, int left);

// A text with its final line ends dropped, as a copied cell or row brings them along.
std::string_view WithoutLineEnd(std::string_view text);

// Whether a text holds nothing but blanks and line ends.
bool IsBlankText(std::string_view text);

} // namespace tarnwick
