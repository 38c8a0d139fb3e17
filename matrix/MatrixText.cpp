/*
 * Turns typed, pasted or stored text into a correlation matrix and writes one back as text.
 * ReadMatrixText splits lines, picks one separator for the whole text, peels off a header row and
 * a column of names, infers the layout from the row widths and only then converts the cells.
 * ReadNumberBlock uses the same splitting for a block that need not be square. ConvertCell is the
 * shared step for a number, and the writers use it to test whether a kept text still gives the
 * cell's value. Readers stop at the first problem and return a message for it.
 */
#include "matrix/MatrixText.h"

#include <algorithm>
#include <cstring>

#include "common/Csv.h"
#include "common/InputField.h"
#include "common/NumberFormat.h"
#include "common/Text.h"

namespace tarnwick::matrix {

namespace {

// One cell of the text with where it stands (1-based).
struct Cell {
    // The field as split, with blanks around it still there; users trim it when they need to.
    std::string Text;
    std::size_t Line = 0;
    // Counts fields, not characters: in "A;0.3" the number stands in column 2.
    std::size_t Column = 0;
};
using Row = std::vector<Cell>;

std::string At(std::size_t line, std::size_t column)
{
    return "Line " + std::to_string(line) + ", column " + std::to_string(column);
}

MatrixReadResult Failure(std::string message)
{
    MatrixReadResult result;
    result.Message = std::move(message);
    return result;
}

// A number's cell starts like one; anything else is a name.
bool LooksNumeric(std::string_view text)
{
    // Only the first character decides, so "-x" counts as a number here and is refused later by
    // ConvertCell. strchr also matches the terminator, so a leading NUL would count as numeric;
    // ReadMatrixText turns such text away before this is called.
    return !text.empty() && (std::strchr("0123456789+-.,", text.front()) != nullptr);
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The bound includes text.size(), so an empty text gives one empty line and a text ending in a
    // line break gives an empty last line. Callers skip these. The views point into the caller's
    // text, which must outlive them.
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // A CR LF pair is one break. Counted as two, it would double the line numbers in the
        // messages.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// The separator most lines use ('\t', ';', ','), or ' ' for runs of blanks when no line has one.
char ChooseDelimiter(const std::vector<std::string_view>& lines)
{
    std::size_t tabs = 0, semicolons = 0, commas = 0;
    for (const std::string_view line : lines) {
        // A line without a separator, such as a blank one or a lone name, has no vote.
        if (line.find_first_of("\t;,") == std::string_view::npos) continue;
        switch (DetectDelimiter(line)) {
        case '\t': ++tabs; break;
        case ';': ++semicolons; break;
        default: ++commas; break;
        }
    }
    if (tabs + semicolons + commas == 0) return ' ';
    // On a tie the tab wins over the semicolon and the semicolon over the comma.
    if (tabs >= semicolons && tabs >= commas) return '\t';
    if (semicolons >= commas) return ';';
    return ',';
}

// True when commas are decimal commas in a table separated by blanks ("1 0,45" typed from a
// manual): no point anywhere, every comma between two digits, and a blank between two cells
// of some line. "1,0" alone stays two comma-separated cells.
bool BlanksWithDecimalCommas(const std::vector<std::string_view>& lines)
{
    bool blankBetween = false;
    for (const std::string_view line : lines) {
        if (line.find_first_of(".\"") != std::string_view::npos) return false;
        // Trimmed first, so that blanks at the ends of a line do not count as blanks between
        // cells.
        const std::string_view body = TrimBlanks(line);
        for (std::size_t i = 0; i < body.size(); ++i) {
            const auto digit = [&](std::size_t k) { return k < body.size() && body[k] >= '0' && body[k] <= '9'; };
            // "1 0,45" passes, while "1, 0,45" fails at its first comma, which has a blank after
            // it and so must be a separator.
            if (body[i] == ',' && (i == 0 || !digit(i - 1) || !digit(i + 1))) return false;
            if (body[i] == ' ' || body[i] == '\t') blankBetween = true;
        }
    }
    return blankBetween;
}

std::vector<std::string> SplitBlanks(std::string_view line)
{
    // A run of blanks is one separator, so an empty cell cannot be expressed in this form and no
    // empty field is returned.
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

std::string ReadName(const Cell& cell) { return std::string(TrimBlanks(cell.Text)); }

// A name for a comma-separated cell, quoted also when a tab or semicolon in it could make
// the reader take that for the separator.
std::string NameField(const std::string& name)
{
    // A quote inside the name is doubled, as CSV requires: a;"b becomes "a;""b".
    if (name.find_first_of("\t;") == std::string::npos) return CsvField(name);
    std::string field = "\"";
    for (const char c : name) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

} // namespace

namespace {

// "1,234" or "-12,500": one to three digits (the first not 0), a comma and three digits.
bool ThousandsLike(std::string_view cell)
{
    // After the sign is dropped, "-12,500" has its comma at index 2 and a length of 6, which is 2
    // + 4. "0,450" is refused for its leading 0, since no thousands group starts that way, and is
    // read as a decimal.
    if (cell.starts_with('-')) cell.remove_prefix(1);
    const std::size_t comma = cell.find(',');
    if (comma == std::string_view::npos || comma < 1 || comma > 3 || cell.size() != comma + 4 || cell[0] == '0')
        return false;
    for (std::size_t i = 0; i < cell.size(); ++i)
        if (i != comma && (cell[i] < '0' || cell[i] > '9')) return false;
    return true;
}

} // namespace

std::string AmbiguousCommaQuestion(std::string_view text)
{
    const std::string cell(TrimBlanks(text));
    // For "1,234" the two readings offered are 1234 and 1.234.
    std::string thousands, decimal = cell;
    for (const char c : cell)
        if (c != ',') thousands += c;
    std::replace(decimal.begin(), decimal.end(), ',', '.');
    return "\"" + cell + "\" could be " + thousands + " (a thousands separator) or " + decimal +
           " (a decimal comma). Which was meant? Enter it with a decimal point and without a thousands separator.";
}

CellConversion ConvertCell(std::string_view text, bool decimalComma, const std::string& where)
{
    CellConversion result;
    std::string cell(TrimBlanks(text));
    // Returns a copy of the result as it stands, so a flag set before the call, such as
    // AmbiguousComma, reaches the caller with the message.
    const auto bad = [&](const std::string& why) {
        result.Message = where + ": " + why;
        return result;
    };
    // Has to come before the commas are replaced: "1,234" would otherwise become 1.234 without a
    // question.
    if (decimalComma && ThousandsLike(cell)) {
        result.AmbiguousComma = true;
        return bad(AmbiguousCommaQuestion(cell));
    }
    if (decimalComma) std::replace(cell.begin(), cell.end(), ',', '.');
    if (cell.empty()) return bad("the cell is empty; a correlation matrix needs a number in every cell.");
    // The field conversion reads a lone sign or point as 0 and skips blanks; a matrix cell
    // needs digits, and blanks inside a cell are two numbers run together.
    const bool hasDigit = cell.find_first_of("0123456789") != std::string::npos;
    const bool innerBlank = cell.find_first_of(" \t") != std::string::npos;
    // The conversion's own error text is not used; its failure and the two tests above share one
    // message, which quotes the cell after any comma has become a point.
    const FieldConversion c = ConvertInputField(cell, where);
    if (!hasDigit || innerBlank || c.Error) return bad("\"" + cell + "\" is not a number.");
    result.Ok = true;
    result.Value = c.Value + 0.0; // "-0" is 0
    // The kept text is trimmed and has a point for a decimal comma, so the writers can convert it
    // again with decimalComma false.
    result.Text = std::move(cell);
    return result;
}

MatrixReadResult ReadMatrixText(std::string_view text, const MatrixReadOptions& options)
{
    // Tested before any splitting, so an oversized text costs no further work.
    if (text.size() > kMaxMatrixTextBytes) return Failure("The text is too long to be a correlation matrix.");
    // Comes before the NUL test, because plain Latin text in UTF-16 is full of NUL bytes and would
    // get the less helpful message.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        return Failure("The file is UTF-16 text; save it as plain text or UTF-8 (CSV) and read it again.");
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // The byte order mark is gone by now; left in place it would make the first cell look like a
    // name.
    const std::vector<std::string_view> lines = SplitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n].find('\0') != std::string_view::npos)
            return Failure("This is not a text file: line " + std::to_string(n + 1) + " holds a NUL byte.");

    char delimiter = ChooseDelimiter(lines);
    if (delimiter == ',' && BlanksWithDecimalCommas(lines)) delimiter = ' ';
    // With any separator but the comma, a comma inside a cell can only belong to its number.
    const bool decimalComma = delimiter != ',';
    // One column more than the largest matrix for the names; a cell more is an error anyway.
    constexpr std::size_t kMaxCells = kMaxMatrixSize + 1;

    std::vector<Row> rows;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> fields =
            delimiter == ' ' ? SplitBlanks(lines[n]) : SplitCsvLine(lines[n], delimiter);
        while (!fields.empty() && TrimBlanks(fields.back()).empty()) fields.pop_back();
        // Blank lines are dropped from the rows, but n still counts them, so the messages give the
        // line numbers of the text itself.
        if (fields.empty()) continue;
        if (fields.size() > kMaxCells)
            return Failure("Line " + std::to_string(n + 1) + " holds " + std::to_string(fields.size()) +
                           " cells; a correlation matrix has at most " + std::to_string(kMaxMatrixSize) +
                           " columns and a column of names.");
        if (rows.size() > kMaxCells)
            return Failure("The text holds more than " + std::to_string(kMaxCells) +
                           " rows; a correlation matrix has at most " + std::to_string(kMaxMatrixSize) + ".");
        Row row;
        for (std::size_t c = 0; c < fields.size(); ++c) row.push_back({std::move(fields[c]), n + 1, c + 1});
        rows.push_back(std::move(row));
    }
    if (rows.empty()) return Failure("The text holds no correlation matrix: there are no numbers in it.");

