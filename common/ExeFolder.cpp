#include "common/ExeFolder.h"

// What is the same on every system; what the system tells (the executable, the home folder,
// whether a folder can be written) is in ExeFolderPosix.cpp or ExeFolderWindows.cpp.
#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/Utf8Path.h"

namespace tarnwick {

namespace {

// True when a point at i is followed by "exe" in any letter case.
bool IsExeEndingAt(const std::string& path, std::size_t i)
{
    if (path[i] != '.' || i + 3 >= path.size()) return false;
    const auto lower = [&](std::size_t k) { return std::tolower(static_cast<unsigned char>(path[k])); };
    return lower(i + 1) == 'e' && lower(i + 2) == 'x' && lower(i + 3) == 'e';
}

bool EndsInExe(const std::string& path) { return path.size() >= 4 && IsExeEndingAt(path, path.size() - 4); }

bool FileThere(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(PathFromUtf8(path), error);
}

} // namespace

std::string ExeFolderOf(const std::string& exePath)
{
    if (EndsInExe(exePath) && exePath.find('\\') != std::string::npos) {
        // Scan up to, not including, the last character; the first ".exe" ends the scan.
        std::size_t backslash = 0;
        for (std::size_t i = 0; i + 1 < exePath.size(); ++i) {
            if (exePath[i] == '\\') backslash = i;
            if (IsExeEndingAt(exePath, i)) break;
        }
        return exePath.substr(0, backslash);
    }
    const auto slash = exePath.rfind('/');
    if (slash == std::string::npos) return {};
    return exePath.substr(0, slash);
}

std::string GetExeFolder() { return ExeFolderOf(ExecutablePath()); }

std::string DataFilePath(const std::string& folder, const std::string& dataFileName)
{
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + dataFileName;
}

ControlDataPaths ResolveControlDataPaths(const std::string& exeFolder, const std::string& configFolder,
                                         const std::string& dataFileName,
                                         const std::function<bool(const std::string&)>& writable)
{
    // An unknown program folder is no folder at all, not the root.
    const std::string beside = exeFolder.empty() ? std::string() : DataFilePath(exeFolder, dataFileName);
    ControlDataPaths paths;
    // A packaged program's folder is the system's, even for root, who could write there.
    const bool besideWritable = !beside.empty() && !SystemProgramFolder(exeFolder) && writable(exeFolder);
    paths.Save = besideWritable || configFolder.empty() ? beside : DataFilePath(configFolder, dataFileName);
    if (FileThere(paths.Save)) paths.Load = paths.Save;
    else if (FileThere(beside)) paths.Load = beside;
    return paths;
}

} // namespace tarnwick
