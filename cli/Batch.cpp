/*
 * Reads delimited text with one case per row, computes each case and writes the rows back with
 * their results in input order. RunBatch drives it: ReadLayout ties the header to one method's
 * inputs, then window after window of rows goes through CheckRow, the worker pool and RowWriter,
 * whose text leaves through Sink. A problem in one row is kept in that row's Error and the batch
 * goes on, while a problem with the input or output as a whole is thrown and turned into an exit
 * code at the end of RunBatch. Tasks running side by side share the window and the buffers, but
 * each uses only its own row and its slot's buffers.
 */
#include "cli/Batch.h"


#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "analysis/CaseFigures.h"
#include "cli/Dissociation.h"
#include "common/JsonText.h"
#include "methods/Runner.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "common/FileOutput.h"
#include "common/UsableCpus.h"
#include "common/Utf8Path.h"
#include "common/NumberFormat.h"
#include "common/Text.h"
#include "estimation/WorkerPool.h"

namespace tarnwick::cli {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Lower-case ASCII, blanks around removed.
std::string ColumnKey(const std::string& name)
{
    // Header names are matched by this key, so " Mean " and "mean" name the same column.
    return LowerCase(TrimInputBlanks(name));
}

std::string LinePrefix(std::size_t line) { return "line " + std::to_string(line) + ": "; }

// Why a record could not be read, "" when it was.
std::string RecordProblem(const CsvRecord& record)
{
    // Tested before the length, because an open quote can swallow the lines after it and so make
    // the record too long as well.
    if (record.BadQuoteLine != 0)
        return "the quote opened on line " + std::to_string(record.BadQuoteLine) + " is never closed";
    // Shifting by 20 bits divides by 1,048,576, which turns the byte limit into whole MiB.
    if (record.TooLong) return "longer than " + std::to_string(kMaxCsvRecordBytes >> 20) + " MiB; not read";
    return {};
}

// Standard output did not take the batch's text; `ErrorNo` is the system's reason.
struct StandardOutputError {
    int ErrorNo = 0;
};

// Where the text goes: a file by FileOutput or a stream, in blocks, each write checked.
class Sink {
public:
    Sink(FileOutput* file, std::ostream& stream) : file_(file), stream_(stream) {}
    std::string& Text() { return text_; }
    void Flush(bool force = false)
    {
        // Rows gather until the text reaches 1 MiB, which saves a write per row; `force` sends
        // whatever is there, however short.
        if (!force && text_.size() < (std::size_t{1} << 20)) return;
        if (file_) {
            file_->Write(text_);
        } else {
            // Cleared first, so that an error number left by some earlier call is not reported as
            // the reason for this write.
            errno = 0;
            stream_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
            // Flushed before the test, because a buffered write can seem to succeed and fail only
            // when the bytes leave the stream.
            stream_.flush();
            if (!stream_) throw StandardOutputError{errno};
        }
        text_.clear();
    }

private:
    // Not owned; null sends the text to stream_ instead.
    FileOutput* file_;
    std::ostream& stream_;
    std::string text_;
};

// Writes the header and the rows as CSV or as a JSON array, a row at a time, each line ended by
// `lineEnd` (a line end inside a quoted field is the field's own and stays as it is).
class RowWriter {
public:
    RowWriter(const BatchLayout& layout, bool json, Sink& sink, const std::string& lineEnd)
        : layout_(layout), json_(json), sink_(sink), lineEnd_(lineEnd)
    {
        // Line ends are expanded once, in the fixed pieces of JSON layout, so Row can append field
        // text without scanning it and a line break inside a value is left alone.
        const auto lines = [&](std::string_view text) {
            std::string ended;
            for (const char c : text) {
                if (c == '\n') ended += lineEnd_;
                else ended += c;
            }
            return ended;
        };
        open_ = lines("[\n");
        firstRow_ = lines("  {\n");
        nextRow_ = lines(",\n  {\n");
        comma_ = lines(",\n");
        closeRow_ = lines("\n  }");
        close_ = lines("\n]\n");
        std::string& text = sink_.Text();
        if (json_) {
            // Object keys must be unique: an unnamed column gets its position, a repeated name the
            // first free count from 2 on ("x", "x_2", "x_3"). Each name remembers the count it
            // reached, as every count below it stays taken, so many repeats cost linear time.
            std::unordered_set<std::string> used(layout.ResultColumns.begin(), layout.ResultColumns.end());
            std::unordered_map<std::string, std::size_t> nextCopy;
            for (const std::size_t i : layout.Kept) {
                // A name made only of blanks counts as unnamed too. The position is the one in the
                // whole input header, counted from 1, not the one among the kept columns.
                std::string key = ColumnKey(layout.Columns[i]).empty() ? "column_" + std::to_string(i + 1) : layout.Columns[i];
                if (used.contains(key)) {
                    // With the header x, x_2, x the third column finds "x" taken, tries "x_2",
                    // which is taken as well, and ends as "x_3"; the count kept for "x" is then 4.
                    const std::string base = std::move(key);
                    std::size_t& copy = nextCopy.try_emplace(base, 2).first->second;
                    do key = base + "_" + std::to_string(copy++);
                    while (used.contains(key));
                }
                used.insert(key);
                keys_.push_back("    ");
                AppendJsonString(keys_.back(), key);
                keys_.back() += ": ";
            }
            // Result keys follow the kept columns' keys in keys_; Row walks the list with one
            // counter and depends on this order.
            for (const std::string& name : layout.ResultColumns) {
                keys_.push_back("    ");
                AppendJsonString(keys_.back(), name);
                keys_.back() += ": ";
            }
            text += open_;
        } else {
            for (const std::size_t i : layout.Kept) text += CsvField(layout.Columns[i]) + ',';
            for (const std::string& name : layout.ResultColumns) text += name + ',';
            // Removes the comma after the last name.
            text.pop_back();
            text += lineEnd_;
        }
    }