    // A header row: names in every cell after the first, and no number in the first.
    std::vector<Cell> header;
    // This reference ends its use with the header test: erasing the first row below changes what
    // it refers to.
    const Row& first = rows.front();
    const bool firstNamed = !LooksNumeric(TrimBlanks(first.front().Text));
    // At least two cells are required because a first line with a lone name can be the empty first
    // row of a triangle: "A", then "B 0.3", then "C 0.2 0.1".
    if (first.size() >= 2 && firstNamed &&
        std::all_of(first.begin() + 1, first.end(), [](const Cell& c) {
            const std::string_view t = TrimBlanks(c.Text);
            return !t.empty() && !LooksNumeric(t);
        })) {
        header = first;
        rows.erase(rows.begin());
    }
    if (rows.empty()) return Failure("The text holds a header row of names but no numbers under it.");

    // A first column of names when the first data row starts with one.
    const bool namesColumn = !LooksNumeric(TrimBlanks(rows.front().front().Text)) && !TrimBlanks(rows.front().front().Text).empty();
    std::vector<Cell> rowNames;
    std::vector<Row> values;
    // The first data row has decided whether names are expected, and the other rows must agree.
    // Taking the name off can leave a row with no cells, which the layout test below relies on.
    for (Row& row : rows) {
        if (namesColumn) {
            const std::string_view name = TrimBlanks(row.front().Text);
            if (name.empty() || LooksNumeric(name))
                return Failure(At(row.front().Line, 1) + ": a name was expected here, as in the rows above, but it holds \"" +
                               std::string(name) + "\".");
            rowNames.push_back(row.front());
            row.erase(row.begin());
        }
        values.push_back(std::move(row));
    }

