#pragma once
// JSON text written by hand, so that any bytes can go in: a string literal that stays valid
// UTF-8 whatever it holds, and a method's result as one JSON object.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/OutputRecords.h"

namespace tarnwick {

// Length of the valid UTF-8 sequence at s[i], 0 when the byte there starts none.
std::size_t Utf8Length(std::string_view s, std::size_t i);

// A JSON string literal of `text`. The value it decodes to is `text` with each backslash
// doubled and each byte outside valid UTF-8 as \xNN (upper-case hex), so the bytes can be
// recovered and the output stays UTF-8.
void AppendJsonString(std::string& out, std::string_view text);

// A value at full precision as JSON: a real as the shortest text of the double nearest it, a whole
// number, a string; null when missing (and for a real that is not finite, which no figure is).
void AppendJsonValue(std::string& out, const FieldValue& value);

// One computed case as every method's JSON gives it, indented by two, with a final line end:
//   {"method": <name>, "inputs": {<key>: <text as typed>, ...},
//    "outputs": {<key>: {"value": <full precision>, "text": <as printed, '.' decimals>}, ...},
//    "error": <text> or null}
// An object (`extra`), when given, closes it under its key (a method's data that are no single
// figure, such as the battery's tests).
std::string ResultJson(std::string_view method, const std::vector<std::pair<std::string, std::string>>& inputs,
                       const std::vector<Field>& outputs, const std::optional<std::string>& error,
                       const std::vector<std::pair<std::string, std::string>>& extra = {});

} // namespace tarnwick
