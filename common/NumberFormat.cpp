#include "common/NumberFormat.h"

#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <locale>

namespace tarnwick {

namespace {

std::atomic<char> gDecimalSeparator{'.'};

locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

std::string VFormatC(const char* format, va_list args)
{
    const locale_t previous = uselocale(ClassicLocale());
    va_list copy;
    va_copy(copy, args);
    char small[128];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, copy);
    }
    va_end(copy);
    uselocale(previous);
    return text;
}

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

char DecimalSeparatorFromEnvironment()
{
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name) return '.';
    const locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (!loc) return '.';
    const char* point = nl_langinfo_l(RADIXCHAR, loc);
    const char separator = (point && point[0] && !point[1]) ? point[0] : '.';
    freelocale(loc);
    return separator;
}

std::string FormatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = VFormatC(format, args);
    va_end(args);
    return text;
}

std::string FormatFixed(long double value, int decimals, char separator, int width)
{
    return WithSeparator(FormatC("%*.*Lf", width, decimals, value), separator);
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
        auto end = text.find_last_not_of('0');
        if (end == point) --end;
        text.erase(end + 1);
    }
    if (text == "-0") text = "0";
    return WithSeparator(text, separator);
}

std::string FormatOutputNumber(OutputKind kind, long double value, char separator)
{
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

} // namespace tarnwick
