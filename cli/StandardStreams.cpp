#include "cli/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#include <fcntl.h>
#include <unistd.h>

#include "cli/SingleCase.h"

namespace tarnwick::cli {

ClosedStreamBuffer::int_type ClosedStreamBuffer::overflow(int_type)
{
    errno = EBADF;
    return traits_type::eof();
}

std::streamsize ClosedStreamBuffer::xsputn(const char*, std::streamsize)
{
    errno = EBADF;
    return 0;
}

bool TakeClosedStandardDescriptors()
{
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) outputClosed = true;
        // The lowest free descriptor is fd itself, since the ones below it are taken.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened != -1) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return outputClosed;
}

void ReportWriteFailure(std::ostream& err, int errorNo)
{
    err << "tarnwick-cli: cannot write to standard output: " << (errorNo != 0 ? std::strerror(errorNo) : "write error")
        << '\n';
    err.flush();
}

int FinishWriting(std::ostream& out, std::ostream& err, int exitCode)
{
    out.flush();
    if (out) return exitCode;
    ReportWriteFailure(err, errno);
    return kExitWriteError;
}

void ReportOutOfMemory(std::ostream& err)
{
    err << "tarnwick-cli: out of memory: the computation needs more memory than the system allows this program\n";
    err.flush();
}

int FinishStandardOutput(int exitCode, std::ostream& out, std::ostream& err, bool outputClosed)
{
    if (exitCode != kExitOk && exitCode != kExitRowsFailed) return exitCode;
    errno = 0;
    out.flush();
    int errorNo = outputClosed ? EBADF : errno;
    bool written = static_cast<bool>(out);
    // A buffered write that failed earlier leaves the stream's error flag; flushing again
    // repeats the write and gives its reason.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        written = false;
        if (errno != 0) errorNo = errno;
    }
    // Closing reports what only shows at the end (a full disk behind a network file system).
    if (written && ::close(STDOUT_FILENO) != 0 && errno != EINTR) {
        written = false;
        errorNo = errno;
    }
    if (written) return exitCode;
    ReportWriteFailure(err, errorNo);
    return kExitWriteError;
}

} // namespace tarnwick::cli
