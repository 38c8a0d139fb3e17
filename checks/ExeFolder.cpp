/*
 * Finds the folder of the running program and decides where the control data are saved and loaded.
 * The executable's path is cut to its folder, and ResolveControlDataPaths weighs that folder
 * against the user's configuration folder. An empty string stands for "unknown" throughout, and
 * the functions pass it on instead of throwing for it.
 */
#include "checks/ExeFolder.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// True when a point at i is followed by "exe" in any letter case.
bool IsExeEndingAt(const std::string& path, std::size_t i)
{
    // The length is tested before the three letters are read, so none of them lies past the end.
    if (path[i] != '.' || i + 3 >= path.size()) return false;
    const auto lower = [&](std::size_t k) { return std::tolower(static_cast<unsigned char>(path[k])); };
    return lower(i + 1) == 'e' && lower(i + 2) == 'x' && lower(i + 3) == 'e';
}

// Without the length test, the unsigned subtraction would wrap round for a path shorter than four
// characters.
bool EndsInExe(const std::string& path) { return path.size() >= 4 && IsExeEndingAt(path, path.size() - 4); }

bool FileThere(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

} // namespace

std::string ExeFolderOf(const std::string& exePath)
{
    if (EndsInExe(exePath) && exePath.find('\\') != std::string::npos) {
        // Scan up to, not including, the last character; the first ".exe" ends the scan.
        std::size_t backslash = 0;
        // For "C:\app.exe.d\run.exe" the scan stops at the first ".exe" and returns "C:". If no
        // backslash comes before that point, the result is empty.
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

std::string ExecutablePath()
{
    std::error_code error;
    // The overload with an error code reports a failure without throwing, and it becomes an empty
    // path.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string GetExeFolder() { return ExeFolderOf(ExecutablePath()); }

std::string DataFilePath(const std::string& folder, const std::string& dataFileName)
{
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + dataFileName;
}

std::string UserConfigFolder(const std::function<std::string(const char*)>& variable)
{
    const std::string xdg = variable("XDG_CONFIG_HOME");
    // A relative value is ignored and the search goes on with HOME.
    if (xdg.starts_with('/')) return xdg + "/tarnwick";
    std::string home = variable("HOME");
    if (home.empty()) {
        // The record belongs to the C library and a later call may overwrite it, so the folder is
        // copied into a string at once.
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) home = user->pw_dir;
    }
    if (!home.starts_with('/')) return {};
    // One trailing slash is dropped to avoid a double one: "/home/u/" gives
    // "/home/u/.config/tarnwick". A home of "/" gives "/.config/tarnwick".
    if (home.size() > 1 && home.ends_with('/')) home.pop_back();
    return (home == "/" ? std::string() : home) + "/.config/tarnwick";
}

bool SystemProgramFolder(const std::string& folder)
{
    // The slash after "/usr" keeps a folder such as "/usrdata" from matching; "/bin" and "/sbin"
    // match as whole paths, not the folders below them.
    return folder == "/bin" || folder == "/sbin" || folder.starts_with("/usr/");
}

bool FolderWritable(const std::string& folder)
{
    struct stat info {};
    // Creating a file in a folder takes both write and search permission on it, hence the two
    // flags.
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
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
    // The condition is "beside is writable, or there is no configuration folder". If both folders
    // are unknown, Save is empty.
    paths.Save = besideWritable || configFolder.empty() ? beside : DataFilePath(configFolder, dataFileName);
    // For a program in /usr/bin, Save lies in the user's folder. Until that file exists, Load is
    // the one beside the program if present; afterwards the user's own file wins.
    if (FileThere(paths.Save)) paths.Load = paths.Save;
    else if (FileThere(beside)) paths.Load = beside;
    return paths;
}

} // namespace tarnwick
