// printf in the "C" locale and the decimal separator of a named locale, by POSIX's locale_t.
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

#include "common/NumberFormat.h"
#include "common/NumberLocale.h"

namespace tarnwick {

namespace {

// Created on first use and kept for the life of the process, since every VFormatC call switches to
// it.
locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

} // namespace

namespace detail {

std::string VFormatC(const char* format, va_list args)
{
    // uselocale changes the calling thread only, so other threads keep their locale; the previous
    // one must be put back before returning.
    const locale_t previous = uselocale(ClassicLocale());
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs its own copy, taken beforehand.
    va_copy(copy, args);
    char small[128];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    // The returned length leaves out the terminator: 127 characters fit in the buffer, 128 need
    // the second pass. A negative length, an error, leaves the text empty.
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

} // namespace detail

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
    // A separator of several bytes does not fit a char and falls back to '.'. The character is
    // copied before freelocale, which may release the string.
    const char separator = (point && point[0] && !point[1]) ? point[0] : '.';
    freelocale(loc);
    return separator;
}

} // namespace tarnwick
