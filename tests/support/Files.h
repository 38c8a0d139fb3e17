#pragma once
// Reading and writing a test's files byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarnwick::test_support {

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes `bytes` to the file at `path`, replacing what it held.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace tarnwick::test_support
