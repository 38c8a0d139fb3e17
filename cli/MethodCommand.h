#pragma once
// A method's subcommand, written once for every method: the texts through the runner, then the
// refusal, the report or the JSON object, and the exit code.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "methods/Runner.h"

namespace tarnwick::cli {

// Runs one case of `method` from its input texts (in the order of its inputs) and writes the
// report (or with `json` the JSON object) to `out`, messages to `err`. Returns kExitBadInput for
// a refused input (its message on `err`), kExitEstimationError when the case has no report (its
// reason on `err`), kExitWriteError when `out` did not take it all, kExitRowsFailed when a
// figure the output shows is missing (said on `err` after the output), else kExitOk.
// `data` is what the method's own reader made of its Read inputs; `computed`, when given, sees
// the result before anything is written and may stop the command with its exit code (nonzero).
int RunMethodCommand(const methods::MethodDescription& method, std::vector<std::string> texts, bool json,
                     estimation::Precision precision, const methods::ReportChoices& choices, std::ostream& out,
                     std::ostream& err, const void* data = nullptr,
                     const std::function<int(const methods::MethodResult&)>& computed = {});

} // namespace tarnwick::cli
