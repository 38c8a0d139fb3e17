/*
 * Turns the texts typed or pasted into the item grid and the correlation matrix into numbers,
 * cells to fill, or a message with the place it concerns. The functions keep no state between
 * calls and change no grid: a paste comes back as a plan for the caller to apply. Typed grid
 * numbers and counts go through ConvertInputField, while pasted numbers and matrix cells go
 * through matrix::ConvertCell. Checks run in reading order and stop at the first problem, so one
 * message reaches the user at a time. The message builders at the top and the blank and line-end
 * helpers serve the checks and paste planners below them.
 */
#include "gridform/GridRules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "analysis/CaseFigures.h"
#include "checks/InputChecks.h"
#include "distrib/ArgumentError.h"
#include "matrix/MatrixText.h"

namespace tarnwick {

namespace {

// Line ends count as blanks here, so a clipboard of nothing but empty lines is blank to
// IsBlankText.
constexpr std::string_view kBlanks = " \t\n\v\f\r";

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    // An all-blank text must leave here, because substr throws when its start is npos.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// The lines of a text, at CR LF, LF or CR.
std::vector<std::string_view> Lines(std::string_view text)
{
    // The views point into `text`, which must outlive them. "a\r\n\nb" gives "a", "" and "b"; an
    // empty text gives one empty line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Running one step past the last character closes the final line, which has no line end of its
    // own.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // Stepping over the LF of a CR LF pair makes the two end one line; otherwise each Windows
        // line would be followed by an empty one.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

// n separators give n + 1 cells, so "a;;b" gives "a", "" and "b", and empty cells keep their
// column position. An empty line gives one empty cell.
std::vector<std::string> SplitCells(std::string_view line, char separator)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == separator) {
            cells.push_back(Trimmed(line.substr(start, i - start)));
            start = i + 1;
        }
    return cells;
}

} // namespace

std::vector<std::string> GridVariableNames(const std::vector<std::string>& captions, const std::vector<std::string>& names)
{
    std::vector<std::string> variables;
    for (std::size_t r = 0; r < captions.size(); ++r) {
        // The result follows the captions in number and order: a missing name falls back to the
        // caption like a blank one, and surplus names are ignored.
        const std::string name = r < names.size() ? TrimInputBlanks(names[r]) : std::string();
        variables.push_back(name.empty() ? captions[r] : name);
    }
    return variables;
}

std::string GridClearQuestion(const std::vector<GridRowTexts>& rows, const std::vector<std::string>& correlations)
{
    const auto blank = [](const std::string& text) { return TrimInputBlanks(text).empty(); };
    // A row counts once when any of its cells holds text, its name included, however many are
    // filled.
    const std::size_t filled =
        static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const GridRowTexts& row) {
            return !std::all_of(row.begin(), row.end(), blank);
        }));
    const std::size_t entered =
        static_cast<std::size_t>(std::count_if(correlations.begin(), correlations.end(), [&](const std::string& t) { return !blank(t); }));
    // The empty result tells the caller that there is nothing to ask about.
    if (filled == 0 && entered == 0) return {};
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    // Two filled rows and one correlation read "2 rows of the grid and 1 correlation"; with
    // correlations alone the " and " is left out.
    std::string what = filled > 0 ? count(filled, "row", "rows") + " of the grid" : "";
    if (entered > 0) what += (what.empty() ? "" : " and ") + count(entered, "correlation", "correlations");
    return "Clear Data erases " + what + " with the fields and the notes, and the control data kept for the next start. "
           "Clear all the data?";
}

std::string GridNameTooLongMessage()
{
    return "A name in the grid may have up to " + std::to_string(kGridNameMaxLength) + " characters.";
}

std::string_view WithoutLineEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // Trailing tabs stay, since they mark empty cells at the end of a pasted row.
    return text;
}

bool IsBlankText(std::string_view text) { return text.find_first_not_of(kBlanks) == std::string_view::npos; }

