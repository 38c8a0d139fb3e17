#pragma once
// The battery's reader of its inputs as files: the tests (name, mean, sd, score) and the
// correlation matrix, read by the battery's CSV rules (a ';'- or tab-separated file takes
// decimal commas), and the cut-off.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Battery.h"
#include "matrix/MatrixText.h"
#include "methods/Method.h"

namespace tarnwick::methods {

// Longest tests file read: far more than 20 tests need.
inline constexpr std::size_t kMaxTestsTextBytes = std::size_t{1} << 20;

struct BatteryTestsRead {
    bool Ok = false;
    std::string Message; // the first problem, naming its line and column, when not Ok
    std::vector<analysis::BatteryTest> Tests;
};

// Reads the tests: a header with the columns name, mean, sd and score (any order, any case,
// other columns ignored), then one row per test. Each number is converted as an input
// field's text is; a test needs a name. At most kBatteryMaxTests rows are taken: a longer
// file is refused with the count.
BatteryTestsRead ReadBatteryTestsText(std::string_view text);

// The whole of a small file (at most `limit` bytes); false with a message ("cannot read
// NAME: reason") when it cannot be read or is longer.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& text, std::string& message);

// The battery method's reader (its ReadInputs): the tests file's name, the correlations file's
// name and the cut-off as typed ("" for the default) to analysis::BatteryInputs, or the first
// problem: a cut-off that is no number, a file that cannot be read or holds no battery, a
// matrix of another size or other names, inputs that do not fit together.
InputsRead ReadBatteryFiles(std::span<const std::string> texts);

} // namespace tarnwick::methods
