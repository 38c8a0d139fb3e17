#pragma once
// Folder of the program's own executable file.
#include <string>

namespace tarnwick {

// Folder of `exePath` without a trailing separator. A path with an ".exe" ending (any
// case) is cut at its last backslash before the ending (empty when there is none);
// any other path is cut at its last '/' (empty when there is none).
std::string ExeFolderOf(const std::string& exePath);

// Full path of the running executable ("" if the system does not tell).
std::string ExecutablePath();

// ExeFolderOf(ExecutablePath()).
std::string GetExeFolder();

// The control-data file in `folder`: folder, separator, DataFileName.
std::string DataFilePath(const std::string& folder);

} // namespace tarnwick
