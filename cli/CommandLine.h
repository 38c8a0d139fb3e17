#pragma once
// The command line of tarnwick-cli: one case, or a batch file of cases.
#include <iosfwd>

namespace tarnwick::cli {

// Parses the arguments and runs the single case or the batch; returns the exit code.
// `progress` allows the batch's progress bar on `err`.
int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                   bool progress = false);

} // namespace tarnwick::cli
