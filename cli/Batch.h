#pragma once
// Batch mode: a file of cases in, every figure of every case out, one row per case, read,
// computed and written as a stream in input order.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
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
};

// A problem that stops the batch (missing, unreadable, empty or non-text file, missing
// column); what() names the file or the column.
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

// Starts a thread running `work`; throws (anything) when it cannot.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// Worker threads that run the tasks of one window after another. A thread that fails to
// start leaves fewer workers; with none the caller runs the tasks itself. Workers sleep
// between windows and are joined on destruction.
class RowPool {
public:
    // task(index, slot): slot < Workers() for a worker, Workers() for the calling thread.
    using Task = std::function<void(std::size_t index, unsigned slot)>;

    explicit RowPool(unsigned jobs, const ThreadStarter& start = {});
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }

    // Runs task(i, slot) for every i < count and returns when all are done. An exception
    // leaving a task is dropped (the task records its own errors). `tick(done)` is called
    // about four times a second while the caller waits.
    void Run(std::size_t count, const Task& task, const std::function<void(std::size_t)>& tick = {});

private:
    void Work(unsigned slot);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    const Task* task_ = nullptr;
    std::size_t count_ = 0, next_ = 0, done_ = 0;
    bool stop_ = false;
};

// What a test may put in place of the row computation and of thread start-up.
struct BatchHooks {
    std::function<void(BatchCase&, CaseBuffers&)> Compute; // default: ComputeRow
    ThreadStarter StartThread;                             // default: std::thread
};

// The whole batch: read, check, compute, write, a window of rows at a time. Uses '.' as the
// decimal separator of every number and message. Returns kExitOk, kExitRowsFailed (some row
// has an error; output still written), kExitBadInput (the input cannot be read or lacks a
// column), kExitWriteError (the output cannot be written, with the system's reason) or
// kExitOutOfMemory; on each failure one line on `err`, and an output file is left as it was.
int RunBatch(const BatchOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
             const BatchHooks& hooks = {});

} // namespace tarnwick::cli