    void Row(const BatchCase& c)
    {
        std::string& text = sink_.Text();
        // The last result column is "error", which is filled from c.Error and not from c.Results,
        // so it is left out of this count.
        const std::size_t results = layout_.ResultColumns.size() - 1;
        // A rejected row has no results at all; reading past the end gives an empty optional, so
        // the row still gets every column. The static object lets the lambda return a reference
        // that stays valid.
        const auto result = [&](std::size_t r) -> const std::optional<std::string>& {
            static const std::optional<std::string> none;
            return r < c.Results.size() ? c.Results[r] : none;
        };
        const auto field = [&](std::size_t i) -> const std::string& {
            static const std::string empty;
            return i < c.Fields.size() ? c.Fields[i] : empty;
        };
        if (json_) {
            // The separating comma is written in front of each row but the first, so no comma is
            // left over before the closing bracket.
            text += rows_++ ? nextRow_ : firstRow_;
            std::size_t k = 0;
            for (const std::size_t i : layout_.Kept) {
                text += keys_[k++];
                AppendJsonString(text, field(i));
                text += comma_;
            }
            for (std::size_t r = 0; r < results; ++r) {
                text += keys_[k++];
                if (result(r)) AppendJsonString(text, *result(r));
                else text += "null";
                text += comma_;
            }
            // The counter has passed the kept and the result keys by now and stands at the key of
            // "error".
            text += keys_[k];
            if (c.Error.empty()) text += "null";
            else AppendJsonString(text, c.Error);
            text += closeRow_;
        } else {
            for (const std::size_t i : layout_.Kept) text += CsvField(field(i)) + ',';
            for (std::size_t r = 0; r < results; ++r) text += CsvField(result(r).value_or("")) + ',';
            text += CsvField(c.Error);
            text += lineEnd_;
        }
        sink_.Flush();
    }

