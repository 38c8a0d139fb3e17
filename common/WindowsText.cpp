/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into readable messages. Both
 * conversions call Windows twice, first to measure and then to fill a string of that size.
 * SystemMessage passes the wide text it gets from Windows through Utf8FromWide.
 */
#include "common/WindowsText.h"

#include <windows.h>

namespace tarnwick::windows {

std::wstring WideFromUtf8(std::string_view text, bool* valid)
{
    if (valid) *valid = true;
    // Windows rejects a length of 0, so empty text returns early and still counts as valid.
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    if (size <= 0) {
        if (valid) *valid = false;
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text)
{
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string SystemMessage(unsigned long code)
{
    wchar_t* buffer = nullptr;
    // Windows allocates the text and stores its address in buffer, hence the cast; LocalFree must
    // release it after the conversion. Inserts are ignored because no arguments are passed for
    // them.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = length > 0 ? Utf8FromWide(std::wstring_view(buffer, length)) : std::string();
    if (buffer) ::LocalFree(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.'))
        message.pop_back();
    // A code without a message text still yields something to show, such as "system error 12345".
    return message.empty() ? "system error " + std::to_string(code) : message;
}

} // namespace tarnwick::windows
