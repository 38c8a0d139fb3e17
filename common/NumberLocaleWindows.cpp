// printf in the "C" locale and the decimal separator of the user's locale, on Windows.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "common/NumberFormat.h"
#include "common/NumberLocale.h"
#include "common/WindowsText.h"

namespace tarnwick {

namespace detail {

// mingw's own printf, which writes the 80-bit long double (the system's does not) and, since
// the program never sets a locale, writes a point as the decimal separator.
std::string VFormatC(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char small[128];
    const int length = __mingw_vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        text.resize(static_cast<std::size_t>(length));
        __mingw_vsnprintf(text.data(), text.size() + 1, format, copy);
    }
    va_end(copy);
    return text;
}

} // namespace detail

// LC_ALL, LC_NUMERIC or LANG when one is set ("de_DE.UTF-8" is the locale de-DE; "C" and
// "POSIX" write a point), else the user's regional settings.
char DecimalSeparatorFromEnvironment()
{
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    std::wstring locale;
    if (!name.empty()) {
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") return '.';
        for (char& c : name)
            if (c == '_') c = '-';
        locale = windows::WideFromUtf8(name);
    }
    wchar_t point[8] = {};
    if (::GetLocaleInfoEx(locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str(), LOCALE_SDECIMAL, point, 8) != 2)
        return '.';
    return point[0] == L',' ? ',' : '.';
}

} // namespace tarnwick
