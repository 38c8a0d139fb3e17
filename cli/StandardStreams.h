#pragma once
// The program's standard streams: descriptors that were closed at start, and the check that
// everything meant for standard output reached it.
#include <cstddef>
#include <iosfwd>
#include <streambuf>
#include <string>
#include <vector>

namespace tarnwick::cli {

// A stream buffer that takes nothing: every write fails (errno EBADF), as a write to a
// closed descriptor does.
class ClosedStreamBuffer : public std::streambuf {
protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
};

// Standard input read straight from its descriptor. A read error (a socket reset by its
// peer) raises std::ios_base::failure, so that the stream reading it goes bad(), where the C
// library's stream would take it for the end of the input and a cut row for a whole one.
class StandardInputBuffer : public std::streambuf {
protected:
    int_type underflow() override;

private:
    char buffer_[1 << 16];
};

// For the time it lives, what is written to `out` reaches standard output byte for byte, and
// LineEnd() is the line end its text takes. On Windows, whose standard output is text that
// would turn every LF into CR LF (also one inside a quoted CSV field, which became CR CR LF),
// standard output is switched to binary and the line end is "\r\n", so that a writer ends only
// its own lines that way; elsewhere, or when `out` is not standard output, nothing changes and
// the line end is "\n".
class RawStandardOutput {
public:
    explicit RawStandardOutput(std::ostream& out);
    ~RawStandardOutput();
    RawStandardOutput(const RawStandardOutput&) = delete;
    RawStandardOutput& operator=(const RawStandardOutput&) = delete;
    const char* LineEnd() const { return lineEnd_; }

private:
    // Used on Windows alone.
    [[maybe_unused]] std::ostream& out_;
    [[maybe_unused]] int previousMode_ = -1; // the mode to restore
    const char* lineEnd_ = "\n";
};

// Reads up to `size` bytes of standard input: their number, 0 at its end, -1 (errno set) on
// an error. A read interrupted by a signal is repeated.
long ReadStandardInput(char* buffer, std::size_t size);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later lands on one of them (and receives its messages or its report). On
// POSIX systems it is opened for reading only, so that a write through a name of it such as
// /dev/stdout still fails (EBADF).
// Returns true when standard output was closed: its writes must still fail.
bool TakeClosedStandardDescriptors();

// Sets the console (Windows) to UTF-8 text for the run and back when the program ends;
// nothing elsewhere.
void PrepareConsole();

// The program's arguments as UTF-8 text (on Windows from the wide command line, whatever the
// code page).
std::vector<std::string> Utf8Arguments(int argc, const char* const* argv);

// True when standard error is a terminal (or console).
bool StandardErrorIsTerminal();

// Closes standard output; the system's error number when that fails, else 0.
int CloseStandardOutput();

// The message for output that could not be written, with the system's reason for `errorNo`
// ("write error" for 0).
void ReportWriteFailure(std::ostream& err, int errorNo);

// The end of a run that wrote its result to `out` with errno cleared before the first write:
// flushes `out`, and when it did not take everything reports the system's reason and returns
// kExitWriteError; `exitCode` otherwise.
int FinishWriting(std::ostream& out, std::ostream& err, int exitCode);

// The message for a run that ran out of memory (written without allocating).
void ReportOutOfMemory(std::ostream& err);

// Flushes and closes standard output after a run that ended with `exitCode`. A run that
// succeeded (exit code 0 or 1) but whose output did not all reach standard output, or whose
// closing failed, ends with kExitWriteError and a message on `err`; other codes pass
// unchanged (their run has reported its own failure). `outputClosed`: standard output was
// closed at start and `out` writes to a ClosedStreamBuffer.
int FinishStandardOutput(int exitCode, std::ostream& out, std::ostream& err, bool outputClosed);

} // namespace tarnwick::cli
