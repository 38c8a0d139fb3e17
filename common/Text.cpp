/*
 * Trims blanks, lowers ASCII capitals and counts nouns byte by byte without a locale; TrimBlanks
 * returns a view into the caller's text, TrimInputBlanks a copy of its own.
 */
#include "common/Text.h"

namespace tarnwick {

std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // A text of blanks alone ends here; substr would throw if given npos as its start.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string TrimInputBlanks(std::string_view text) { return std::string(TrimBlanks(text)); }

std::string LowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace tarnwick