std::string GridCellCaption(const ItemGridLayout& layout, int column, const std::string& rowCaption,
                            const std::string& name)
{
    std::string caption = std::string(layout.ColumnCaptions[static_cast<std::size_t>(column)]) + " of " + rowCaption;
    const std::string trimmed = TrimInputBlanks(name);
    // The name is added only when it says more than the row's caption, so an unnamed row does not
    // read "Task A (Task A)".
    if (!trimmed.empty() && trimmed != rowCaption) caption += " (" + trimmed + ")";
    // The closing colon is part of the result in each case; PlanGridPaste relies on it when it
    // removes the last character.
    return caption + ":";
}

GridVerdict MatrixVerdict(const GridEntries& entries)
{
    GridVerdict verdict;
    verdict.Ok = entries.MatrixOk;
    if (!entries.MatrixOk) {
        verdict.Message = entries.MatrixMessage;
        // Set even when no single cell is at fault, so that a row and column of -1 still point at
        // the matrix as a whole.
        verdict.InMatrix = true;
        verdict.MatrixRow = entries.MatrixRow;
        verdict.MatrixColumn = entries.MatrixColumn;
    }
    return verdict;
}

// Needs a caption for each row. After a rejection, Values holds only the rows before the rejected
// one, so the verdict must be looked at first.
GridNumbers ConvertGridNumbers(const ItemGridLayout& layout, const std::vector<std::string>& captions,
                               const std::vector<GridRowTexts>& rows)
{
    GridNumbers numbers;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::array<double, 3> values{};
        // Column 0 is the name, so numbers start at column 1 and column c is stored at index c -
        // 1: mean 0, SD 1, value 2.
        for (int c = 1; c < kGridValueColumns; ++c) {
            const std::string label = GridCellCaption(layout, c, captions[r], rows[r][0]);
            const std::string& text = rows[r][static_cast<std::size_t>(c)];
            const FieldConversion conversion = ConvertInputField(text, label);
            std::string problem = conversion.Error ? conversion.Message : std::string();
            // The SD's sign is looked at only once the text has converted, so a conversion error
            // keeps its own message.
            if (problem.empty() && c == 2) problem = PositiveSDProblem(label, conversion.Value, conversion.Text);
            if (!problem.empty()) {
                numbers.Verdict.Message = problem;
                numbers.Verdict.Row = static_cast<int>(r);
                numbers.Verdict.Column = c;
                return numbers;
            }
            values[static_cast<std::size_t>(c - 1)] = conversion.Value;
        }
        numbers.Values.push_back(values);
    }
    numbers.Verdict.Ok = true;
    return numbers;
}

