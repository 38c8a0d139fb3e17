#include "checks/ExeFolder.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "checks/Metrics_Papers.h"

namespace tarnwick {

namespace {

// True when a point at i is followed by "exe" in any letter case.
bool IsExeEndingAt(const std::string& path, std::size_t i)
{
    if (path[i] != '.' || i + 3 >= path.size()) return false;
    const auto lower = [&](std::size_t k) { return std::tolower(static_cast<unsigned char>(path[k])); };
    return lower(i + 1) == 'e' && lower(i + 2) == 'x' && lower(i + 3) == 'e';
}

} // namespace

std::string ExeFolderOf(const std::string& exePath)
{
    // Windows form: scan up to, not including, the last character.
    std::size_t backslash = 0; // 1-based position of the latest backslash; 1 when none
    bool haveBackslash = false;
    for (std::size_t i = 0; i + 1 < exePath.size(); ++i) {
        if (exePath[i] == '\\') {
            backslash = i;
            haveBackslash = true;
        }
        if (IsExeEndingAt(exePath, i)) return haveBackslash ? exePath.substr(0, backslash) : std::string();
    }
    const auto slash = exePath.rfind('/');
    if (slash == std::string::npos) return {};
    return exePath.substr(0, slash);
}

std::string ExecutablePath()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string GetExeFolder() { return ExeFolderOf(ExecutablePath()); }

std::string DataFilePath(const std::string& folder)
{
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + DataFileName;
}

} // namespace tarnwick
