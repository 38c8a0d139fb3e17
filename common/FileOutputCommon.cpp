// What the output-file writers of every system share; each system's writer is in its own file
// (FileOutput.cpp for POSIX systems, FileOutputWindows.cpp for Windows).
#include <charconv>
#include <string_view>

#include "common/FileOutput.h"
#include "common/FileOutputNames.h"

namespace tarnwick {

FileOutputError::FileOutputError(const std::string& path, const std::string& reason)
    : std::runtime_error(path + ": " + reason), path_(path), reason_(reason)
{
}

void WriteFileReplacing(const std::string& path, std::string_view content)
{
    FileOutput file(path);
    file.Write(content);
    file.Commit();
}

namespace detail {

std::string TemporaryName(const std::string& base, std::uint64_t pid, int attempt)
{
    return "." + base + "." + std::to_string(pid) + "." + std::to_string(attempt);
}

namespace {

// The decimal number that is the whole of `text` (no sign, no leading zero unless it is "0").
bool WholeNumber(std::string_view text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text.front() == '0')) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

} // namespace

std::uint64_t LeftoverProcess(const std::string& base, const std::string& name)
{
    const std::string prefix = "." + base + ".";
    if (base.empty() || !name.starts_with(prefix)) return 0;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return 0;
    std::uint64_t pid = 0, attempt = 0;
    if (!WholeNumber(rest.substr(0, dot), pid) || !WholeNumber(rest.substr(dot + 1), attempt)) return 0;
    return pid;
}

} // namespace detail

} // namespace tarnwick
