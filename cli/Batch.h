#pragma once
// Batch mode: a file of cases in, every figure of every case out, one row per case, read,
// computed and written as a stream in input order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/ResultColumns.h"
#include "common/Csv.h"
#include "methods/Method.h"

namespace tarnwick::cli {

// Most worker threads started, whatever --jobs asks.
inline constexpr unsigned kMaxJobs = 256;

// Rows read, computed and written at a time (fewer when they hold more than kWindowFields).
inline constexpr std::size_t kWindowRows = 256;
inline constexpr std::size_t kWindowFields = std::size_t{1} << 20;

struct BatchOptions {
    std::string Input;        // file name, "-" for standard input
    std::string Output = "-"; // file name, "-" for standard output
    bool Json = false;
    unsigned Jobs = 0;        // worker threads; 0: one per core
    bool Progress = false;    // draw the progress bar on the error stream (a terminal)
    estimation::Precision Precision = estimation::Precision::Fast; // of the normal probabilities
    // Rows with the same n share the generator's variates (every row starts from the same
    // seeds, so the figures are the same either way; Off only to show that).
    estimation::VariateReuse Reuse = estimation::VariateReuse::On;
};

// A problem that stops the batch (missing, unreadable, empty or non-text file, missing
// column); what() names the file or the column.
class BatchFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The columns of a battery of one method's cases, from its header line: a single-task
// battery (mean, sd, n, score) or a two-task one (mean_a, sd_a, mean_b, sd_b, r, n, score_a,
// score_b, and optionally impaired_when_a, impaired_when_b), told apart by the header's columns.
struct BatchLayout {
    const methods::MethodDescription* Method = &methods::SingleTaskMethod();
    std::vector<std::string> Columns;       // the header as typed
    std::vector<std::size_t> Kept;          // input columns written out
    std::vector<std::size_t> Inputs;        // where each of the method's inputs is; Columns.size(): not there
    std::vector<std::string> ResultColumns; // written after the kept ones; "error" last
    bool DecimalComma = false;              // a semicolon- or tab-separated file
};

struct BatchCase {
    std::size_t Line = 0;
    const methods::MethodDescription* Method = &methods::SingleTaskMethod();
    std::vector<std::string> Fields;                 // the input columns as typed
    std::optional<std::vector<double>> Values;       // the method's inputs, once the row passed its checks
    std::vector<std::optional<std::string>> Results; // the result columns but "error"; empty: none
    std::string Error;                               // the error column, "" while the row is fine

    bool Checked() const { return Values.has_value(); }
};

// A message on one line: each run of line breaks becomes one blank.
std::string OneLine(const std::string& message);

// The layout of a header; BatchFileError when a required column is missing or repeated, or
// when the header holds the whole set of required columns of two methods. A header with any
// of a method's own columns (its HeaderMarks: for two tasks mean_a, sd_a, mean_b, sd_b,
// score_a, score_b) and without another method's whole set is a battery of that method; the
// single-task method is the default. `name` names the source in messages.
BatchLayout ReadLayout(const CsvRecord& header, char delimiter, const std::string& name);

// A row with its fields and either its checked inputs or its error, by the worksheet's
// checks (a decimal comma counts as a point in a semicolon- or tab-separated file).
BatchCase CheckRow(const CsvRecord& record, const BatchLayout& layout);

// Computes a checked row by its method: its result texts, and its error when a figure
// failed; each row from a fresh generator at the fixed seeds with the estimator on one
// thread. May throw.
void ComputeRow(BatchCase& row, const BatchOptions& options, CaseBuffers& buffers);

// What a test may put in place of the row computation (threads: estimation::ScopedThreadStarter).
struct BatchHooks {
    std::function<void(BatchCase&, CaseBuffers&)> Compute; // default: ComputeRow
};

// The whole batch: read, check, compute, write, a window of rows at a time. Uses '.' as the
// decimal separator of every number and message. Returns kExitOk, kExitRowsFailed (some row
// has an error; output still written), kExitBadInput (the input cannot be read or lacks a
// column), kExitWriteError (the output cannot be written, with the system's reason) or
// kExitOutOfMemory; on each failure one line on `err`, and an output file is left as it was.
int RunBatch(const BatchOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
             const BatchHooks& hooks = {});

} // namespace tarnwick::cli
