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

#include "checks/DissociationChecks.h"
#include "checks/InputChecks.h"
#include "cli/BatchCsv.h"
#include "cli/CaseFigures.h"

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
// column, output that cannot be written); what() names the file or the column.
class BatchFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A battery of single-task cases (mean, sd, n, score) or of two-task cases (mean_a, sd_a,
// mean_b, sd_b, r, n, score_a, score_b), told apart by the header's columns.
enum class BatteryKind { SingleTask, TwoTask };

// The columns of a battery, from its header line.
struct BatchLayout {
    BatteryKind Kind = BatteryKind::SingleTask;
    std::vector<std::string> Columns;                     // the header as typed
    std::vector<std::size_t> Kept;                        // input columns written out
    std::array<std::size_t, kComputeInputCount> Inputs{}; // where mean, sd, n and score are
    std::array<std::size_t, kDissociationInputCount> TwoTaskInputs{}; // where mean_a ... score_b are
    std::vector<std::string> ResultColumns;               // written after the kept ones; "error" last
    bool DecimalComma = false;                            // a semicolon- or tab-separated file
};

struct BatchCase {
    std::size_t Line = 0;
    std::vector<std::string> Fields;                 // the input columns as typed
    std::optional<ComputeInputs> Inputs;             // set when a single-task row passed its checks
    std::optional<DissociationInputs> TwoTaskInputs; // set when a two-task row passed its checks
    std::vector<std::optional<std::string>> Results; // the result columns but "error"; empty: none
    std::string Error;                               // the error column, "" while the row is fine

    bool Checked() const { return Inputs.has_value() || TwoTaskInputs.has_value(); }
};

// A message on one line: each run of line breaks becomes one blank.
std::string OneLine(const std::string& message);

// The layout of a header; BatchFileError when a required column is missing or repeated, or
// when the header holds both the single-task and the two-task columns. A header with any of
// the two-task columns (mean_a, sd_a, mean_b, sd_b, score_a, score_b) and without the whole
// single-task set is a two-task battery. `name` names the source in messages.
BatchLayout ReadLayout(const CsvRecord& header, char delimiter, const std::string& name);

// A row with its fields and either its checked inputs or its error, by the worksheet's
// checks (a decimal comma counts as a point in a semicolon- or tab-separated file).
BatchCase CheckRow(const CsvRecord& record, const BatchLayout& layout);

// Computes a checked row of either kind: its result texts, and its error when a figure
// failed; each row from a fresh generator at the fixed seeds with the estimator on one
// thread. May throw.
void ComputeRow(BatchCase& row, const BatchOptions& options, CaseBuffers& buffers);

// What a test may put in place of the row computation (threads: estimation::ScopedThreadStarter).
struct BatchHooks {
    std::function<void(BatchCase&, CaseBuffers&)> Compute; // default: ComputeRow
};

// The whole batch: read, check, compute, write, a window of rows at a time. Uses '.' as the
// decimal separator of every number and message. Returns kExitOk, kExitRowsFailed (some row
// has an error; output still written) or kExitBadInput (one line on `err`; an output file
// is left as it was).
int RunBatch(const BatchOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
             const BatchHooks& hooks = {});

} // namespace tarnwick::cli
