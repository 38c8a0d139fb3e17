// One battery row on arbitrary field texts: the worksheet's checks, then the row's whole
// computation (estimate, effect-size limits, classical figures) and its result texts.
//
// Input: the texts of mean, sd, n and score separated by NUL bytes; a first byte 'c' reads
// them as a semicolon-separated file would (decimal comma).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/Batch.h"
#include "cli/BatchCsv.h"
#include "cli/CaseFigures.h"

namespace {

using namespace tarnwick::cli;

const BatchLayout& Layout(bool decimalComma)
{
    static const auto make = [](char delimiter) {
        CsvRecord header;
        header.Line = 1;
        header.Fields = {"id", "mean", "sd", "n", "score"};
        return ReadLayout(header, delimiter, "fuzz");
    };
    static const BatchLayout comma = make(','), semicolon = make(';');
    return decimalComma ? semicolon : comma;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool decimalComma = !text.empty() && text.front() == 'c';
    if (decimalComma) text.remove_prefix(1);
    CsvRecord record;
    record.Line = 2;
    record.Fields.emplace_back("id");
    for (int f = 0; f < 4; ++f) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        record.Fields.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    BatchCase row = CheckRow(record, Layout(decimalComma));
    if (!row.Inputs) {
        if (row.Error.empty()) std::abort();
        return 0;
    }
    static CaseBuffers buffers;
    ComputeRow(row, BatchOptions{}, buffers);
    if (row.Results.size() != kResultColumns.size() - 1) std::abort();
    for (const auto& result : row.Results)
        if (result && (result->find("nan") != std::string::npos || result->find("inf") != std::string::npos)) std::abort();
    return 0;
}
