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