std::optional<int> CountInField(const std::string& text, int low, int high)
{
    const std::string trimmed = TrimInputBlanks(text);
    // Only one or two digits pass, so signs, points and a third digit give nothing, and stoi
    // cannot overflow. "05" reads as 5, while "2.0" gives nothing.
    if (trimmed.empty() || trimmed.size() > 2 || trimmed.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(trimmed);
    if (value < low || value > high) return std::nullopt;
    return value;
}

CountField CheckCountField(int k, const std::string& caption, const std::string& text, int low, int high,
                           const std::string& what)
{
    CountField count;
    // Set before the checks so that each rejection points at the field, 1-based; success puts it
    // back to 0, which means no field.
    count.Verdict.Field = k + 1;
    const FieldConversion conversion = ConvertInputField(text, caption);
    if (conversion.Error) {
        count.Verdict.Message = conversion.Message;
        return count;
    }
    // Working on the converted value, 2.5 fails because its truncation is 2. The range is tested
    // before the cast below, which is only defined for values that fit an int.
    if (conversion.Value != std::trunc(conversion.Value) || conversion.Value < low || conversion.Value > high) {
        count.Verdict.Message = InputErrorMessage(caption, conversion.Text,
                                                  what + " must be a whole number from " + std::to_string(low) + " to " +
                                                      std::to_string(high) + ".");
        return count;
    }
    count.Value = static_cast<int>(conversion.Value);
    count.Verdict.Field = 0;
    count.Verdict.Ok = true;
    return count;
}

std::string EstimationFailureMessage(const std::string& error, bool scoreTooFar)
{
    // An empty error means success and wins over scoreTooFar, which only chooses the wording of a
    // failure.
    if (error.empty()) return {};
    if (scoreTooFar)
        return std::string(analysis::kScoreTooFarSentence) + " No report was written.\r\r(Message " +
               std::to_string(distrib::kArgumentTooLarge) + ": " + error + ")";
    return "The computation could not be carried out; no report was written.\r\r(" + error + ")";
}

std::string OutOfMemoryFailure()
{
    return "There was not enough memory for the computation; no report was written.";
}

PastedCell ConvertPastedCell(const std::string& text, int maxLength, const std::string& where)
{
    PastedCell cell;
    const std::string trimmed = TrimInputBlanks(text);
    const std::string in = where.empty() ? "" : " in " + where;
    // The field conversion's rule, with a decimal comma only in a text without a point.
    const matrix::CellConversion number = matrix::ConvertCell(trimmed, trimmed.find('.') == std::string::npos, "");
    // Tested before Ok so that a text such as "1,234" gets the question about its comma and not
    // the plain message that it is no number.
    if (number.AmbiguousComma) {
        cell.Problem = (where.empty() ? "" : where + ": ") + matrix::AmbiguousCommaQuestion(trimmed);
    } else if (!number.Ok) {
        cell.Problem = "\"" + trimmed + "\"" + in + " is not a number.";
    } else if (number.Text.size() > static_cast<std::size_t>(maxLength)) { // a number's text is ASCII
        cell.Problem = "\"" + trimmed + "\"" + in + " is too long: a cell takes numbers of up to " +
                       std::to_string(maxLength) + " characters.";
    } else {
        cell.Ok = true;
        // The converter's text is kept, not the typed one, and the length limit above was applied
        // to that same text.
        cell.Text = number.Text;
    }
    return cell;
}

GridPaste PlanGridPaste(const ItemGridLayout& layout, const std::vector<std::string>& captions, int top, int left,
                        std::string_view clipboard)
{
    GridPaste paste;
    // Without this, the line end that a copied row brings along would count as one more row and
    // could push the block out of the grid.
    const std::string_view text = WithoutLineEnd(clipboard);
    if (IsBlankText(text)) return paste;
    top = std::max(top, 0), left = std::max(left, 0);
    // Dropping the cells gathered so far makes the paste all or nothing, even when a late cell is
    // refused.
    const auto refuse = [&paste](const std::string& why) {
        paste.Problem = "The pasted text cannot go into the grid:\r\r" + why;
        paste.Cells.clear();
        return paste;
    };
    // One tab anywhere makes tabs the separator for the whole block, and a ';' then stays in its
    // cell. With neither, each line is a single cell.
    const char separator = text.find('\t') != std::string_view::npos ? '\t' : ';';
    std::vector<std::vector<std::string>> cells;
    for (const std::string_view line : Lines(text)) cells.push_back(SplitCells(line, separator));
    // The limit is the rows in use, one per caption: with 5 captions, three lines pasted at row 3
    // would need 6 rows and are refused.
    if (top + static_cast<int>(cells.size()) > static_cast<int>(captions.size()))
        return refuse("it has more rows than the grid from the selected cell.");
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (left + static_cast<int>(cells[r].size()) > kGridValueColumns)
            return refuse("it has more columns than the grid from the selected cell.");
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            const int row = top + static_cast<int>(r), column = left + static_cast<int>(c);
            std::string& cell = cells[r][c];
            if (column == 0) {
                if (cell.size() > static_cast<std::size_t>(kGridNameMaxLength))
                    return refuse("the name \"" + cell + "\" is longer than " + std::to_string(kGridNameMaxLength) +
                                  " characters.");
                // A blank name is planned too and so empties the grid's name, unlike a blank
                // number cell.
                paste.Cells.push_back({row, column, cell});
                continue;
            }
            if (cell.empty()) continue; // a blank cell leaves the grid's cell as it is
            // The name is left blank because only captions are known here; the message then names
            // the cell by its row's caption.
            std::string where = GridCellCaption(layout, column, captions[static_cast<std::size_t>(row)], "");
            where.pop_back(); // its colon
            const PastedCell number = ConvertPastedCell(cell, kGridNumberMaxLength, where);
            if (!number.Ok) return refuse(number.Problem);
            paste.Cells.push_back({row, column, number.Text});
        }
    }
    return paste;
}

