// tarnwick-cli: the abnormality of one patient's score, or of a battery of them, from the command line.
#include <iostream>

#include <unistd.h>

#include "cli/CommandLine.h"
#include "cli/StandardStreams.h"
#include "common/NumberFormat.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    cli::ClosedStreamBuffer closedOutput;
    const bool outputClosed = cli::TakeClosedStandardDescriptors();
    if (outputClosed) std::cout.rdbuf(&closedOutput);
    SetDecimalSeparator(DecimalSeparatorFromEnvironment());
    const int exitCode = cli::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    const int finalCode = cli::FinishStandardOutput(exitCode, std::cout, std::cerr, outputClosed);
    if (outputClosed) std::cout.rdbuf(nullptr); // the stand-in goes out of scope before the stream
    return finalCode;
}
