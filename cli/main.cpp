// tarnwick-cli: the abnormality of one patient's score, or of a battery of them, from the command line.
#include <iostream>
#include <new>

#include <unistd.h>

#include "cli/CommandLine.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "common/NumberFormat.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    cli::ClosedStreamBuffer closedOutput;
    const bool outputClosed = cli::TakeClosedStandardDescriptors();
    if (outputClosed) std::cout.rdbuf(&closedOutput);
    SetDecimalSeparator(DecimalSeparatorFromEnvironment());
    int exitCode = cli::kExitOk;
    try {
        exitCode = cli::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    } catch (const std::bad_alloc&) {
        // Under a tight memory limit: a plain message and its own code, not an abort.
        cli::ReportOutOfMemory(std::cerr);
        exitCode = cli::kExitOutOfMemory;
    }
    const int finalCode = cli::FinishStandardOutput(exitCode, std::cout, std::cerr, outputClosed);
    if (outputClosed) std::cout.rdbuf(nullptr); // the stand-in goes out of scope before the stream
    return finalCode;
}