std::string MatrixCellWhere(const std::vector<std::string>& names, int size, int row, int column)
{
    matrix::CorrelationMatrix shape(size);
    // Names are attached only when there is one for each variable; otherwise the position is
    // described from a matrix without them.
    if (static_cast<int>(names.size()) == size) shape.SetNames(names);
    return matrix::CellPosition(shape, row, column);
}

MatrixEntryVerdict CheckMatrixTexts(int k, const std::vector<std::string>& names,
                                    const std::vector<std::vector<std::string>>& lower)
{
    MatrixEntryVerdict verdict;
    matrix::CorrelationMatrix R(k);
    if (static_cast<int>(names.size()) == k) R.SetNames(names);
    // Row by row below the diagonal, (1,0), (2,0), (2,1) and so on, so the first problem is the
    // first in reading order. `lower` needs an entry for each of the k rows, row 0 included though
    // it is not read.
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) {
            const std::string where = "The correlation in " + MatrixCellWhere(names, k, i, j);
            const std::vector<std::string>& row = lower[static_cast<std::size_t>(i)];
            // A row shorter than its triangle counts as having empty cells at its end.
            const std::string text = static_cast<std::size_t>(j) < row.size() ? row[static_cast<std::size_t>(j)] : "";
            if (text.find_first_not_of(" \t") == std::string::npos) {
                verdict.Message = where + " has not been entered.";
                verdict.Row = i, verdict.Column = j;
                return verdict;
            }
            // The decimal comma is switched off here, unlike in ConvertPastedCell.
            const matrix::CellConversion c = matrix::ConvertCell(text, false, where);
            if (!c.Ok) {
                verdict.Message = c.Message;
                verdict.Row = i, verdict.Column = j;
                return verdict;
            }
            R.SetPair(i, j, c.Value, c.Text);
        }
    // The check of the matrix as a whole needs each pair set, so it runs only after all cells have
    // been read.
    matrix::MatrixFault fault = matrix::FindMatrixProblem(R);
    verdict.Ok = fault.Message.empty();
    verdict.Message = std::move(fault.Message);
    verdict.Row = fault.Row, verdict.Column = fault.Column;
    // The matrix is handed over even when a fault was found; the earlier returns leave it as
    // constructed.
    verdict.Matrix = std::move(R);
    return verdict;
}

