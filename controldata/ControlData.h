#pragma once
// The control-data file: the input fields' texts, each followed by one blank, written
// after an accepted Compute and read back at start-up.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/InputField.h"

namespace tarnwick {

inline constexpr const char* kInvalidNumericInput = "Invalid numeric input";
inline constexpr std::size_t kMaxTokenLength = 64;

// The file's text: each field's text followed by one blank, no line end. Blanks inside a
// text are left out: the fields' conversion ignores them, and the file's reader would take
// them for separators.
std::string ControlDataText(const std::array<std::string, kInputFieldCount>& fields);

// The bytes of a control-data file, read only when it is a regular file (a FIFO or a device
// would block or never end), at most kMaxControlFileBytes of them. Error holds the reason
// when the file could not be read.
inline constexpr std::size_t kMaxControlFileBytes = 1 << 20;
struct ControlFileContent {
    std::string Bytes;
    std::string Error;
};
ControlFileContent ReadControlFile(const std::string& path);

// A token as a number: optional sign, digits, optional point and digits, optional exponent
// (E or e, optional sign, digits); a lone point and a lone minus (with or without a point)
// are 0. Nothing when the token is not a number or overflows a double.
std::optional<double> ParseControlToken(std::string_view token);

// The first `count` numbers of a file's text: tokens separated by characters 0 to 32, at
// most 64 characters each (a longer run reads as several tokens), 0 for each token missing
// at the end. Invalid when a token is not a number; Values then holds those read before it.
struct ControlDataValues {
    std::vector<double> Values;
    std::vector<std::string> Tokens; // the text of each value ("" for one missing at the end)
    bool Invalid = false;
};
ControlDataValues ReadControlValues(std::string_view content, int count);

// A loaded value, read from `token`, as its field shows it: "%1.6g" with '.' whatever the
// locale, since the fields accept no other separator, and in fixed notation from 0.00001 up,
// as a six-character field can hold it. When that form is longer than a field takes but the
// token itself is a number as typed into a field (".12345"), the token as it stands.
std::string LoadedFieldText(double value, std::string_view token = {});

} // namespace tarnwick

// ---------------------------------------------------------------------------------------------
// The item grid and the correlation matrix of the programs that use them. After the fields'
// texts the file holds the grid's rows in use, each cell followed by one blank, then the lower
// triangle of the correlation matrix, each correlation preceded by one blank:
//   fields... name mean SD value name mean SD value ... r21 r31 r32 ...
// A cell is written as it stands (numbers as typed, so that 0.5841 reads back as 0.5841); in
// a name, blanks, control characters, '%' and bytes above 126 are written as %XX, and an empty
// cell as a lone '%', so that every cell is one token. The older files' three-decimal
// correlations (" 0.584") have the same layout and read the same way.
namespace tarnwick {

inline constexpr int kGridValueColumns = 4; // name, mean, SD, the patient's value
using GridRowTexts = std::array<std::string, kGridValueColumns>;

// One cell as the file keeps it (see above); DecodeGridCell reverses it. A token that is not
// a valid encoding (a '%' not followed by two hex digits) decodes as written.
std::string EncodeGridCell(std::string_view text);
std::string DecodeGridCell(std::string_view token);

// The grid's rows and the matrix's lower triangle as the file keeps them after the fields
// (matrixTriangle: the strict lower triangle as entered, row by row, r21, r31, r32, ...).
std::string GridDataText(const std::vector<GridRowTexts>& rows, const std::vector<std::string>& matrixTriangle);

// What a file holds after its first `fieldTokens` tokens (the fields in use, read as
// ReadControlValues reads them): `rows` grid rows and `triangle` correlations. The names,
// means and SDs come back as written; the patient's values are not read back (left empty).
// A mean or SD that is not a number (by ParseControlToken) makes the file invalid, as do
// missing tokens; Problem then says what is wrong and nothing is returned.
struct GridDataValues {
    std::vector<GridRowTexts> Rows;
    std::vector<std::string> Triangle;
    std::string Problem; // "" when read
};
GridDataValues ReadGridData(std::string_view content, int fieldTokens, int rows, int triangle);

// A stored number as a grid cell shows it: the token itself when it is in the fields' syntax
// (digits, one point, a leading minus), else the shortest such text of the same value.
std::string LoadedCellText(double value, std::string_view token);

} // namespace tarnwick
