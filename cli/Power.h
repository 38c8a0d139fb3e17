#pragma once
// The power subcommands: the case through the method command, and the power curve on request.
#include <iosfwd>
#include <string>
#include <vector>

#include "methods/Method.h"

namespace tarnwick::cli {

// Runs one power case of `method` from its input texts and writes the report or JSON; with
// `chart` ("" for none) also the power curve (.svg, .png or .pdf). The exit codes are
// RunMethodCommand's; kExitBadInput for a chart of another kind or a build without charts,
// kExitWriteError when the chart cannot be written (nothing else is written then).
int RunPower(const methods::MethodDescription& method, const std::vector<std::string>& texts, bool json,
             const std::string& chart, std::ostream& out, std::ostream& err);

} // namespace tarnwick::cli