    // Which layout the widths make: m rows of m, of 1..m, or of 0..m-1 cells.
    const std::size_t m = values.size();
    // True when row i, counted from 0, has i + offset cells: offset 1 is a triangle with 1, 2, 3
    // cells and offset 0 one with 0, 1, 2.
    const auto widthsAre = [&](std::size_t offset) {
        for (std::size_t i = 0; i < m; ++i)
            if (values[i].size() != i + offset) return false;
        return true;
    };
    // Called only after widthsAre(1) has held, so each row has a last cell. A cell that does not
    // convert just answers no here; its message comes from the conversion further down.
    const auto lastCellsAreOne = [&] {
        for (const Row& row : values) {
            const CellConversion c = ConvertCell(row.back().Text, decimalComma, "");
            if (!c.Ok || c.Value != 1.0) return false;
        }
        return true;
    };
    MatrixLayout layout;
    std::size_t k = 0;
    const auto expected = static_cast<std::size_t>(std::max(options.ExpectedSize, 0));
    // A single cell is kept out of the square case. A lone "0.3" with no expected size falls to
    // the triangle branch, is not 1, and so becomes the one correlation of a 2 x 2 matrix.
    if (m >= 2 && std::all_of(values.begin(), values.end(), [&](const Row& r) { return r.size() == m; })) {
        layout = MatrixLayout::Full;
        k = m;
    } else if (widthsAre(1)) {
        // Rows of 1..m cells: the triangle with its diagonal of ones, or without its diagonal
        // and without the empty first row.
        const bool withDiagonal = expected ? expected == m : lastCellsAreOne();
        // Rows of 1, 2 and 3 cells fit a 3 x 3 matrix with its diagonal or a 4 x 4 one without it.
        // A given size settles it; otherwise three closing ones mean the former.
        layout = withDiagonal ? MatrixLayout::LowerWithDiagonal : MatrixLayout::LowerWithoutDiagonal;
        k = withDiagonal ? m : m + 1;
    } else if (widthsAre(0)) {
        // Possible only with a column of names: blank lines were dropped, so a row without cells
        // is one that held just its name.
        layout = MatrixLayout::LowerWithoutDiagonal;
        k = m;
    } else {
        // Name the first row that breaks the pattern its first row sets.
        const std::size_t offset = values.front().size() == m ? m : values.front().size();
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t want = offset == m ? m : i + offset;
            if (values[i].size() != want) {
                // A row with no cells has no line of its own left, so it is taken from the name
                // that was removed from it.
                const std::size_t line = values[i].empty() ? rowNames[i].Line : values[i].front().Line;
                return Failure("Line " + std::to_string(line) + " holds " + std::to_string(values[i].size()) +
                               " numbers where " + std::to_string(want) +
                               " were expected: the rows make neither a square matrix nor its lower triangle.");
            }
        }
        // Reached when the rows do grow by one but from the wrong start, such as widths 2, 3 and
        // 4.
        return Failure("The rows make neither a square matrix nor its lower triangle.");
    }
    const std::size_t skipped = k - m; // 1 when the triangle's empty first row is left out
    if (k < static_cast<std::size_t>(kMinMatrixSize) || k > static_cast<std::size_t>(kMaxMatrixSize))
        return Failure("A correlation matrix must have " + std::to_string(kMinMatrixSize) + " to " +
                       std::to_string(kMaxMatrixSize) + " rows; the text holds " + std::to_string(k) + ".");
    if (expected && k != expected)
        return Failure("The text holds a " + std::to_string(k) + " x " + std::to_string(k) + " correlation matrix, but " +
                       std::to_string(expected) + " variables need a " + std::to_string(expected) + " x " +
                       std::to_string(expected) + " matrix.");

