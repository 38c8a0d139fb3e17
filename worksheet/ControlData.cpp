/*
 * Reads and writes the worksheet's control data as plain text, whatever locale the process runs
 * in. ReadControlValues cuts the text into tokens and passes each to ParseControlToken, which
 * checks the form by hand before the library converts it; the first bad token ends the read.
 */
#include "worksheet/ControlData.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "common/NumberFormat.h"

namespace tarnwick {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Without the cast, bytes from 128 up would be negative where char is signed and would count as
// separators.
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
        text += field;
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
        // An exponent needs a digit: "1e+" is refused here, whereas strtod would read the 1 and
        // stop.
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != size) return std::nullopt;
    if (digits == 0) {
        // What the input check accepts as 0: ".", "-" and "-.".
        if (exponent || (!point && sign != '-')) return std::nullopt;
        return 0.0;
    }
    const std::string text(token);
    const double value = strtod_l(text.c_str(), nullptr, ClassicLocale());
    // A well-formed number can still overflow: 1e999 converts to infinity and is refused.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

ControlDataValues ReadControlValues(std::string_view content, int count)
{
    ControlDataValues result;
    std::size_t at = 0;
    for (int k = 0; k < count; ++k) {
        while (at < content.size() && IsSeparator(content[at])) ++at;
        // Running out of text is no error: the remaining values become 0, so "5 7" read with a
        // count of 4 gives 5, 7, 0, 0.
        if (at == content.size()) {
            result.Values.push_back(0);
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
    }
    return result;
}

// Asks for a point explicitly, the one decimal mark ParseControlToken accepts.
std::string LoadedFieldText(double value) { return FormatGeneral(value, 6, '.'); }

} // namespace tarnwick