// Needs k of at least 1, as the selected cell is clamped to 0 to k - 1. The text is tried as a
// whole matrix first and as a block of numbers only when that fails.
MatrixPaste PlanMatrixPaste(std::string_view clipboard, int k, const std::vector<std::string>& names, int top, int left)
{
    MatrixPaste paste;
    const std::string_view text = WithoutLineEnd(clipboard);
    if (IsBlankText(text)) return paste;
    const auto refuse = [&paste](const std::string& message) {
        paste.Problem = message;
        paste.Lower.clear();
        return paste;
    };
    // A whole matrix (or its triangle, or with names) fills the whole grid.
    matrix::MatrixReadResult whole = matrix::ReadMatrixText(text, {.ExpectedSize = k, .ExpectedNames = names});
    if (whole.Ok) {
        // The selected cell plays no part here: a whole matrix is taken from any position.
        paste.Whole = std::move(whole.Matrix);
        return paste;
    }
    // A whole matrix of other variables' names: the reader's message, as reading the same text
    // from a file gives, not the block's about a name being no number.
    if (names.size() == static_cast<std::size_t>(k) && matrix::ReadMatrixText(text, {.ExpectedSize = k, .ExpectedNames = {}}).Ok)
        return refuse("The pasted text cannot go into the correlation matrix:\r\r" + whole.Message);
    const matrix::NumberBlock block = matrix::ReadNumberBlock(text);
    if (!block.Ok) return refuse("The pasted text cannot go into the correlation matrix:\r\r" + block.Message);
    // From the selected cell, or the first when none is (or a caller names one outside).
    top = std::clamp(top, 0, k - 1), left = std::clamp(left, 0, k - 1);
    // Rows may differ in length, so the widest one decides whether the block fits.
    std::size_t width = 0;
    for (const auto& row : block.Rows) width = std::max(width, row.size());
    if (top + static_cast<int>(block.Rows.size()) > k || left + static_cast<int>(width) > k)
        return refuse("The pasted block of " + std::to_string(block.Rows.size()) + " rows and " + std::to_string(width) +
                      " columns does not fit into the " + std::to_string(k) + " x " + std::to_string(k) + " matrix from " +
                      MatrixCellWhere(names, k, top, left) + ".");
    // Cells below the diagonal first, then those above it, which must agree with them.
    std::map<std::pair<int, int>, const matrix::CellConversion*> lower;
    // In a 3 x 3 matrix, the block "1 0.3" over "0.4 1" at the first cell stores 0.4 for (1,0) in
    // the first pass. The second pass maps 0.3 at (0,1) to the same pair, finds 0.4 there and
    // refuses the block.
    for (const bool above : {false, true})
        for (std::size_t r = 0; r < block.Rows.size(); ++r)
            for (std::size_t c = 0; c < block.Rows[r].size(); ++c) {
                const matrix::CellConversion& cell = block.Rows[r][c];
                if (!cell.Ok) continue; // a blank cell leaves the grid's cell as it is
                const int i = top + static_cast<int>(r), j = left + static_cast<int>(c);
                if (i == j) {
                    // The diagonal is judged in the first pass only and is never stored; the 1
                    // must be exact.
                    if (!above && cell.Value != 1.0)
                        return refuse("The pasted block puts " + cell.Text + " on the diagonal (" +
                                      MatrixCellWhere(names, k, i, j) + "), which is fixed at 1.");
                    continue;
                }
                // Leaves the cell to the other pass when it is not on the side this one handles.
                if ((i < j) != above) continue;
                // The larger index goes first, so (0,2) and (2,0) share the key (2,0).
                const std::pair<int, int> at{std::max(i, j), std::min(i, j)};
                // The map holds pointers into block.Rows, which stays unchanged until the function
                // returns.
                const auto [it, added] = lower.emplace(at, &cell);
                // Values are compared, not texts, so two spellings of one number agree and the
                // text from below the diagonal is kept. A cell given only above the diagonal is
                // added and fills its mirror.
                if (!added && it->second->Value != cell.Value)
                    return refuse("The pasted block is not symmetric: it puts " + it->second->Text + " in " +
                                  MatrixCellWhere(names, k, at.first, at.second) + " but " + cell.Text + " in " +
                                  MatrixCellWhere(names, k, at.second, at.first) + ".");
            }
    // The map's order lists the cells row by row, and pairs the block left blank are absent, so
    // the matrix keeps its texts there.
    for (const auto& [at, cell] : lower) paste.Lower.push_back({at.first, at.second, cell->Text});
    return paste;
}

} // namespace tarnwick
