#include "controldata/ControlData.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/NumberFormat.h"
#include "common/Text.h"
#include "matrix/CorrelationMatrix.h"

namespace tarnwick {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

} // namespace

std::string ControlDataText(const std::array<std::string, kInputFieldCount>& fields)
{
    std::string text;
    for (const std::string& field : fields) {
        for (const char c : field)
            if (c != ' ') text += c;
        text += ' ';
    }
    return text;
}

std::optional<double> ParseControlToken(std::string_view token)
{
    std::size_t i = 0;
    const std::size_t size = token.size();
    char sign = 0;
    if (i < size && (token[i] == '+' || token[i] == '-')) sign = token[i++];
    std::size_t digits = 0;
    while (i < size && IsDigit(token[i])) ++i, ++digits;
    bool point = false;
    if (i < size && token[i] == '.') {
        point = true;
        ++i;
        while (i < size && IsDigit(token[i])) ++i, ++digits;
    }
    bool exponent = false;
    if (i < size && (token[i] == 'e' || token[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < size && (token[i] == '+' || token[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < size && IsDigit(token[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != size) return std::nullopt;
    if (digits == 0) {
        // ".", "-" and "-.": files saved when the input check still took these for 0 read
        // back as they did (the field then shows 0, which the check accepts).
        if (exponent || (!point && sign != '-')) return std::nullopt;
        return 0.0;
    }
    const std::string text(token);
    const double value = strtod_l(text.c_str(), nullptr, ClassicLocale());
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

ControlDataValues ReadControlValues(std::string_view content, int count)
{
    ControlDataValues result;
    std::size_t at = 0;
    for (int k = 0; k < count; ++k) {
        while (at < content.size() && IsSeparator(content[at])) ++at;
        if (at == content.size()) {
            result.Values.push_back(0);
            result.Tokens.emplace_back();
            continue;
        }
        const std::size_t start = at;
        while (at < content.size() && !IsSeparator(content[at]) && at - start < kMaxTokenLength) ++at;
        const std::optional<double> value = ParseControlToken(content.substr(start, at - start));
        if (!value) {
            result.Invalid = true;
            return result;
        }
        result.Values.push_back(*value);
        result.Tokens.emplace_back(content.substr(start, at - start));
    }
    return result;
}

ControlFileContent ReadControlFile(const std::string& path)
{
    ControlFileContent content;
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        content.Error = std::strerror(errno);
        return content;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        content.Error = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        content.Error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    } else {
        char buffer[65536];
        while (content.Bytes.size() < kMaxControlFileBytes) {
            const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMaxControlFileBytes - content.Bytes.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                content.Error = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            content.Bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return content;
}

namespace {

// True for a text in the fields' own syntax that a field holds: at most six characters, an
// optional leading minus, digits and at most one point, at least one digit.
bool FieldForm(std::string_view token)
{
    if (token.empty() || token.size() > static_cast<std::size_t>(kMaxInputLength)) return false;
    std::size_t i = token.front() == '-' ? 1 : 0;
    bool point = false, digit = false;
    for (; i < token.size(); ++i) {
        if (IsDigit(token[i])) digit = true;
        else if (token[i] == '.' && !point) point = true;
        else return false;
    }
    return digit;
}

} // namespace

std::string LoadedFieldText(double value, std::string_view token)
{
    // "%g" turns to exponent notation below 0.0001; 0.00001 to 0.0000999999 fit a field as
    // typed (".00001") and must come back in a form the field's conversion accepts.
    // Decided on the printed text, so a value just below 1e-5 that prints as 1e-05 goes too.
    std::string text = FormatGeneral(value, 6, '.');
    if (text.ends_with("e-05")) text = FormatOptionalDecimals(value, 10, '.');
    // A value typed as ".12345" prints as "0.12345", one character more than a field takes:
    // it comes back as typed, which converts to the same number.
    if (text.size() > static_cast<std::size_t>(kMaxInputLength) && FieldForm(token)) text = std::string(token);
    return text;
}

} // namespace tarnwick

namespace tarnwick {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool Encoded(unsigned char c) { return c <= 32 || c == '%' || c > 126; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The next token from `at`: a run of characters above 32, at most `limit` of them.
std::string_view NextToken(std::string_view content, std::size_t& at, std::size_t limit)
{
    while (at < content.size() && IsSeparator(content[at])) ++at;
    const std::size_t start = at;
    while (at < content.size() && !IsSeparator(content[at]) && at - start < limit) ++at;
    return content.substr(start, at - start);
}

// Digits with at most one point and an optional leading minus, at least one digit.
bool NumberAsTyped(std::string_view text)
{
    std::size_t i = !text.empty() && text.front() == '-' ? 1 : 0;
    bool point = false, digit = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) digit = true;
        else if (text[i] == '.' && !point) point = true;
        else return false;
    }
    return digit;
}

} // namespace

std::string EncodeGridCell(std::string_view text)
{
    if (text.empty()) return "%";
    std::string token;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (Encoded(u)) {
            token += '%';
            token += kHex[u >> 4];
            token += kHex[u & 15];
        } else {
            token += c;
        }
    }
    return token;
}

std::string DecodeGridCell(std::string_view token)
{
    if (token == "%") return {};
    std::string text;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '%' && i + 2 < token.size()) {
            const int high = HexValue(token[i + 1]), low = HexValue(token[i + 2]);
            if (high >= 0 && low >= 0) {
                text += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        text += token[i];
    }
    return text;
}

std::string GridDataText(const std::vector<GridRowTexts>& rows, const std::vector<std::string>& matrixTriangle)
{
    std::string text;
    for (const GridRowTexts& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            // A number as it stands, without blanks (the conversion ignores none inside, the
            // reader would split at them); a name encoded.
            std::string cell = c == 0 ? row[c] : TrimInputBlanks(row[c]);
            text += c == 0 || !NumberAsTyped(cell) ? EncodeGridCell(cell) : cell;
            text += ' ';
        }
    for (const std::string& r : matrixTriangle) {
        text += ' ';
        text += r.empty() ? std::string("%") : EncodeGridCell(TrimInputBlanks(r));
    }
    return text;
}

GridDataValues ReadGridData(std::string_view content, int fieldTokens, int rows, int triangle)
{
    GridDataValues result;
    std::size_t at = 0;
    for (int k = 0; k < fieldTokens; ++k) NextToken(content, at, kMaxTokenLength);
    const auto fail = [&](std::string problem) {
        GridDataValues failed;
        failed.Problem = std::move(problem);
        return failed;
    };
    const char* columns[] = {"name", "mean", "standard deviation", "value"};
    for (int r = 0; r < rows; ++r) {
        GridRowTexts row;
        for (int c = 0; c < kGridValueColumns; ++c) {
            const std::string_view token = NextToken(content, at, kMaxControlFileBytes);
            const std::string where = std::string("the ") + columns[c] + " in row " + std::to_string(r + 1);
            if (token.empty()) return fail("the file ends before " + where);
            if (c == 0) {
                row[0] = DecodeGridCell(token);
            } else if (c < 3) {
                const std::optional<double> value = ParseControlToken(token);
                if (!value) return fail(std::string(kInvalidNumericInput) + ": " + where);
                row[static_cast<std::size_t>(c)] = LoadedCellText(*value, token);
            }
            // The patient's value is written but not read back.
        }
        result.Rows.push_back(std::move(row));
    }
    for (int t = 0; t < triangle; ++t) {
        const std::string_view token = NextToken(content, at, kMaxControlFileBytes);
        if (token.empty()) return fail("the file ends before the correlation matrix is complete");
        const std::optional<double> value = ParseControlToken(token);
        if (!value) return fail(std::string(kInvalidNumericInput) + ": correlation " + std::to_string(t + 1));
        result.Triangle.push_back(LoadedCellText(*value, token));
    }
    return result;
}

std::string LoadedCellText(double value, std::string_view token)
{
    if (NumberAsTyped(token)) return std::string(token);
    return matrix::RoundTripText(value);
}

} // namespace tarnwick
