// Fuzz target: the control-data file's reader, on any file content, and its token parser.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "checks/InputChecks.h"
#include "controldata/ControlData.h"
#include "fuzz/Require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarnwick;
    using fuzz::Require;
    const std::string_view content(reinterpret_cast<const char*>(data), size);

    for (const int count : {kComputeInputCount - 1, kInputFieldCount}) {
        const ControlDataValues read = ReadControlValues(content, count);
        Require(read.Values.size() <= static_cast<std::size_t>(count));
        Require(read.Invalid || read.Values.size() == static_cast<std::size_t>(count));
        Require(read.Tokens.size() == read.Values.size());
        for (std::size_t i = 0; i < read.Values.size(); ++i) {
            const double value = read.Values[i];
            Require(std::isfinite(value));
            // A loaded value is shown in its field and read back from the next file as the same text.
            const std::optional<double> again = ParseControlToken(LoadedFieldText(value));
            Require(again.has_value() && LoadedFieldText(*again) == LoadedFieldText(value));
            // A value typed into a field comes back whole: never longer than a field takes, so
            // that nothing cuts it, and as the same number.
            const std::string& token = read.Tokens[i];
            const bool typed = !token.empty() && token.size() <= kMaxInputLength &&
                               token.find_first_not_of("-.0123456789") == std::string::npos &&
                               token.find_first_of("0123456789") != std::string::npos &&
                               token.find('-', 1) == std::string::npos && token.find('.') == token.rfind('.');
            if (typed) {
                const std::string shown = LoadedFieldText(value, token);
                Require(shown.size() <= kMaxInputLength);
                const std::optional<double> back = ParseControlToken(shown);
                Require(back.has_value() && (shown == token ? *back == value : true));
            }
        }
    }
    // The item grid and the correlations after the fields: read whole or not at all, every
    // mean and SD a number, and what is read is written and read back unchanged.
    for (const auto [fields, rows, triangle] : {std::array{2, 3, 3}, std::array{3, 1, 0}, std::array{0, 2, 1}}) {
        const GridDataValues grid = ReadGridData(content, fields, rows, triangle);
        if (!grid.Problem.empty()) {
            Require(grid.Rows.empty() && grid.Triangle.empty());
            continue;
        }
        Require(grid.Rows.size() == static_cast<std::size_t>(rows));
        Require(grid.Triangle.size() == static_cast<std::size_t>(triangle));
        for (const GridRowTexts& row : grid.Rows)
            for (const std::size_t c : {1, 2}) {
                const std::optional<double> number = ParseControlToken(row[c]);
                Require(number && std::isfinite(*number));
            }
        std::string written;
        for (int k = 0; k < fields; ++k) written += "1 ";
        const GridDataValues back = ReadGridData(written + GridDataText(grid.Rows, grid.Triangle), fields, rows, triangle);
        Require(back.Problem.empty() && back.Rows == grid.Rows && back.Triangle == grid.Triangle);
    }
    const std::optional<double> token = ParseControlToken(content);
    Require(!token || std::isfinite(*token));
    return 0;
}
