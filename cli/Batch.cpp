#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <istream>
#include <mutex>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/BatchCsv.h"
#include "cli/SingleCase.h"
#include "common/NumberFormat.h"

namespace tarnwick::cli {

namespace {

constexpr std::array<const char*, kComputeInputCount> kRequiredColumns{"mean", "sd", "n", "score"};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Lower-case ASCII, blanks around removed.
std::string ColumnKey(const std::string& name)
{
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = name.find_last_not_of(" \t");
    std::string key = name.substr(first, last - first + 1);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

bool IsResultColumn(const std::string& key)
{
    return std::any_of(kResultColumns.begin(), kResultColumns.end(), [&](const char* name) { return key == name; });
}

std::string LinePrefix(std::size_t line) { return "line " + std::to_string(line) + ": "; }

std::string ReadAll(std::istream& stream, const std::string& name)
{
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) throw BatchFileError("cannot read " + name);
    return text;
}

std::string ReadInput(const BatchOptions& options, std::istream& in)
{
    if (options.Input == "-") return ReadAll(in, "standard input");
    std::error_code ec;
    if (std::filesystem::is_directory(options.Input, ec))
        throw BatchFileError("cannot read " + options.Input + ": Is a directory");
    std::ifstream file(options.Input, std::ios::binary);
    if (!file) throw BatchFileError("cannot read " + options.Input + ": " + std::strerror(errno));
    return ReadAll(file, options.Input);
}

std::filesystem::path FolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Fails early, before the computation, when the output could not be written.
void CheckWritable(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw BatchFileError("cannot write " + path + ": Is a directory");
    const std::filesystem::path folder = FolderOf(path);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw BatchFileError("cannot write " + path + ": " + std::strerror(errno));
}

std::string ProgressLine(std::size_t done, std::size_t total, double seconds)
{
    constexpr int kWidth = 24;
    const int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
    const double rate = seconds > 0 ? done / seconds : 0;
    std::string line = "[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] " +
                       std::to_string(done) + "/" + std::to_string(total) + " rows  " +
                       FormatFixed(rate, 1, '.') + " rows/s";
    if (rate > 0) {
        const long left = std::lround((total - done) / rate);
        line += "  " + std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") + std::to_string(left % 60) + " left";
    }
    return line;
}

} // namespace

std::string OneLine(const std::string& message)
{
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

BatchTable ReadBatch(std::string_view text, const std::string& name)
{
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        throw BatchFileError(name + " is UTF-16 text; save it as CSV in UTF-8");
    const CsvTable csv = ParseCsv(text);
    if (!csv.HasHeader) throw BatchFileError(name + " is empty");

    BatchTable table;
    table.Delimiter = csv.Delimiter;
    table.Columns = csv.Header.Fields;
    std::array<std::size_t, kComputeInputCount> at{};
    std::vector<std::string> missing;
    for (std::size_t r = 0; r < kRequiredColumns.size(); ++r) {
        std::size_t found = table.Columns.size();
        for (std::size_t i = 0; i < table.Columns.size(); ++i) {
            if (ColumnKey(table.Columns[i]) != kRequiredColumns[r]) continue;
            if (found != table.Columns.size())
                throw BatchFileError(name + ": column " + Quoted(kRequiredColumns[r]) + " appears twice");
            found = i;
        }
        if (found == table.Columns.size()) missing.push_back(Quoted(kRequiredColumns[r]));
        at[r] = found;
    }
    if (missing.size() == 1) throw BatchFileError(name + ": no column " + missing[0] + " in the header line");
    if (!missing.empty()) {
        std::string list;
        for (const std::string& column : missing) list += (list.empty() ? "" : ", ") + column;
        throw BatchFileError(name + ": no columns " + list + " in the header line");
    }
    if (csv.Rows.empty()) throw BatchFileError(name + " has no rows below its header line");

    const bool decimalComma = csv.Delimiter != ',';
    for (const CsvRecord& record : csv.Rows) {
        BatchCase c;
        c.Line = record.Line;
        c.Fields = record.Fields;
        std::size_t used = c.Fields.size();
        while (used > table.Columns.size() && c.Fields[used - 1].find_first_not_of(" \t") == std::string::npos) --used;
        if (used > table.Columns.size()) {
            c.Error = LinePrefix(c.Line) + std::to_string(used) + " fields where the header line has " +
                      std::to_string(table.Columns.size()) + " columns";
            table.Cases.push_back(std::move(c));
            continue;
        }
        c.Fields.resize(table.Columns.size());

        std::array<std::string, kComputeInputCount> texts;
        for (std::size_t r = 0; r < texts.size(); ++r) {
            texts[r] = c.Fields[at[r]];
            if (decimalComma) std::replace(texts[r].begin(), texts[r].end(), ',', '.');
        }
        InputVerdict verdict = CheckComputeInputs(texts);
        if (verdict.Ok) {
            c.Inputs = verdict.Inputs;
        } else {
            // A rejected text is quoted as typed, decimal comma and all.
            const std::string& typed = c.Fields[at[verdict.Field - 1]];
            const std::string& read = texts[verdict.Field - 1];
            const std::string quotedRead = "  " + read + "  )";
            const auto pos = verdict.Message.find(quotedRead);
            if (typed != read && pos != std::string::npos)
                verdict.Message.replace(pos, quotedRead.size(), "  " + typed + "  )");
            c.Error = LinePrefix(c.Line) + OneLine(verdict.Message);
        }
        table.Cases.push_back(std::move(c));
    }
    return table;
}

void ComputeBatch(std::vector<BatchCase>& cases, unsigned jobs, std::ostream* progress,
                  estimation::Precision precision)
{
    const std::size_t total = cases.size();
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < total; ++i)
        if (cases[i].Inputs) todo.push_back(i);
    if (todo.empty()) return;

    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>({jobs, kMaxJobs, todo.size()}));

    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = total - todo.size(); // rows rejected by their checks are done
    const auto work = [&]() noexcept {
        std::optional<CaseBuffers> buffers;
        for (;;) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= todo.size()) break;
            BatchCase& c = cases[todo[k]];
            try {
                if (!buffers) buffers.emplace();
                c.Figures = ComputeCaseFigures(*c.Inputs, 1, *buffers, precision);
                const std::string failure = FailureText(c.Figures);
                if (!failure.empty()) c.Error = LinePrefix(c.Line) + failure;
            } catch (const std::exception& error) {
                c.Error = LinePrefix(c.Line) + error.what();
            }
            {
                const std::lock_guard lock(mutex);
                ++done;
            }
            changed.notify_one();
        }
    };

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::jthread> workers;
    workers.reserve(jobs);
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);

    bool shown = false;
    {
        std::unique_lock lock(mutex);
        while (done < total) {
            changed.wait_for(lock, std::chrono::milliseconds(250));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (progress && seconds >= 1 && done < total) {
                *progress << '\r' << ProgressLine(done, total, seconds) << "\033[K" << std::flush;
                shown = true;
            }
        }
    }
    for (auto& worker : workers) worker.join();
    if (shown) *progress << "\r\033[K" << std::flush;
}

