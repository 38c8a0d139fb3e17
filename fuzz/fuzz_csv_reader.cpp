// The battery reader on arbitrary bytes: records read one at a time, then the whole batch
// (layout, row checks, CSV and JSON writers, worker pool) with a stand-in for the estimation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/Batch.h"
#include "cli/SingleCase.h"
#include "common/Csv.h"
#include "estimation/WorkerPool.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;

void Check(bool ok)
{
    if (!ok) std::abort();
}

void ReadRecords(const std::string& text)
{
    std::istringstream in(text);
    CsvReader reader(in);
    CsvRecord record;
    try {
        if (!reader.ReadHeader(record)) return;
        std::size_t line = record.Line;
        std::uint64_t end = record.End;
        while (reader.Next(record)) {
            Check(record.Line > line);
            Check(record.End > end && record.End <= text.size());
            Check(record.TooLong || !record.Fields.empty());
            line = record.Line;
            end = record.End;
        }
        Check(reader.Offset() <= text.size());
    } catch (const CsvFormatError&) {
    }
}

void RunWholeBatch(const std::string& text, bool json)
{
    BatchOptions options;
    options.Input = "-";
    options.Json = json;
    options.Jobs = 2;
    BatchHooks hooks;
    // No threads: the fuzzer's own thread computes, so every run is the same.
    const tarnwick::estimation::ScopedThreadStarter noThreads([](std::function<void()>) -> std::thread { throw 0; });
    hooks.Compute = [](BatchCase& row, CaseBuffers&) {
        const std::vector<double>& values = *row.Values;
        if (row.Method == &tarnwick::methods::TwoTaskMethod()) {
            // Fewer texts than columns: the writer leaves the rest empty.
            row.Results.assign(3, std::to_string(static_cast<long>(values[5])));
            if (values[6] < 0) throw 1;
            return;
        }
        row.Results.assign(kResultColumns.size() - 1, std::to_string(static_cast<long>(values[2])));
        if (values[3] < 0) throw 1;
    };
    std::istringstream in(text);
    std::ostringstream out, err;
    const int code = RunBatch(options, in, out, err, hooks);
    Check(code == kExitOk || code == kExitRowsFailed || code == kExitBadInput);
    if (code == kExitBadInput) {
        Check(out.str().empty() && !err.str().empty());
        return;
    }
    Check(err.str().empty());
    if (json) {
        // Valid JSON, and valid UTF-8 whatever bytes came in.
        const nlohmann::json rows = nlohmann::json::parse(out.str());
        Check(rows.is_array() && !rows.empty());
    } else {
        try {
            const CsvTable table = ParseCsv(out.str());
            Check(table.HasHeader && !table.Rows.empty());
        } catch (const CsvFormatError& error) {
            // A header whose first bytes look like a UTF-16 mark once its UTF-8 mark is gone.
            Check(error.What() == CsvFormatError::Kind::Utf16);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadRecords(text);
    RunWholeBatch(text, size % 2 == 0);
    return 0;
}
