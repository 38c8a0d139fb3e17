#pragma once
// Batch mode: a file of cases in, every figure of every case out, one row per case.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "checks/InputChecks.h"
#include "cli/CaseFigures.h"

namespace tarnwick::cli {

// Most worker threads started, whatever --jobs asks.
inline constexpr unsigned kMaxJobs = 256;

struct BatchOptions {
    std::string Input;        // file name, "-" for standard input
    std::string Output = "-"; // file name, "-" for standard output
    bool Json = false;
    unsigned Jobs = 0;        // worker threads; 0: one per core
    bool Progress = false;    // draw the progress bar on the error stream (a terminal)
    estimation::Precision Precision = estimation::Precision::Fast; // of the normal probabilities
};

// A problem that stops the batch before any output (missing, unreadable or empty file,
// missing column, output folder not writable); what() names the file or the column.
class BatchFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BatchCase {
    std::size_t Line = 0;
    std::vector<std::string> Fields;     // the input columns as typed
    std::optional<ComputeInputs> Inputs; // set when the row passed its checks
    CaseFigures Figures;
    std::string Error;                   // the error column, "" while the row is fine
};

struct BatchTable {
    char Delimiter = ',';
    std::vector<std::string> Columns; // the header as typed
    std::vector<BatchCase> Cases;
};

// A message on one line: each run of line breaks becomes one blank.
std::string OneLine(const std::string& message);

// Reads a battery and checks each row's inputs with the worksheet's checks (a decimal
// comma counts as a point in a semicolon- or tab-separated file); `name` names the source
// in messages. BatchFileError for an empty text or a missing required column.
BatchTable ReadBatch(std::string_view text, const std::string& name);

// Computes every case that passed its checks on `jobs` workers (0: one per core), each
// case from a fresh generator at the fixed seeds; the bar goes to `progress` when given.
void ComputeBatch(std::vector<BatchCase>& cases, unsigned jobs, std::ostream* progress = nullptr,
                  estimation::Precision precision = estimation::Precision::Fast);

// Indexes of the input columns written out: all but those named like a result column,
// which the fresh results replace.
std::vector<std::size_t> KeptInputColumns(const BatchTable& table);

// The table as comma-separated text with '.' decimals, LF line ends.
std::string BatchCsv(const BatchTable& table);

// The table as a JSON array of objects.
std::string BatchJson(const BatchTable& table);

// Writes `content` to a temporary file beside `path` and renames it over `path`; on a
// failure removes the temporary file, leaves `path` as it was and throws BatchFileError.
void WriteFileAtomically(const std::string& path, const std::string& content);

// The whole batch: read, check, compute, write. Uses '.' as the decimal separator of every
// number and message. Returns kExitOk, kExitRowsFailed (some row has an error; output
// still written) or kExitBadInput (one line on `err`, no output).
int RunBatch(const BatchOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace tarnwick::cli
