#pragma once
// JSON text written by hand, so that any bytes can go in: a string literal that stays valid
// UTF-8 whatever it holds, and a method's result as one JSON object.
#include <string>
#include <string_view>

namespace tarnwick {

// Length of the valid UTF-8 sequence at s[i], 0 when the byte there starts none.
std::size_t Utf8Length(std::string_view s, std::size_t i);

// A JSON string literal of `text`. The value it decodes to is `text` with each backslash
// doubled and each byte outside valid UTF-8 as \xNN (upper-case hex), so the bytes can be
// recovered and the output stays UTF-8.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace tarnwick