    // Names: the header's (after a corner cell when there is a column of names) and the rows'.
    std::vector<std::string> names;
    if (!header.empty()) {
        // A blank first cell is the corner above a column of names (or above nothing).
        if (TrimBlanks(header.front().Text).empty() || (namesColumn && header.size() == k + 1)) header.erase(header.begin());
        // Whatever is left after the corner is dropped must be one name per variable; the loops
        // below index names up to k - 1 on that ground.
        if (header.size() != k)
            return Failure("The header row (line " + std::to_string(header.front().Line) + ") holds " +
                           std::to_string(header.size()) + " names for a " + std::to_string(k) + " x " +
                           std::to_string(k) + " matrix.");
        for (const Cell& cell : header) names.push_back(ReadName(cell));
    }
    if (namesColumn) {
        for (std::size_t i = 0; i < rowNames.size(); ++i) {
            const std::string name = ReadName(rowNames[i]);
            // Without the empty first row, the first row name belongs to the second variable.
            // There are k - skipped rows, so the shifted index stays within the names.
            if (!names.empty() && names[i + skipped] != name)
                return Failure(At(rowNames[i].Line, 1) + ": the row is named \"" + name +
                               "\", but the header row names this variable \"" + names[i + skipped] + "\".");
        }
        // With the first row left out and no header, the first variable has no name, so the matrix
        // stays unnamed rather than partly named.
        if (names.empty() && skipped == 0)
            for (const Cell& cell : rowNames) names.push_back(ReadName(cell));
    }
    // A text without names is accepted whatever names the caller expects.
    if (!options.ExpectedNames.empty() && !names.empty()) {
        if (options.ExpectedNames.size() != k)
            return Failure("The text names " + std::to_string(k) + " variables, but " +
                           std::to_string(options.ExpectedNames.size()) + " are expected.");
        for (std::size_t i = 0; i < k; ++i)
            if (names[i] != options.ExpectedNames[i])
                return Failure("The text names variable " + std::to_string(i + 1) + " \"" + names[i] +
                               "\", but it is \"" + options.ExpectedNames[i] + "\" here.");
    }

