#pragma once
// File names as the program holds them (UTF-8 text) turned into the system's paths: on Windows
// the wide path the file functions need, elsewhere the same bytes.
#include <filesystem>
#include <string>

namespace tarnwick {

inline std::filesystem::path PathFromUtf8(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

} // namespace tarnwick
