// The standard streams and the command line as Windows hands them over.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "cli/StandardStreams.h"
#include "common/WindowsText.h"

namespace tarnwick::cli {

namespace {

UINT savedOutputCodePage = 0;

void RestoreCodePage()
{
    if (savedOutputCodePage != 0) ::SetConsoleOutputCP(savedOutputCodePage);
}

} // namespace

long ReadStandardInput(char* buffer, std::size_t size)
{
    // The input's bytes as they are, as a named file is read: text mode would drop the CR of a
    // CR LF inside a quoted field and end the input at a Ctrl+Z. The end of a pipe is 0, an
    // error -1.
    static const bool binary = ::_setmode(0, _O_BINARY) != -1;
    (void)binary;
    const unsigned chunk = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
    for (;;) {
        const int got = ::_read(0, buffer, chunk);
        if (got >= 0 || errno != EINTR) return got;
    }
}

RawStandardOutput::RawStandardOutput(std::ostream& out) : out_(out)
{
    if (&out != &std::cout) return;
    out.flush();
    std::fflush(stdout);
    const int previous = ::_setmode(::_fileno(stdout), _O_BINARY);
    if (previous == -1) return;
    previousMode_ = previous;
    if (previous & _O_TEXT) lineEnd_ = "\r\n";
}

RawStandardOutput::~RawStandardOutput()
{
    if (previousMode_ == -1) return;
    out_.flush();
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), previousMode_);
}

bool TakeClosedStandardDescriptors()
{
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) >= 0) continue;
        if (fd == 1) outputClosed = true;
        const int opened = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened != fd && opened != -1) {
            ::_dup2(opened, fd);
            ::_close(opened);
        }
    }
    return outputClosed;
}

void PrepareConsole()
{
    // Reports and messages are UTF-8 (names of files and of cases): the console shows them as
    // such. Output to a file or pipe is the same bytes as on other systems,
    // with the line ends of Windows text (standard output is in text mode).
    const UINT current = ::GetConsoleOutputCP();
    if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
        savedOutputCodePage = current;
        std::atexit(RestoreCodePage);
    }
}

std::vector<std::string> Utf8Arguments(int argc, const char* const* argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide || count != argc) {
        if (wide) ::LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

bool StandardErrorIsTerminal() { return ::_isatty(2) != 0; }

int CloseStandardOutput()
{
    if (::_close(1) != 0) return errno;
    return 0;
}

} // namespace tarnwick::cli
