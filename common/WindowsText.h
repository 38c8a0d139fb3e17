#pragma once
// Text between the program (UTF-8) and the wide Windows functions. Built on Windows only.
#include <string>
#include <string_view>

namespace tarnwick::windows {

// UTF-8 to UTF-16; invalid UTF-8 gives "" and sets `valid` false when given.
std::wstring WideFromUtf8(std::string_view text, bool* valid = nullptr);

std::string Utf8FromWide(std::wstring_view text);

// The system's message for an error code of GetLastError(), without the trailing full stop
// and line end.
std::string SystemMessage(unsigned long code);

} // namespace tarnwick::windows
