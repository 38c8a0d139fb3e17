// Fuzz target: the control-data file's reader, on any file content, and its token parser.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "worksheet/ControlData.h"

namespace {

// Stops the run so that libFuzzer keeps the input: a broken rule, not a crash.
void Require(bool condition)
{
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarnwick;
    const std::string_view content(reinterpret_cast<const char*>(data), size);

    for (const int count : {kComputeInputCount - 1, kInputFieldCount}) {
        const ControlDataValues read = ReadControlValues(content, count);
        Require(read.Values.size() <= static_cast<std::size_t>(count));
        Require(read.Invalid || read.Values.size() == static_cast<std::size_t>(count));
        for (const double value : read.Values) {
            Require(std::isfinite(value));
            // A loaded value is shown in its field and read back from the next file as the same text.
            const std::optional<double> again = ParseControlToken(LoadedFieldText(value));
            Require(again.has_value() && LoadedFieldText(*again) == LoadedFieldText(value));
        }
    }
    const std::optional<double> token = ParseControlToken(content);
    Require(!token || std::isfinite(*token));
    return 0;
}
