// The program's folder and the user's folders as Windows tells them.
#include <vector>

#include <windows.h>

#include "common/ExeFolder.h"
#include "common/WindowsText.h"

namespace tarnwick {

std::string ExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return windows::Utf8FromWide(std::wstring_view(buffer.data(), length));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// %APPDATA%\Tarnwick, when APPDATA is an absolute path ("C:\..." or "\\server\...").
std::string UserConfigFolder(const std::function<std::string(const char*)>& variable)
{
    std::string appData = variable("APPDATA");
    const bool absolute = (appData.size() >= 3 && appData[1] == ':' && (appData[2] == '\\' || appData[2] == '/')) ||
                          appData.starts_with("\\\\");
    if (!absolute) return {};
    while (appData.size() > 3 && (appData.back() == '\\' || appData.back() == '/')) appData.pop_back();
    if (appData.back() != '\\' && appData.back() != '/') appData += '\\';
    return appData + "Tarnwick";
}

// Windows keeps no program in a folder that every user may write; whether one may write
// there is FolderWritable's to find out.
bool SystemProgramFolder(const std::string&) { return false; }

// Tried, since the access rules of Windows folders are not in their attributes: a file is
// created there and removed at once.
bool FolderWritable(const std::string& folder)
{
    if (folder.empty()) return false;
    const std::wstring wide = windows::WideFromUtf8(folder);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const std::wstring probe = wide + L"\\.tarnwick-probe-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

} // namespace tarnwick
