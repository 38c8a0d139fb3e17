#pragma once
// The system's parts of the number formatting (NumberLocalePosix.cpp, NumberLocaleWindows.cpp).
#include <cstdarg>
#include <string>

namespace tarnwick::detail {

// vsnprintf into a std::string under the "C" locale, long double included.
std::string VFormatC(const char* format, va_list args);

} // namespace tarnwick::detail
