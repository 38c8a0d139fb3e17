#include "cli/StandardStreams.h"
// What every system shares; the system's own parts are in StandardStreamsPosix.cpp or
// StandardStreamsWindows.cpp.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ios>
#include <ostream>
#include <string>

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

StandardInputBuffer::int_type StandardInputBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const long got = ReadStandardInput(buffer_, sizeof buffer_);
    if (got < 0) throw std::ios_base::failure(std::string("cannot read standard input: ") + std::strerror(errno));
    if (got == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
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
    if (written) {
        if (const int closeError = CloseStandardOutput(); closeError != 0) {
            written = false;
            errorNo = closeError;
        }
    }
    if (written) return exitCode;
    ReportWriteFailure(err, errorNo);
    return kExitWriteError;
}

} // namespace tarnwick::cli