    MatrixReadResult result;
    result.Layout = layout;
    // Starts as the identity, so a triangle without its diagonal already has its ones, and the
    // zeros elsewhere are overwritten by the loop.
    result.Matrix = CorrelationMatrix(static_cast<int>(k));
    CorrelationMatrix& R = result.Matrix;
    for (std::size_t r = 0; r < m; ++r) {
        // With skipped at 1, the first row of the text lands in matrix row 1, and its single cell
        // is the correlation at (1, 0).
        const std::size_t i = r + skipped;
        for (std::size_t j = 0; j < values[r].size(); ++j) {
            const Cell& cell = values[r][j];
            const CellConversion c = ConvertCell(cell.Text, decimalComma, At(cell.Line, cell.Column));
            if (!c.Ok) return Failure(c.Message);
            const int row = static_cast<int>(i), column = static_cast<int>(j);
            // A full matrix is set cell by cell, so that two differing halves remain visible to
            // the check below; mirroring would let the later cell overwrite the earlier one.
            if (layout == MatrixLayout::Full || j == i) R.Set(row, column, c.Value, c.Text);
            else R.SetPair(row, column, c.Value, c.Text);
        }
    }
    // FindMatrixProblem tests symmetry too, but here the message can point to the line and column
    // of the text. The diagonal, the range and positive definiteness are not tested here;
    // MatrixProblem covers them.
    if (layout == MatrixLayout::Full) {
        for (std::size_t i = 1; i < k; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (R(static_cast<int>(i), static_cast<int>(j)) != R(static_cast<int>(j), static_cast<int>(i))) {
                    const Cell& lower = values[i][j];
                    const Cell& upper = values[j][i];
                    return Failure("The matrix is not symmetric: " + At(lower.Line, lower.Column) + " holds " +
                                   R.Text(static_cast<int>(i), static_cast<int>(j)) + " but " +
                                   At(upper.Line, upper.Column) + " holds " +
                                   R.Text(static_cast<int>(j), static_cast<int>(i)) + ".");
                }
    }
    R.SetNames(std::move(names));
    result.Ok = true;
    return result;
}

// Rows may differ in length and no layout, names or symmetry is looked for; placing the numbers is
// up to the caller.
NumberBlock ReadNumberBlock(std::string_view text)
{
    NumberBlock block;
    if (text.size() > kMaxMatrixTextBytes) {
        block.Message = "The text is too long to be a correlation matrix.";
        return block;
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::vector<std::string_view> lines = SplitLines(text);
    char delimiter = ChooseDelimiter(lines);
    // A spreadsheet separates copied cells by tabs, never by commas: commas in a block without
    // any point are decimal commas ("0,35" is one number), and blanks separate its numbers.
    if (delimiter == ',' && text.find('.') == std::string_view::npos) delimiter = ' ';
    std::size_t line = 0;
    for (const std::string_view body : lines) {
        // Counted before blank lines are skipped, so positions in messages match the pasted text.
        ++line;
        std::vector<std::string> fields = delimiter == ' ' ? SplitBlanks(body) : SplitCsvLine(body, delimiter);
        while (!fields.empty() && TrimBlanks(fields.back()).empty()) fields.pop_back();
        if (fields.empty()) continue;
        // Tested before the row is added: with 20 rows stored, the next line that is not blank is
        // refused.
        if (fields.size() > kMaxMatrixSize || block.Rows.size() >= static_cast<std::size_t>(kMaxMatrixSize)) {
            block.Message = "The block is larger than the largest correlation matrix (" +
                            std::to_string(kMaxMatrixSize) + " x " + std::to_string(kMaxMatrixSize) + ").";
            // Rows already read are discarded, so a failed block never hands over part of its
            // numbers.
            block.Rows.clear();
            return block;
        }
        std::vector<CellConversion> row;
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (TrimBlanks(fields[c]).empty()) {
                // An empty cell between others keeps its place as a default conversion, so the
                // numbers after it stay in their columns. Empty cells at the end were dropped
                // above.
                row.emplace_back();
                continue;
            }
            CellConversion cell = ConvertCell(fields[c], delimiter != ',', At(line, c + 1));
            if (!cell.Ok) {
                block.Message = cell.Message;
                block.Rows.clear();
                return block;
            }
            row.push_back(std::move(cell));
        }
        block.Rows.push_back(std::move(row));
    }
    block.Ok = !block.Rows.empty();
    if (!block.Ok) block.Message = "There are no numbers to paste.";
    return block;
}

std::string WriteMatrixCsv(const CorrelationMatrix& matrix)
{
    const int k = matrix.Size();
    const bool named = static_cast<int>(matrix.Names().size()) == k;
    std::string text;
    if (named) {
        for (const std::string& name : matrix.Names()) {
            // The comma before each name leaves a blank corner cell above the column of names,
            // which ReadMatrixText recognises and removes.
            text += ',';
            text += NameField(name);
        }
        text += "\n";
    }
    for (int i = 0; i < k; ++i) {
        if (named) {
            text += NameField(matrix.Names()[static_cast<std::size_t>(i)]);
            text += ',';
        }
        for (int j = 0; j < k; ++j) {
            if (j > 0) text += ",";
            const std::string& cell = matrix.Text(i, j);
            // Set takes value and text separately, so they can disagree. The text is written only
            // if it reads back as the value; otherwise the number gets a fresh text, which is
            // empty when it is not finite.
            const CellConversion c = ConvertCell(cell, false, "");
            text += c.Ok && c.Value == matrix(i, j) ? cell : RoundTripText(matrix(i, j));
        }
        text += "\n";
    }
    return text;
}

// Writes the cells below the diagonal row by row, each after a blank. A 3 x 3 matrix gives (2,1),
// (3,1), (3,2), counted from 1. Names and diagonal are left out, so a reader needs the size from
// elsewhere.
std::string WriteTriangleTokens(const CorrelationMatrix& matrix)
{
    std::string text;
    for (int i = 1; i < matrix.Size(); ++i)
        for (int j = 0; j < i; ++j) {
            const std::string& cell = matrix.Text(i, j);
            const CellConversion c = ConvertCell(cell, false, "");
            text += " ";
            text += c.Ok && c.Value == matrix(i, j) ? cell : RoundTripText(matrix(i, j));
        }
    return text;
}

MatrixReadResult ReadTriangleTokens(const std::vector<std::string>& tokens, int size)
{
    if (size < kMinMatrixSize || size > kMaxMatrixSize)
        return Failure("A correlation matrix must have " + std::to_string(kMinMatrixSize) + " to " +
                       std::to_string(kMaxMatrixSize) + " rows; " + std::to_string(size) + " were asked for.");
    // One token for each cell below the diagonal: size 4 needs 4 * 3 / 2 = 6. Tokens beyond that
    // number are ignored.
    const std::size_t count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size - 1) / 2;
    if (tokens.size() < count)
        return Failure("The stored correlation matrix is incomplete: " + std::to_string(count) +
                       " correlations were expected, " + std::to_string(tokens.size()) + " were found.");
    MatrixReadResult result;
    result.Matrix = CorrelationMatrix(size);
    result.Layout = MatrixLayout::LowerWithoutDiagonal;
    std::size_t t = 0;
    // Must walk the cells in the same order as WriteTriangleTokens, since a token carries no
    // position. The diagonal keeps the ones set by the constructor.
    for (int i = 1; i < size; ++i)
        for (int j = 0; j < i; ++j, ++t) {
            // The matrix has no names yet, so the position in a message is row and column alone.
            const CellConversion c = ConvertCell(tokens[t], false,
                                                 "The stored correlation in " + CellPosition(result.Matrix, i, j));
            if (!c.Ok) return Failure(c.Message);
            result.Matrix.SetPair(i, j, c.Value, c.Text);
        }
    result.Ok = true;
    return result;
}

} // namespace tarnwick::matrix
