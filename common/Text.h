#pragma once
// Small text rules that readers, checks and reports share: the blanks around a text, ASCII
// lower case and a counted noun.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// The text without the blanks (spaces, tabs) at its start and end.
std::string_view TrimBlanks(std::string_view text);
std::string TrimInputBlanks(std::string_view text);

// The text with the ASCII capitals A-Z made small; every other byte unchanged, whatever the
// locale (names typed as "SD" or "Mean" match, and a UTF-8 name is never altered).
std::string LowerCase(std::string text);

// "1 task", "2 tasks": the count and the noun in the number it takes.
std::string Plural(std::size_t count, const char* one, const char* many);

} // namespace tarnwick
