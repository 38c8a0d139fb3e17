// What every system shares; the "C" locale's printf and the locale's decimal separator are the
// system's own (NumberLocalePosix.cpp, NumberLocaleWindows.cpp).
#include "common/NumberFormat.h"

#include <atomic>
#include <cstdarg>

#include "common/NumberLocale.h"

namespace tarnwick {

namespace {

// Relaxed access is enough: the character stands alone, and no other data is published with it.
std::atomic<char> gDecimalSeparator{'.'};

std::string WithSeparator(std::string text, char separator)
{
    if (separator != '.')
        for (char& c : text)
            if (c == '.') c = separator;
    return text;
}

} // namespace

char DecimalSeparator() { return gDecimalSeparator.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char separator) { gDecimalSeparator.store(separator, std::memory_order_relaxed); }

std::string FormatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = detail::VFormatC(format, args);
    va_end(args);
    return text;
}

std::string FormatFixed(long double value, int decimals, char separator, int width)
{
    std::string text = FormatC("%*.*Lf", width, decimals, value);
    // A negative value that rounds to zero prints as zero: "-0.0000" would tell of a sign that
    // the printed digits cannot carry.
    if (const auto minus = text.find('-');
        minus != std::string::npos && text.find_first_of("123456789") == std::string::npos) {
        text.erase(minus, 1);
        // Erasing the sign shortened the text by one, so one blank restores the width: at width 8,
        // " -0.0000" becomes " 0.0000" and then "  0.0000".
        if (static_cast<int>(text.size()) < width) text.insert(0, 1, ' ');
    }
    return WithSeparator(text, separator);
}

std::string FormatGeneral(long double value, int digits, char separator)
{
    return WithSeparator(FormatC("%1.*Lg", digits, value), separator);
}

std::string FormatOptionalDecimals(long double value, int decimals, char separator)
{
    std::string text = FormatC("%.*Lf", decimals, value);
    const auto point = text.find('.');
    if (point != std::string::npos) {
        // With 4 decimals "2.5000" is cut after the 5; in "3.0000" the last character that is not
        // a zero is the point, so the cut moves one back and leaves "3". Text without a point is
        // not cut, which keeps the zeros of "100".
        auto end = text.find_last_not_of('0');
        if (end == point) --end;
        text.erase(end + 1);
    }
    // A small negative value such as -0.00001 at 4 decimals has been cut to "-0" by now.
    if (text == "-0") text = "0";
    return WithSeparator(text, separator);
}

std::string FormatOutputNumber(OutputKind kind, long double value, char separator)
{
    // The separator has to be passed on as a char: an int in third place would pick the
    // FormatFixed overload that takes it as the width.
    switch (kind) {
    case OutputKind::Probability: return FormatFixed(value, 7, separator);
    case OutputKind::Count: return FormatFixed(value, 0, separator);
    case OutputKind::Figure:
    case OutputKind::Percentage:
    case OutputKind::Text:
    case OutputKind::Classification: break;
    }
    return FormatFixed(value, 4, separator);
}

const char* OutputUnit(OutputKind kind) { return kind == OutputKind::Percentage ? "%" : ""; }

} // namespace tarnwick