std::vector<std::size_t> KeptInputColumns(const BatchTable& table)
{
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < table.Columns.size(); ++i)
        if (!IsResultColumn(ColumnKey(table.Columns[i]))) kept.push_back(i);
    return kept;
}

std::string BatchCsv(const BatchTable& table)
{
    const std::vector<std::size_t> kept = KeptInputColumns(table);
    std::string text;
    const auto endRow = [&] { text.back() = '\n'; };
    for (const std::size_t i : kept) text += CsvField(table.Columns[i]) + ',';
    for (const char* name : kResultColumns) text += std::string(name) + ',';
    endRow();
    for (const BatchCase& c : table.Cases) {
        for (const std::size_t i : kept) text += CsvField(i < c.Fields.size() ? c.Fields[i] : "") + ',';
        for (const auto& value : ResultTexts(c.Figures, c.Error)) text += CsvField(value.value_or("")) + ',';
        endRow();
    }
    return text;
}

std::string BatchJson(const BatchTable& table)
{
    const std::vector<std::size_t> kept = KeptInputColumns(table);
    // Object keys must be unique: an unnamed column gets its position, a repeated name a count.
    std::vector<std::string> keys;
    for (const std::size_t i : kept) {
        std::string key = ColumnKey(table.Columns[i]).empty() ? "column_" + std::to_string(i + 1) : table.Columns[i];
        const std::string base = key;
        for (int copy = 2; std::find(keys.begin(), keys.end(), key) != keys.end(); ++copy)
            key = base + "_" + std::to_string(copy);
        keys.push_back(key);
    }
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const BatchCase& c : table.Cases) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (std::size_t k = 0; k < kept.size(); ++k)
            row[keys[k]] = kept[k] < c.Fields.size() ? c.Fields[kept[k]] : std::string();
        const auto results = ResultTexts(c.Figures, c.Error);
        for (std::size_t r = 0; r < kResultColumns.size(); ++r) {
            if (results[r]) row[kResultColumns[r]] = *results[r];
            else row[kResultColumns[r]] = nullptr;
        }
        rows.push_back(std::move(row));
    }
    return rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void WriteFileAtomically(const std::string& path, const std::string& content)
{
    const std::filesystem::path target(path);
    std::string temp = (FolderOf(path) / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw BatchFileError("cannot write " + path + ": " + std::strerror(errno));

    std::string failure;
    const auto fail = [&] {
        if (failure.empty()) failure = std::strerror(errno);
    };
    struct stat existing {};
    mode_t mode;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail();
    for (std::size_t written = 0; failure.empty() && written < content.size();) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail();
        } else {
            written += static_cast<std::size_t>(n);
        }
    }
    if (failure.empty() && ::fsync(fd) != 0) fail();
    if (::close(fd) != 0) fail();
    if (failure.empty()) {
        std::error_code ec;
        std::filesystem::rename(temp, target, ec);
        if (!ec) return;
        failure = ec.message();
    }
    ::unlink(temp.c_str());
    throw BatchFileError("cannot write " + path + ": " + failure);
}

int RunBatch(const BatchOptions& options, std::istream& in, std::ostream& out, std::ostream& err)
{
    SetDecimalSeparator('.');
    const std::string name = options.Input == "-" ? "standard input" : options.Input;
    try {
        BatchTable table = ReadBatch(ReadInput(options, in), name);
        const bool toFile = options.Output != "-";
        if (toFile) CheckWritable(options.Output);
        ComputeBatch(table.Cases, options.Jobs, options.Progress ? &err : nullptr, options.Precision);
        const std::string content = options.Json ? BatchJson(table) : BatchCsv(table);
        if (toFile) {
            WriteFileAtomically(options.Output, content);
        } else {
            out << content << std::flush;
            if (!out) throw BatchFileError("cannot write standard output");
        }
        const bool failed = std::any_of(table.Cases.begin(), table.Cases.end(),
                                        [](const BatchCase& c) { return !c.Error.empty(); });
        return failed ? kExitRowsFailed : kExitOk;
    } catch (const BatchFileError& error) {
        err << "tarnwick-cli: " << error.what() << '\n';
        return kExitBadInput;
    }
}

} // namespace tarnwick::cli
