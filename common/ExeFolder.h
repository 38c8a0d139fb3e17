#pragma once
// Folder of the program's own executable file, and where the control-data file lives.
#include <functional>
#include <string>

namespace tarnwick {

// Folder of `exePath` without a trailing separator. A Windows path (one that ends in ".exe",
// any case, and holds a backslash) is cut at the latest backslash before its first ".exe";
// any other path is cut at its last '/' (empty when there is none).
std::string ExeFolderOf(const std::string& exePath);

// Full path of the running executable ("" if the system does not tell).
std::string ExecutablePath();

// ExeFolderOf(ExecutablePath()).
std::string GetExeFolder();

// The control-data file `dataFileName` in `folder`: folder, separator, name.
std::string DataFilePath(const std::string& folder, const std::string& dataFileName);

// The user's own folder for the program's data: $XDG_CONFIG_HOME/tarnwick when that is an
// absolute path, else $HOME/.config/tarnwick (the home folder from the user database when
// HOME is unset); "" when no home folder is known. On Windows: %APPDATA%\Tarnwick when APPDATA
// is an absolute path. `variable` gives a variable's value, "" when unset.
std::string UserConfigFolder(const std::function<std::string(const char*)>& variable);

// True for the folders of installed system programs (/usr/..., /bin, /sbin), where the
// control data are never written (none on Windows, where FolderWritable decides).
bool SystemProgramFolder(const std::string& folder);

// True when files can be created in `folder` (it exists and the user may write and enter it;
// on Windows, a file could be created there).
bool FolderWritable(const std::string& folder);

// Where the control data are written and read.
struct ControlDataPaths {
    std::string Save; // the file Compute writes and Clear Data deletes
    std::string Load; // the file read at start-up; "" when there is none
};

// The file beside the program when its folder can be written and is no system folder, else the one in the user's
// configuration folder (beside the program when that folder is unknown too). Start-up reads
// the file that Compute writes when there is one, else the one beside the program (a file
// set up for all users of a shared installation).
ControlDataPaths ResolveControlDataPaths(const std::string& exeFolder, const std::string& configFolder,
                                         const std::string& dataFileName,
                                         const std::function<bool(const std::string&)>& writable = FolderWritable);

} // namespace tarnwick
