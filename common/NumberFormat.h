#pragma once
// Locale-explicit number formatting: digits as the C library's printf writes them
// in the "C" locale, then the program's decimal separator in place of the point.
#include <string>
#include <type_traits>

namespace tarnwick {

// A number type of the library's own that converts to long double exactly (the software
// extended type, common/SoftExtended.h): printed through that conversion.
template <typename T>
concept ExactlyPrintable = !std::is_arithmetic_v<T> && requires(T v) { static_cast<long double>(v); };

// The decimal separator of the user's regional settings ('.' until set).
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// Separator of the locale named by LC_ALL, LC_NUMERIC or LANG (first one set); '.' if none.
char DecimalSeparatorFromEnvironment();

// printf "%<width>.<decimals>f" with the given separator; a value that rounds to zero has no
// sign ("0.0000", never "-0.0000").
std::string FormatFixed(long double value, int decimals, char separator, int width = 1);
inline std::string FormatFixed(long double value, int decimals, int width = 1)
{
    return FormatFixed(value, decimals, DecimalSeparator(), width);
}
std::string FormatFixed(ExactlyPrintable auto value, int decimals, char separator, int width = 1)
{
    return FormatFixed(static_cast<long double>(value), decimals, separator, width);
}
std::string FormatFixed(ExactlyPrintable auto value, int decimals, int width = 1)
{
    return FormatFixed(static_cast<long double>(value), decimals, DecimalSeparator(), width);
}

// What an output of a method is, and so how it prints.
enum class OutputKind { Probability, Figure, Percentage, Count, Text, Classification };

// A number as every report, table and text of JSON prints it: a probability with 7 decimals,
// a figure or a percentage (without its sign) with 4, a count as a whole number.
std::string FormatOutputNumber(OutputKind kind, long double value, char separator);
std::string FormatOutputNumber(OutputKind kind, ExactlyPrintable auto value, char separator)
{
    return FormatOutputNumber(kind, static_cast<long double>(value), separator);
}

// What a report writes after an output's number: "%" after a percentage, nothing else.
const char* OutputUnit(OutputKind kind);

// printf "%1.<digits>g" with the given separator.
std::string FormatGeneral(long double value, int digits, char separator);
inline std::string FormatGeneral(long double value, int digits)
{
    return FormatGeneral(value, digits, DecimalSeparator());
}
std::string FormatGeneral(ExactlyPrintable auto value, int digits, char separator = DecimalSeparator())
{
    return FormatGeneral(static_cast<long double>(value), digits, separator);
}

// Pattern "0.<'#' x decimals>": at most `decimals` places, trailing zeros and point dropped.
std::string FormatOptionalDecimals(long double value, int decimals, char separator);
std::string FormatOptionalDecimals(ExactlyPrintable auto value, int decimals, char separator)
{
    return FormatOptionalDecimals(static_cast<long double>(value), decimals, separator);
}

// printf into a std::string under the "C" locale, whatever the process locale is. (mingw names
// the format checks of its own printf, which FormatC uses on Windows, apart from the system's.)
#ifdef __MINGW_PRINTF_FORMAT
std::string FormatC(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
#else
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

} // namespace tarnwick
