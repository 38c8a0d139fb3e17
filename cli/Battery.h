#pragma once
// One battery of tests, one patient on the command line: the tests file and the correlation
// matrix read and checked, the base rates from the generator's fixed seeds, and the report or
// a JSON object; the profile chart on request.
#include <iosfwd>
#include <string>

#include "analysis/Battery.h"

namespace tarnwick::cli {

struct BatteryOptions {
    std::string TestsFile;        // name,mean,sd,score
    std::string CorrelationsFile; // the k x k matrix or its lower triangle
    std::string Cutoff;           // percentile as typed; "" for the default
    std::string Chart;            // .svg, .png or .pdf; "" for none
    bool Json = false;
};

// True when this build can draw the profile chart (it has Qt).
bool CanDrawCharts();

// The message of a build without Qt asked for a chart.
inline constexpr const char* kNoChartsMessage =
    "This build of tarnwick-cli cannot draw charts (it was built without Qt); leave out --chart.";

// Runs one battery; the report or JSON to `out`, messages to `err`; the exit code (kExitBadInput
// for files that cannot be read or inputs that fail their checks, kExitWriteError when the
// chart or the output cannot be written).
int RunBattery(const BatteryOptions& options, std::ostream& out, std::ostream& err);

} // namespace tarnwick::cli
