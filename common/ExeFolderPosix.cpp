// The program's folder and the user's folders as POSIX systems (Linux) tell them.
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ExeFolder.h"

namespace tarnwick {

std::string ExecutablePath()
{
    std::error_code error;
    // The kernel keeps this link to the running program; passing an error_code makes a failed read
    // return "" instead of throwing.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string UserConfigFolder(const std::function<std::string(const char*)>& variable)
{
    const std::string xdg = variable("XDG_CONFIG_HOME");
    if (xdg.starts_with('/')) return xdg + "/tarnwick";
    std::string home = variable("HOME");
    if (home.empty()) {
        // Reached only when HOME is unset or empty; a relative HOME is refused below without
        // asking the database.
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) home = user->pw_dir;
    }
    if (!home.starts_with('/')) return {};
    if (home.size() > 1 && home.ends_with('/')) home.pop_back();
    // A home of "/" becomes empty, giving "/.config/tarnwick" rather than "//.config/tarnwick".
    return (home == "/" ? std::string() : home) + "/.config/tarnwick";
}

bool SystemProgramFolder(const std::string& folder)
{
    // The slash after "/usr" lets "/usr/local/bin" match but not "/usrdata".
    return folder == "/bin" || folder == "/sbin" || folder.starts_with("/usr/");
}

bool FolderWritable(const std::string& folder)
{
    struct stat info {};
    // Creating an entry needs both write and search permission; stat follows links, so a link to a
    // folder passes.
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace tarnwick
