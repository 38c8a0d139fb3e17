// The standard streams and the command line as POSIX systems (Linux) hand them over.
#include <cerrno>
#include <ostream>

#include <fcntl.h>
#include <unistd.h>

#include "cli/StandardStreams.h"

namespace tarnwick::cli {

bool TakeClosedStandardDescriptors()
{
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) outputClosed = true;
        // The lowest free descriptor is fd itself, since the ones below it are taken. Opened
        // for reading only, an output descriptor still fails every write as a closed one does
        // (EBADF), also when it is reached by a name such as /dev/stdout.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened != fd && opened != -1) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return outputClosed;
}

long ReadStandardInput(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
}

RawStandardOutput::RawStandardOutput(std::ostream& out) : out_(out) {}

RawStandardOutput::~RawStandardOutput() = default;

void PrepareConsole() {}

std::vector<std::string> Utf8Arguments(int argc, const char* const* argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int CloseStandardOutput()
{
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR) return errno;
    return 0;
}

} // namespace tarnwick::cli