    void End()
    {
        // To be called once after the last row: it closes the JSON array and forces out the text
        // that has not yet reached the 1 MiB mark.
        if (json_) sink_.Text() += close_;
        sink_.Flush(true);
    }

private:
    // Held by reference, as the sink is, so both must outlive the writer.
    const BatchLayout& layout_;
    bool json_;
    Sink& sink_;
    std::vector<std::string> keys_; // rendered "    \"key\": " of every column written
    std::size_t rows_ = 0;
    std::string lineEnd_, open_, firstRow_, nextRow_, comma_, closeRow_, close_;
};

// The input texts of a row at the given columns ("" where a column is not there), a decimal
// comma read as a point.
std::vector<std::string> InputTexts(const BatchCase& c, const std::vector<std::size_t>& columns, bool decimalComma)
{
    std::vector<std::string> texts(columns.size());
    for (std::size_t r = 0; r < columns.size(); ++r) {
        // Also covers an input without a column: its index is Columns.size(), which lies past the
        // end of a row cut or padded to the header's width.
        if (columns[r] >= c.Fields.size()) continue;
        texts[r] = c.Fields[columns[r]];
        if (decimalComma) std::replace(texts[r].begin(), texts[r].end(), ',', '.');
    }
    return texts;
}

// The error column of a rejected row: its message on one line.
std::string Rejection(const BatchCase& c, const std::string& message) { return LinePrefix(c.Line) + OneLine(message); }

// For example, 512 rows at fraction 0.25 after 4 seconds give 6 hashes and 18 dashes, 128.0 rows/s
// and 4 * 0.75 / 0.25 = 12 seconds, shown as "0:12 left".
std::string ProgressLine(std::size_t done, std::optional<double> fraction, double seconds)
{
    constexpr int kWidth = 24;
    const double rate = seconds > 0 ? done / seconds : 0;
    std::string line;
    if (fraction) {
        // Without the clamp a fraction above 1 would make the number of dashes negative, which
        // append would take as a huge count.
        const int filled = std::clamp(static_cast<int>(kWidth * *fraction), 0, kWidth);
        line.append(1, '[').append(filled, '#').append(kWidth - filled, '-').append("] ");
    }
    line += std::to_string(done) + " rows  " + FormatFixed(rate, 1, '.') + " rows/s";
    // Without a known fraction above zero there is nothing to divide by, so the time left is
    // omitted.
    if (fraction && *fraction > 0) {
        const long left = std::lround(seconds * (1 - *fraction) / *fraction);
        line += "  " + std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") + std::to_string(left % 60) + " left";
    }
    return line;
}

} // namespace

std::string OneLine(const std::string& message)
{
    // For example, "a\r\n\nb" becomes "a b".
    std::string line;
    bool inBreak = false;
    for (const char c : message) {
        if (c == '\r' || c == '\n') {
            if (!inBreak) line += ' ';
            inBreak = true;
        } else {
            line += c;
            inBreak = false;
        }
    }
    return line;
}

