// tarnwick-cli: the abnormality of one patient's score, or of a battery of them, from the command line.
#include <iostream>

#include <unistd.h>

#include "checks/Metrics_Papers.h"
#include "cli/CommandLine.h"
#include "common/NumberFormat.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    AssignStartupStrings();
    SetDecimalSeparator(DecimalSeparatorFromEnvironment());
    return cli::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
