// The battery's tests file reader on arbitrary bytes: it accepts 1 to 20 named tests with
// finite numbers, or refuses with a message; an accepted battery's checks never throw.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/Battery.h"
#include "methods/BatteryFiles.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tarnwick::methods::BatteryTestsRead read = tarnwick::methods::ReadBatteryTestsText(text);
    if (!read.Ok) {
        Check(!read.Message.empty() && read.Tests.empty());
        return 0;
    }
    Check(!read.Tests.empty() && read.Tests.size() <= static_cast<std::size_t>(tarnwick::analysis::kBatteryMaxTests));
    for (const tarnwick::analysis::BatteryTest& test : read.Tests) {
        Check(!test.Name.empty());
        Check(std::isfinite(test.Mean) && std::isfinite(test.SD) && std::isfinite(test.Score));
    }
    // With the identity matrix the inputs are checked as the command checks them.
    tarnwick::analysis::BatteryInputs in;
    in.Tests = read.Tests;
    in.R = tarnwick::matrix::CorrelationMatrix(static_cast<int>(read.Tests.size()));
    const std::string problem = tarnwick::analysis::BatteryProblem(in);
    if (read.Tests.size() < 2) Check(!problem.empty());
    return 0;
}