BatchLayout ReadLayout(const CsvRecord& header, char delimiter, const std::string& name)
{
    // An unreadable header stops the whole batch, whereas CheckRow records the same problem in a
    // data row as that row's error.
    if (const std::string problem = RecordProblem(header); !problem.empty())
        throw BatchFileError(name + ": header " + LinePrefix(header.Line) + problem);
    BatchLayout layout;
    layout.Columns = header.Fields;
    // Where the comma separates fields it cannot also be a decimal mark, so only the other
    // delimiters allow it.
    layout.DecimalComma = delimiter != ',';
    const std::size_t count = layout.Columns.size();
    std::vector<std::string> keys(count), missing;
    // Same positions as Columns. The keys serve for matching only; the output keeps the names as
    // typed.
    for (std::size_t i = 0; i < count; ++i) keys[i] = ColumnKey(layout.Columns[i]);

    const auto has = [&](const char* column) { return std::find(keys.begin(), keys.end(), column) != keys.end(); };
    const auto required = [](const methods::MethodDescription& method) {
        std::vector<const char*> columns;
        for (const InputDescription& input : method.Inputs)
            if (input.Required) columns.push_back(input.Key);
        return columns;
    };
    const auto list = [](const auto& columns) {
        std::string text;
        for (const char* column : columns) text += (text.empty() ? "" : ", ") + Quoted(column);
        return text;
    };
    // A method whose whole set of required columns is there; failing that, one whose own
    // columns are there ("r" alone may be a note on a single-task row); else the default.
    const auto marked = [&](const methods::MethodDescription& method) {
        return std::any_of(method.HeaderMarks.begin(), method.HeaderMarks.end(), has);
    };
    std::vector<const methods::MethodDescription*> whole;
    for (const methods::MethodDescription* method : methods::BatteryMethods()) {
        // For such a method its required columns alone are not enough; one of its marks must be in
        // the header too.
        if (method->NeedsMark && !marked(*method)) continue;
        const auto columns = required(*method);
        if (std::all_of(columns.begin(), columns.end(), has)) whole.push_back(method);
    }
    // Two complete sets leave the choice open, so the header is refused instead of letting the
    // order of the methods decide.
    if (whole.size() > 1)
        throw BatchFileError(name + ": the header line holds both the " + whole[0]->Name + " columns " +
                             list(required(*whole[0])) + " and the " + whole[1]->Name + " columns " +
                             list(required(*whole[1])) + "; keep one set");
    layout.Method = methods::BatteryMethods().front();
    if (whole.size() == 1) {
        layout.Method = whole.front();
    } else {
        // The first method with a mark wins although its set is incomplete, so the message about
        // missing columns below speaks of that method and not of the default one.
        for (const methods::MethodDescription* method : methods::BatteryMethods())
            if (marked(*method)) {
                layout.Method = method;
                break;
            }
    }

    // Gives the input's column, or `count` if there is none. Only names the chosen method reads
    // are refused when repeated. Missing required ones are collected, so that one message can list
    // them all.
    const auto find = [&](const InputDescription& input) {
        std::size_t found = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (keys[i] != input.Key) continue;
            if (found != count) throw BatchFileError(name + ": column " + Quoted(input.Key) + " appears twice");
            found = i;
        }
        if (found == count && input.Required) missing.push_back(Quoted(input.Key));
        return found;
    };
    // One entry per input in the method's own order; CheckRow pairs the two lists by index.
    for (const InputDescription& input : layout.Method->Inputs) layout.Inputs.push_back(find(input));
    layout.ResultColumns = layout.Method->ResultColumns();
    if (missing.size() == 1) throw BatchFileError(name + ": no column " + missing[0] + " in the header line");
    if (!missing.empty()) {
        std::string text;
        for (const std::string& column : missing) text += (text.empty() ? "" : ", ") + column;
        throw BatchFileError(name + ": no columns " + text + " in the header line");
    }
    // This test is optional for a method. It runs after the missing columns were reported, so
    // every required input is present here.
    if (layout.Method->HeaderProblem) {
        std::vector<bool> present;
        for (const std::size_t column : layout.Inputs) present.push_back(column != count);
        if (const std::string problem = layout.Method->HeaderProblem(present, keys); !problem.empty())
            throw BatchFileError(name + ": " + problem);
    }
    // An input column named like a result column gives way to the fresh result.
    const std::unordered_set<std::string> results(layout.ResultColumns.begin(), layout.ResultColumns.end());
    // Compared by key, so a column typed " Error " also gives way to the result column "error".
    for (std::size_t i = 0; i < count; ++i)
        if (!results.contains(keys[i])) layout.Kept.push_back(i);
    return layout;
}

