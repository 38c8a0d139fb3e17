// tarnwick-cli: the abnormality of one patient's score, or of a battery of them, from the command line.
#include <iostream>
#include <new>
#include <string>
#include <vector>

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
    cli::StandardInputBuffer input;
    std::streambuf* const cinBuffer = std::cin.rdbuf(&input);
    cli::PrepareConsole();
    SetDecimalSeparator(DecimalSeparatorFromEnvironment());
    const std::vector<std::string> arguments = cli::Utf8Arguments(argc, argv);
    std::vector<const char*> utf8Argv;
    for (const std::string& argument : arguments) utf8Argv.push_back(argument.c_str());
    utf8Argv.push_back(nullptr);
    int exitCode = cli::kExitOk;
    try {
        exitCode = cli::RunCommandLine(static_cast<int>(arguments.size()), utf8Argv.data(), std::cin, std::cout,
                                       std::cerr, cli::StandardErrorIsTerminal());
    } catch (const std::bad_alloc&) {
        // Under a tight memory limit: a plain message and its own code, not an abort.
        cli::ReportOutOfMemory(std::cerr);
        exitCode = cli::kExitOutOfMemory;
    }
    const int finalCode = cli::FinishStandardOutput(exitCode, std::cout, std::cerr, outputClosed);
    if (outputClosed) std::cout.rdbuf(nullptr); // the stand-ins go out of scope before the streams
    std::cin.rdbuf(cinBuffer);
    return finalCode;
}