BatchCase CheckRow(const CsvRecord& record, const BatchLayout& layout)
{
    BatchCase c;
    c.Line = record.Line;
    c.Fields = record.Fields;
    const std::size_t columns = layout.Columns.size();
    if (const std::string problem = RecordProblem(record); !problem.empty()) {
        c.Error = LinePrefix(c.Line) + problem;
        // Cut to the header's width but not padded, as RowWriter writes an empty field for each
        // one that is lacking. Values stays unset, which keeps the row out of the computation.
        c.Fields.resize(std::min(c.Fields.size(), columns));
        return c;
    }
    // Blank cells past the header's last column are forgiven. Under 4 columns, "10,2,15,9,," has 6
    // fields and counts as 4, while "10,2,15,9,,x" stays at 6 and is rejected.
    std::size_t used = c.Fields.size();
    while (used > columns && c.Fields[used - 1].find_first_not_of(" \t") == std::string::npos) --used;
    if (used > columns) {
        c.Error = LinePrefix(c.Line) + std::to_string(used) + " fields where the header line has " +
                  std::to_string(columns) + " columns";
        c.Fields.resize(columns);
        return c;
    }
    // Drops the forgiven blank cells, or pads a short row with empty ones, so that a cell left off
    // the end is checked like a blank cell.
    c.Fields.resize(columns);

    c.Method = layout.Method;
    const std::vector<std::string> texts = InputTexts(c, layout.Inputs, layout.DecimalComma);
    // The messages quote the cells as typed, decimal commas and all.
    const std::vector<std::string> typed = InputTexts(c, layout.Inputs, false);
    // A method whose inputs depend on the columns there leaves out an input without a column
    // and, where it lets blank cells stand for a left-out input, a blank cell; every other cell
    // must be given. A method without such inputs checks every cell.
    const auto inputs = layout.Method->Inputs;
    std::vector<methods::InputShown> shown(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        shown[i].Required = !layout.Method->HeaderProblem ||
                            (layout.Inputs[i] != layout.Columns.size() &&
                             (inputs[i].Required || !layout.Method->BlankCellsLeftOut));
    // Sets either Values or Error; Checked() looks at Values to decide whether the row is
    // computed.
    methods::RunOutcome outcome = methods::CheckMethod(*layout.Method, texts, shown, typed);
    if (outcome.Verdict.Ok) c.Values = std::move(outcome.Verdict.Inputs);
    else c.Error = Rejection(c, outcome.Verdict.Message);
    return c;
}

namespace {

// The result columns of each method a batch may hold, made once for every row.
const std::vector<std::string>& ResultColumnsOf(const methods::MethodDescription* method)
{
    // A local static is initialised once even when several workers arrive together, and is only
    // read afterwards, so the returned references need no lock.
    static const auto columns = [] {
        std::vector<std::pair<const methods::MethodDescription*, std::vector<std::string>>> all;
        for (const methods::MethodDescription* m : methods::BatteryMethods()) all.emplace_back(m, m->ResultColumns());
        return all;
    }();
    for (const auto& [m, list] : columns)
        if (m == method) return list;
    throw std::logic_error(std::string("no batch columns for the ") + method->Name + " method");
}

} // namespace

// Call it only for a row whose Checked() is true, since Values is dereferenced without a test.
void ComputeRow(BatchCase& row, const BatchOptions& options, CaseBuffers& buffers)
{
    methods::RunOptions run; // every row from the fixed seeds, on its worker's thread alone
    run.Threads = 1;
    run.Precision = options.Precision;
    run.Reuse = options.Reuse;
    const methods::MethodResult result = methods::ComputeValues(*row.Method, *row.Values, buffers, run);
    // A failure reported here does not discard the figures: Results is filled as well, so a row
    // can carry both an error and some results.
    if (!result.Failure.empty()) row.Error = LinePrefix(row.Line) + OneLine(analysis::PlainFailureText(result.Failure));
    row.Results = methods::RowTexts(ResultColumnsOf(row.Method), result);
}

int RunBatch(const BatchOptions& options, std::istream& in, std::ostream& out, std::ostream& err, const BatchHooks& hooks)
{
    // Set before anything is formatted; this function does not put the former separator back.
    SetDecimalSeparator('.');
    const std::string name = options.Input == "-" ? "standard input" : options.Input;
    try {
        std::ifstream file;
        // Stays empty for standard input and for anything but a regular file; the progress line
        // then shows neither bar nor time left.
        std::optional<std::uint64_t> size;
        if (options.Input != "-") {
            std::error_code ec;
            const std::filesystem::path inputPath = PathFromUtf8(options.Input);
            const auto status = std::filesystem::status(inputPath, ec);
            // On some systems a directory can be opened and fails only when read, so it is refused
            // before the open.
            if (std::filesystem::is_directory(status)) throw BatchFileError("cannot read " + name + ": Is a directory");
            // Binary mode keeps byte offsets in step with the file size, which the progress
            // fraction relies on.
            file.open(inputPath, std::ios::binary);
            if (!file) throw BatchFileError("cannot read " + name + ": " + std::strerror(errno));
            if (std::filesystem::is_regular_file(status)) size = std::filesystem::file_size(inputPath, ec);
            // An unknown size costs only the progress fraction, so it does not stop the batch.
            if (ec) size.reset();
        }
        std::istream& input = options.Input == "-" ? in : file;
        CsvReader reader(input);
        CsvRecord record;
        if (!reader.ReadHeader(record)) throw BatchFileError(name + " is empty");
        const BatchLayout layout = ReadLayout(record, reader.Delimiter(), name);
        // Copied now, because the next read reuses `record`.
        const std::uint64_t headerEnd = record.End;
        // Reads the first row before the output is opened, so a file with only a header leaves the
        // output untouched. The loop below starts with this row already in `record`.
        if (!reader.Next(record)) throw BatchFileError(name + " has no rows below its header line");

        // Opened before the computation, so an output that cannot be written stops it early.
        std::optional<FileOutput> output;
        if (options.Output != "-") output.emplace(options.Output);
        // A file gets the same bytes on every system; standard output takes Windows line ends
        // there, written by the writer itself so that one inside a quoted field stays as it is.
        std::optional<RawStandardOutput> raw;
        if (!output) raw.emplace(out);
        Sink sink(output ? &*output : nullptr, out);
        RowWriter writer(layout, options.Json, sink, raw ? raw->LineEnd() : "\n");

        // The limit is applied just below: 1000 jobs ask the lease for min(1000, 256) + 1 = 257
        // threads.
        unsigned jobs = options.Jobs ? options.Jobs : UsableCpuCount();
        // The workers compute; the calling thread draws the progress bar (or computes, if no worker started).
        estimation::PoolLease lease(std::min(jobs, kMaxJobs) + 1);
        estimation::WorkerPool& pool = *lease;
        // One entry per pool slot, made when the slot gets its first row and kept for later
        // windows, so idle slots cost no buffers.
        std::vector<std::optional<CaseBuffers>> buffers(pool.Threads());
        const auto compute = [&](BatchCase& c, CaseBuffers& b) {
            if (hooks.Compute) hooks.Compute(c, b);
            else ComputeRow(c, options, b);
        };

        const auto start = std::chrono::steady_clock::now();
        bool shown = false, failed = false, more = true;
        std::size_t written = 0;
        std::uint64_t windowStart = headerEnd, windowEnd = headerEnd; // input offsets of the window's rows
        std::vector<BatchCase> window;
        std::vector<std::size_t> todo;
        const auto tick = [&](std::size_t computed) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // A batch that ends within a second never draws a bar.
            if (!options.Progress || seconds < 1) return;
            // Rows done of this window: the rejected ones and those computed so far.
            const std::size_t done = window.size() - todo.size() + computed;
            // The position inside the window is estimated as if its rows were equally long. With a
            // size of 10000, a window from 2000 to 4000 and 64 of 256 rows done, it is (2000 +
            // 2000 * 0.25) / 10000 = 0.25.
            std::optional<double> fraction;
            if (size && *size > 0)
                fraction = (windowStart + static_cast<double>(windowEnd - windowStart) * done / window.size()) /
                           static_cast<double>(*size);
            // The carriage return goes back to the start of the line and the escape sequence
            // erases what a longer previous line left behind.
            err << '\r' << ProgressLine(written + done, fraction, seconds) << "\033[K" << std::flush;
            shown = true;
        };
        while (more) {
            window.clear();
            todo.clear();
            windowStart = windowEnd;
            std::size_t fields = 0;
            // The limits are tested after a row is added, so a window holds at least one row, even
            // one that alone exceeds kWindowFields.
            do {
                window.push_back(CheckRow(record, layout));
                // Indexes rather than pointers, because the window may move its rows in memory as
                // it grows.
                if (window.back().Checked()) todo.push_back(window.size() - 1);
                fields += record.Fields.size();
                // Taken before the next read, which overwrites the record.
                windowEnd = record.End;
                more = reader.Next(record);
            } while (more && window.size() < kWindowRows && fields < kWindowFields);

            pool.Run(
                todo.size(),
                [&](std::size_t k, unsigned slot) {
                    BatchCase& c = window[todo[k]];
                    try {
                        // Made inside the try, so running out of memory here becomes this row's
                        // error and does not end the batch.
                        if (!buffers[slot]) buffers[slot].emplace();
                        compute(c, *buffers[slot]);
                    } catch (const std::bad_alloc&) {
                        // Results already set are dropped, so the row shows its error beside empty
                        // figures. This handler must precede the one for std::exception, the base
                        // class of bad_alloc.
                        c.Results.clear();
                        c.Error = LinePrefix(c.Line) + "out of memory";
                    } catch (const std::exception& error) {
                        c.Results.clear();
                        c.Error = LinePrefix(c.Line) + OneLine(error.what());
                    } catch (...) {
                        c.Results.clear();
                        c.Error = LinePrefix(c.Line) + "the computation failed for an unknown reason";
                    }
                },
                tick);
            // Written from the window after the pool has run, not as rows finish, so the output
            // keeps the input order whatever the workers' timing.
            for (const BatchCase& c : window) {
                writer.Row(c);
                // Rows rejected by CheckRow count here as well as those whose computation failed.
                failed = failed || !c.Error.empty();
            }
            written += window.size();
        }
        writer.End();
        // Comes after End, which hands over the last text. An exception anywhere before skips it,
        // and the output file is then not replaced.
        if (output) output->Commit();
        if (shown) err << "\r\033[K" << std::flush;
        return failed ? kExitRowsFailed : kExitOk;
    } catch (const BatchFileError& error) {
        // Handlers without a return of their own, like this one, go on to kExitBadInput at the
        // end.
        err << "tarnwick-cli: " << error.what() << '\n';
    } catch (const FileOutputError& error) {
        err << "tarnwick-cli: cannot write " << error.what() << '\n';
        return kExitWriteError;
    } catch (const StandardOutputError& error) {
        // StandardOutputError has no base class, so the std::exception handler below would not
        // catch it.
        ReportWriteFailure(err, error.ErrorNo);
        return kExitWriteError;
    } catch (const CsvFormatError& error) {
        if (error.What() == CsvFormatError::Kind::Utf16)
            err << "tarnwick-cli: " << name << " is UTF-16 text; save it as CSV in UTF-8\n";
        else
            err << "tarnwick-cli: " << name << " is not a text file (a NUL byte on line " << error.Line() << ")\n";
    } catch (const std::ios_base::failure&) {
        err << "tarnwick-cli: cannot read " << name << '\n';
    } catch (const std::bad_alloc&) {
        // Reached for memory needed outside the row tasks, such as for reading or writing; a
        // task's own shortage is caught within it.
        ReportOutOfMemory(err);
        return kExitOutOfMemory;
    } catch (const std::exception& error) {
        // Line breaks are folded so that the failure stays one line on `err`.
        err << "tarnwick-cli: " << OneLine(error.what()) << '\n';
    }
    return kExitBadInput;
}

} // namespace tarnwick::cli
