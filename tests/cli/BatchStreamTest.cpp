// The batch under hostile input and faults: reader edges (quotes never closed, separator rows
// above the header, NUL bytes, records across read blocks, bytes outside UTF-8), output
// targets (links, FIFOs, devices, write-protected files, write errors, a killed run) and the
// worker pool (threads that fail to start, rows that throw anything).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/SingleCase.h"
#include "common/Csv.h"
#include "estimation/WorkerPool.h"
#include "tests/support/CliSupport.h"
#include "tests/support/Files.h"
#include "tests/support/ReferenceCases.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace tarnwick::cli;

using tarnwick::test_support::Result;
using tarnwick::test_support::TestFolder;
using tarnwick::test_support::ReadFile;

// Runs the batch inside the test process. The input "-" makes it read the given text from the
// stream, and the exit code and both output streams come back as strings, so no file or shell is
// needed. Hooks can replace the computation of a row.
Result Batch(const std::string& input, std::vector<std::string> arguments = {}, const BatchHooks& hooks = {})
{
    BatchOptions options;
    options.Input = "-";
    // "--output" and "--jobs" take the element after them by advancing i, so a value must follow
    // each of them. Other words are passed over without an error.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--json") options.Json = true;
        else if (arguments[i] == "--output") options.Output = arguments[++i];
        else if (arguments[i] == "--jobs") options.Jobs = static_cast<unsigned>(std::stoul(arguments[++i]));
    }
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = RunBatch(options, in, out, err, hooks);
    return {code, out.str(), err.str()};
}

// Reads the output back with the program's own CSV parser, so quoted cells come out unquoted. An
// unknown name gives an index one past the header's end, and at() then throws for a row of the
// header's length instead of reading a wrong cell.
std::vector<std::string> Column(const std::string& csv, const std::string& name)
{
    const CsvTable table = ParseCsv(csv);
    const auto at = std::find(table.Header.Fields.begin(), table.Header.Fields.end(), name) - table.Header.Fields.begin();
    std::vector<std::string> values;
    for (const CsvRecord& record : table.Rows) values.push_back(record.Fields.at(static_cast<std::size_t>(at)));
    return values;
}

std::string Slurp(const fs::path& path) { return ReadFile(path); }

// ---------------------------------------------------------------- reader

TEST(CsvReaderTest, QuoteNeverClosedEndsItsRecordAtItsLine)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> fields;
        std::vector<std::size_t> lines, badQuotes;
    };
    // An open quote must cost no more than its own record. If it ran on to the end of the text,
    // the rows "2,b" and "3,c" would vanish into one field.
    const std::vector<Case> cases{
        {"open mid-file", "id,x\n1,\"open\n2,b\r\n3,c\n", {{"1", "open"}, {"2", "b"}, {"3", "c"}}, {2, 3, 4}, {2, 0, 0}},
        {"after a closed multi-line field", "id,x,y\n1,\"a\nb\",\"open\n2,c,d\n",
         {{"1", "a\nb", "open"}, {"2", "c", "d"}}, {2, 4}, {3, 0}},
        {"on the last line", "id,x\n1,a\n2,\"open", {{"1", "a"}, {"2", "open"}}, {2, 3}, {0, 3}},
        {"quote inside a field is text", "id,x\n1,a\"b\n2,c\n", {{"1", "a\"b"}, {"2", "c"}}, {2, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvTable table = ParseCsv(c.text);
        // Stops the test on a wrong count, because the loop below uses the row's index for the
        // expected lists as well.
        ASSERT_EQ(table.Rows.size(), c.fields.size());
        for (std::size_t i = 0; i < table.Rows.size(); ++i) {
            EXPECT_EQ(table.Rows[i].Fields, c.fields[i]) << i;
            EXPECT_EQ(table.Rows[i].Line, c.lines[i]) << i;
            EXPECT_EQ(table.Rows[i].BadQuoteLine, c.badQuotes[i]) << i;
        }
    }
}

TEST(CsvReaderTest, HeaderDecidesTheDelimiterAndTextIsRequired)
{
    const CsvTable table = ParseCsv("\xEF\xBB\xBF;;;;\r\n , ;\"\r\nid,mean,sd\r\n1,2,3\r\n,,\r\n");
    EXPECT_EQ(table.Delimiter, ',');
    EXPECT_EQ(table.Header.Line, 3u);
    EXPECT_EQ(table.Header.Fields, (std::vector<std::string>{"id", "mean", "sd"}));
    ASSERT_EQ(table.Rows.size(), 1u);
    EXPECT_EQ(table.Rows[0].Fields, (std::vector<std::string>{"1", "2", "3"}));

    try {
        // The length is given because the text contains a NUL, where a string built from the bare
        // literal would end: 5 bytes of header, 4 of the first row and 4 of the second make 13.
        ParseCsv(std::string("id,x\n1,2\n3,\0\n", 13));
        FAIL() << "a NUL byte was read as text";
    } catch (const CsvFormatError& error) {
        EXPECT_EQ(error.What(), CsvFormatError::Kind::NotText);
        EXPECT_EQ(error.Line(), 3u);
    }
}

TEST(CsvReaderTest, RecordsAcrossReadBlocksAndTheLengthLimit)
{
    // Rows of growing length with every line end kind and quoted line ends, well past the
    // reader's block size, so that records, CR LF pairs and "" pairs straddle the blocks.
    std::string text = "id,note\n";
    // Keeps each field as it should be read back, before its quotes are doubled.
    std::vector<std::string> notes;
    const char* ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; text.size() < 600000; ++i) {
        // Every note ends with a quote and then 0, 1 or 2 line ends. Lengths cycle through 97
        // values and line ends through 3, so the records do not settle into a fixed position
        // relative to the blocks.
        std::string note = std::string(static_cast<std::size_t>(i % 97), 'x') + "\"" + std::string(i % 3, '\n');
        notes.push_back(note);
        std::string quoted;
        // Doubles each quote, as a quoted CSV field requires. For i = 0 the note is a single
        // quote, and the field is written as four.
        for (const char c : note) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += std::to_string(i) + ",\"" + quoted + "\"" + ends[i % 3];
    }
    std::istringstream in(text);
    CsvReader reader(in);
    CsvRecord record;
    ASSERT_TRUE(reader.ReadHeader(record));
    std::size_t expectedLine = 2;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        ASSERT_TRUE(reader.Next(record)) << i;
        ASSERT_EQ(record.Fields, (std::vector<std::string>{std::to_string(i), notes[i]})) << i;
        ASSERT_EQ(record.Line, expectedLine) << i;
        expectedLine += 1 + i % 3;
    }
    EXPECT_FALSE(reader.Next(record));
    // Every byte has been consumed once: none was lost or counted again where one block ends and
    // the next begins.
    EXPECT_EQ(reader.Offset(), text.size());

    // A record past the limit is skipped to its line end; a quote open past it is never closed.
    const std::string huge(kMaxCsvRecordBytes + 10, 'y');
    const CsvTable limited = ParseCsv("id,x\n1," + huge + "\n2,\"" + huge + "\n3,z\n");
    ASSERT_EQ(limited.Rows.size(), 3u);
    EXPECT_TRUE(limited.Rows[0].TooLong);
    EXPECT_EQ(limited.Rows[1].BadQuoteLine, 3u);
    EXPECT_EQ(limited.Rows[2].Fields, (std::vector<std::string>{"3", "z"}));
    EXPECT_EQ(limited.Rows[2].Line, 4u);
}

// ---------------------------------------------------------------- batch rows

TEST(BatchEdgesTest, EveryGoodRowComputedWhateverItsNeighbours)
{
    const Result r = Batch("id,mean,sd,n,score\n"
                           "a,100,15,20,70\n"
                           "b,100,\"15,20,70\n"
                           "c,100,15,20,70\n");
    // One failed row sets this exit code although the others were computed. The failed row stays
    // in the output, with its error filled in and its results blank.
    EXPECT_EQ(r.exitCode, kExitRowsFailed);
    EXPECT_EQ(Column(r.out, "id"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Column(r.out, "error"), (std::vector<std::string>{"", "line 3: the quote opened on line 3 is never closed", ""}));
    EXPECT_EQ(Column(r.out, "one_tailed_p"), (std::vector<std::string>{"0.0328915", "", "0.0328915"}));
}

TEST(BatchEdgesTest, RowsOfManyWindowsWrittenInInputOrder)
{
    // Rows finish out of order on three workers; the output keeps the file's order.
    std::string input = "id,mean,sd,n,score\n";
    // Three full windows and a part of a fourth, so both the change of windows and a short last
    // one are covered.
    const int rows = static_cast<int>(3 * kWindowRows + 17);
    // Every tenth row has a standard deviation of 0 and fails its input check, so failed rows are
    // mixed with computed ones in each window.
    for (int i = 0; i < rows; ++i) input += std::to_string(i) + ",100," + (i % 10 == 0 ? "0" : "15") + ",20,70\n";
    BatchHooks hooks;
    hooks.Compute = [](BatchCase& row, CaseBuffers&) {
        // Waits of 0 to 300 microseconds, chosen by the line number, let later rows overtake
        // earlier ones.
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (row.Line % 4)));
        // The hook writes the row's line number as its result, so a result that ended up in
        // another row can be recognised.
        row.Results.assign(kResultColumns.size() - 1, std::to_string(row.Line));
    };
    const Result csv = Batch(input, {"--jobs", "3"}, hooks);
    ASSERT_EQ(csv.exitCode, kExitRowsFailed) << csv.err;
    const std::vector<std::string> ids = Column(csv.out, "id"), t = Column(csv.out, "t");
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(ids[i], std::to_string(i));
        ASSERT_EQ(t[i], i % 10 == 0 ? "" : std::to_string(i + 2)) << i;
    }
    const nlohmann::json json = nlohmann::json::parse(Batch(input, {"--jobs", "3", "--json"}, hooks).out);
    ASSERT_EQ(json.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(json.back().at("id"), std::to_string(rows - 1));
}

TEST(BatchEdgesTest, BytesOutsideUtf8CarriedInCsvAndEscapedInJson)
{
    // In the second id, "\x41" is typed as a backslash and three characters, C3 A9 is a valid
    // two-byte character, and ED A0 80 encodes a surrogate, which UTF-8 forbids. Its score is no
    // number, so the bad byte reaches the error text as well.
    const std::string input = "id,mean,sd,n,score\n"
                              "M\xFC" "ller,100,15,20,70\n"
                              "C:\\x41 \xC3\xA9\xED\xA0\x80,100,15,20,x\xFF\n";
    const Result csv = Batch(input);
    // The CSV output passes the bytes through as they came, valid or not.
    EXPECT_EQ(Column(csv.out, "id"), (std::vector<std::string>{"M\xFC" "ller", "C:\\x41 \xC3\xA9\xED\xA0\x80"}));
    // The \r characters of the message have become blanks, a double one giving a single blank, so
    // the error stays on one line.
    EXPECT_EQ(Column(csv.out, "error")[1], "line 3: INPUT ERROR (  Individual's test score:  x\xFF  ) Enter numeric data only.");

    const Result json = Batch(input, {"--json"});
    ASSERT_EQ(json.exitCode, kExitRowsFailed);
    const nlohmann::json rows = nlohmann::json::parse(json.out); // throws on output that is not UTF-8
    // The one byte FC has become four characters: a backslash, an x and its two hex digits. The
    // row itself is computed normally.
    EXPECT_EQ(rows[0].at("id"), "M\\xFCller");
    EXPECT_EQ(rows[0].at("error"), nullptr);
    // A backslash is doubled, so "\x" followed by two hex digits always stands for a byte.
    EXPECT_EQ(rows[1].at("id"), "C:\\\\x41 \xC3\xA9\\xED\\xA0\\x80");
    EXPECT_EQ(rows[1].at("score"), "x\\xFF");
    EXPECT_EQ(rows[1].at("error"), "line 3: INPUT ERROR (  Individual's test score:  x\\xFF  ) Enter numeric data only.");
}

TEST(BatchEdgesTest, FileThatIsNotTextRefusedBeforeAnyOutput)
{
    // The process id keeps test programs that run at the same time out of each other's folder.
    const std::string dir = testing::TempDir() + "tarnwick_nul_" + std::to_string(::getpid());
    fs::create_directories(dir);
    const std::string output = dir + "/out.csv";
    // The old content shows whether the target was touched: it must survive a refusal.
    std::ofstream(output) << "earlier\n";
    // The first text has a complete row before its NUL, so a batch that wrote rows as it read them
    // would already have changed the target. The second has its NUL on the first line. Explicit
    // lengths keep the NUL bytes, and "ELF" is a separate literal because its E would otherwise
    // continue the hex escape.
    for (const std::string& text : {std::string("id,mean,sd,n,score\n1,2,3,4,5\n\0\n", 32),
                                    std::string("\x7F" "ELF\2\1\1\0\0\0", 10)}) {
        const Result r = Batch(text, {"--output", output});
        EXPECT_EQ(r.exitCode, kExitBadInput);
        // Compares the message up to the line number, which differs between the two texts.
        EXPECT_NE(r.err.find("standard input is not a text file (a NUL byte on line "), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(output), "earlier\n");
    }
    fs::remove_all(dir);
}

TEST(BatchEdgesTest, RowsWithARepeatedSampleSizePrintTheSameBytesWhenTheyShareVariates)
{
    // Rows 2, 4 and 5 (and 6, 7) share their n: with sharing they take the variates of the first
    // row of their n; the extreme score (line 4) keeps its own error.
    const std::string single = "id,mean,sd,n,score\na,100,15,20,70\nb,50,10,20,62\nc,0,0.001,20,100\n"
                               "d,100,15,20,70\ne,10,2,7,4\nf,10,2,7,4.5\n";
    std::string published;
    // Joins the published case's texts with commas into one data row, with no comma before the
    // first.
    for (const std::string& text : tarnwick::test_support::kPublishedTexts) published += (published.empty() ? "" : ",") + text;
    const std::string twoTask = "mean_a,sd_a,mean_b,sd_b,r,n,score_a,score_b\n" + published + "\n"
                                "100,15,50,10,0.5,28,70,50\n0,0.001,0,1,0.5,28,100,0\n100,15,50,10,0.3,12,80,55\n";
    for (const std::string& input : {single, twoTask}) {
        for (const bool json : {false, true}) {
            // Indexed by whether sharing is on: 0 holds the output without it, 1 the output with
            // it.
            std::string outputs[2];
            for (const auto reuse : {tarnwick::estimation::VariateReuse::Off, tarnwick::estimation::VariateReuse::On}) {
                BatchOptions options;
                options.Input = std::string("-"); // not a literal's assignment, on which GCC 12 warns falsely
                options.Json = json;
                options.Jobs = 2;
                options.Reuse = reuse;
                // A fresh stream for each run, because the previous run has read its own to the
                // end.
                std::istringstream in(input);
                std::ostringstream out, err;
                EXPECT_EQ(RunBatch(options, in, out, err), kExitRowsFailed);
                EXPECT_EQ(err.str(), "");
                outputs[reuse == tarnwick::estimation::VariateReuse::On] = out.str();
            }
            // Whole outputs are compared, so a difference in any printed digit fails. Sharing may
            // save work but must not show in the results.
            EXPECT_EQ(outputs[1], outputs[0]);
            EXPECT_NE(outputs[1].find("line 4: "), std::string::npos) << outputs[1];
        }
    }
}

// ---------------------------------------------------------------- worker pool

TEST(BatchPoolTest, ThreadsThatFailToStartLeaveFewerWorkers)
{
    // The number of threads that start before the starter begins to throw, out of the four wanted.
    for (const unsigned starts : {0u, 1u, 3u}) {
        SCOPED_TRACE(starts);
        unsigned started = 0;
        // The pool's own workers whose work has not returned. Counted here, not among the
        // process's threads: a joined thread can still be listed by the system for a moment.
        std::atomic<int> running{0};
        {
            // Replaces the way the pool starts its threads for as long as this object lives. The
            // pool is declared after it and so is destroyed first, which puts the joining of its
            // workers before the count is checked.
            const tarnwick::estimation::ScopedThreadStarter seam([&](std::function<void()> work) {
                if (started == starts) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                ++started;
                // Counted before the thread exists, so a worker that has not yet begun to run is
                // already included.
                ++running;
                return std::thread([&running, work = std::move(work)] {
                    work();
                    --running;
                });
            });
            tarnwick::estimation::WorkerPool pool(4 + 1); // as the batch makes it for --jobs 4
            // The caller holds a slot too: with one thread started the pool has two slots, and
            // with none it has the caller's alone.
            EXPECT_EQ(pool.Threads(), starts + 1);
            // The same pool serves several runs, as it does for the windows of a batch, so a
            // worker must be ready again after finishing one.
            for (int window = 0; window < 3; ++window) {
                // An int per row and not a bool: different threads may write neighbouring ints
                // without a lock, which the packed bits of std::vector<bool> do not allow.
                std::vector<int> runs(50, 0);
                std::size_t watched = 0;
                pool.Run(
                    runs.size(),
                    [&](std::size_t i, unsigned slot) {
                        EXPECT_LT(slot, pool.Threads());
                        // With a worker there, the caller (slot 0) only keeps watch.
                        if (starts > 0) {
                            EXPECT_NE(slot, 0u);
                        }
                        ++runs[i];
                    },
                    [&](std::size_t done) { watched = std::max(watched, done); });
                // All 50 entries are exactly 1: no row was left out and none was run twice.
                EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 50);
                // The final report of 50 is required just when the caller does the work itself.
                // With workers present the test asks nothing of the reports.
                if (starts == 0) {
                    EXPECT_EQ(watched, 50u); // the caller computes and reports each row
                }
            }
        }
        EXPECT_EQ(running.load(), 0); // every worker stopped and joined
    }
}

TEST(BatchPoolTest, RowThatThrowsAnythingBecomesARowError)
{
    const std::string input = "id,mean,sd,n,score\na,100,15,20,70\nb,100,15,20,71\nc,100,15,20,72\n";
    // A run with one job sets the text that the run without threads must reproduce.
    const Result plain = Batch(input, {"--jobs", "1"});
    ASSERT_EQ(plain.exitCode, kExitOk) << plain.err;

    {
        // Throws bad_alloc where the test above throws system_error, so the pool has to treat both
        // as a thread that did not start. The return type is spelled out because a body that
        // merely throws would be deduced as void.
        const tarnwick::estimation::ScopedThreadStarter noThreads([](std::function<void()>) -> std::thread { throw std::bad_alloc(); });
        EXPECT_EQ(Batch(input, {"--jobs", "4"}).out, plain.out); // the caller computes
    }

    BatchHooks throwing;
    throwing.Compute = [](BatchCase& row, CaseBuffers& buffers) {
        // An int is not derived from std::exception and has no what(), hence the "unknown reason"
        // in the row's error.
        if (row.Line == 3) throw 42;
        // The line break in this text must not split the error: it is reported as "out of luck".
        if (row.Line == 4) throw std::runtime_error("out of\nluck");
        ComputeRow(row, BatchOptions{}, buffers);
    };
    const Result r = Batch(input, {"--jobs", "2"}, throwing);
    EXPECT_EQ(r.exitCode, kExitRowsFailed);
    EXPECT_EQ(Column(r.out, "error"), (std::vector<std::string>{"", "line 3: the computation failed for an unknown reason",
                                                                "line 4: out of luck"}));
    // The surviving t is (70 - 100) / (15 * sqrt(21 / 20)), or -1.9518. Rows that threw have no
    // results.
    EXPECT_EQ(Column(r.out, "t"), (std::vector<std::string>{"-1.9518", "", ""}));
}

// ---------------------------------------------------------------- output targets

// A stream whose writes fail, as standard output on a full disk or closed.
class FailingBuffer : public std::streambuf {
protected:
    // Both ways into the buffer must fail: single characters arrive through overflow and blocks
    // through xsputn. The end-of-file value and a count of 0 make the stream set its bad state.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

class BatchOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        input_ = (dir_ / "in.csv").string();
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // a test reads it.
        std::ofstream(input_) << "id,mean,sd,n,score\nref,100,15,20,70\n";
    }

    // tarnwick-cli itself, with a shell redirection of its standard output.
    Result Program(const std::string& arguments, const std::string& redirect) const
    {
        // Standard error goes to a file in the test's folder, which is read and then removed so
        // that it does not appear in Listing().
        const std::string err = (dir_ / "stderr").string();
        // The C locale keeps the system's reasons in English, as the tests expect them. The
        // redirect follows the arguments and applies to the program alone.
        const std::string command =
            std::string("LC_ALL=C \"") + TARNWICK_CLI_PATH + "\" " + arguments + " " + redirect + " 2>\"" + err + "\"";
        // system() returns a wait status, not an exit code. A program ended by a signal gives -1,
        // which no expected code equals.
        const int status = std::system(command.c_str());
        Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", Slurp(err)};
        fs::remove(err);
        return r;
    }
    // Sorted because a directory is listed in no particular order. The tests compare the complete
    // list, so a temporary file left behind makes them fail.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay above dir_: members are initialised in the order of their declaration, and dir_
    // takes its path from this one.
    const TestFolder folder_{"tarnwick_stream"};
    const fs::path dir_ = folder_.Path();
    std::string input_;
};

TEST_F(BatchOutputTest, LinksFifosDevicesAndProtectedFiles)
{
    // An in-memory run gives the bytes that every kind of target must receive.
    const std::string expected = Batch(Slurp(input_)).out;
    const auto run = [&](const fs::path& output) {
        BatchOptions options;
        options.Input = input_;
        options.Output = output.string();
        // Empty, as the input comes from a named file here. Nothing may appear on standard output
        // either when a target is named.
        std::istringstream in;
        std::ostringstream out, err;
        const int code = RunBatch(options, in, out, err);
        EXPECT_EQ(out.str(), "");
        return Result{code, "", err.str()};
    };

    // A link: its target is written, the link stays, the target keeps its permissions.
    std::ofstream(dir_ / "target.csv") << "old";
    // No usual default for a new file, so a target replaced without keeping its mode would be
    // noticed.
    fs::permissions(dir_ / "target.csv", fs::perms(0604));
    fs::create_symlink("target.csv", dir_ / "link.csv");
    EXPECT_EQ(run(dir_ / "link.csv").exitCode, kExitOk);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.csv"));
    EXPECT_EQ(Slurp(dir_ / "target.csv"), expected);
    EXPECT_EQ(fs::status(dir_ / "target.csv").permissions(), fs::perms(0604));

    // A FIFO is written through and stays a FIFO.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO blocks until the other end is opened too, so the reader needs a thread of its
    // own. It is joined before the received text is looked at.
    std::thread reader([&] { received = Slurp(dir_ / "pipe"); });
    EXPECT_EQ(run(dir_ / "pipe").exitCode, kExitOk);
    reader.join();
    EXPECT_EQ(received, expected);
    ASSERT_TRUE(fs::is_fifo(dir_ / "pipe"));

    // Only once a FIFO is known to be kept: a device is written in place, never replaced.
    ASSERT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(run("/dev/null").exitCode, kExitOk);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // The input itself: read to its end while the results go to a new file put in its place.
    const std::string copy = (dir_ / "copy.csv").string();
    fs::copy_file(input_, copy);
    {
        BatchOptions options;
        // One name for both. If the target were emptied at the start, the rows still to be read
        // would be gone.
        options.Input = options.Output = copy;
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(RunBatch(options, in, out, err), kExitOk) << err.str();
    }
    EXPECT_EQ(Slurp(copy), expected);

    // A write-protected file is refused and left alone.
    std::ofstream(dir_ / "locked.csv") << "keep";
    fs::permissions(dir_ / "locked.csv", fs::perms(0444));
    const Result locked = run(dir_ / "locked.csv");
    EXPECT_EQ(locked.exitCode, kExitWriteError);
    EXPECT_EQ(locked.err, "tarnwick-cli: cannot write " + (dir_ / "locked.csv").string() +
                              ": the file is write-protected; it was left unchanged\n");
    EXPECT_EQ(Slurp(dir_ / "locked.csv"), "keep");
    // The complete folder: neither the successful runs nor the refused one left a temporary file.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"copy.csv", "in.csv", "link.csv", "locked.csv", "pipe", "target.csv"}));
}

TEST_F(BatchOutputTest, WriteErrorsAreFailuresNotSuccess)
{
    // The single case's code and message, with the system's reason.
    FailingBuffer failing;
    std::ostream out(&failing);
    std::istringstream in(Slurp(input_));
    std::ostringstream err;
    BatchOptions options;
    options.Input = "-";
    EXPECT_EQ(RunBatch(options, in, out, err), kExitWriteError);
    EXPECT_EQ(err.str(), "tarnwick-cli: cannot write to standard output: write error\n"); // a stream without a reason

    // Writes to /dev/full fail as on a full disk, and ">&-" starts the program with its standard
    // output closed. The two reasons differ, so the message must carry the system's own.
    const struct {
        const char* redirect;
        const char* reason;
    } cases[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirect);
        // CSV and JSON output must both notice the failure.
        for (const char* json : {"", "--json"}) {
            const Result r = Program("--batch \"" + input_ + "\" " + json, c.redirect);
            EXPECT_EQ(r.exitCode, kExitWriteError);
            EXPECT_EQ(r.err, std::string("tarnwick-cli: cannot write to standard output: ") + c.reason + "\n");
        }
    }
    // The same device given by name: the message then names the path instead of standard output.
    const Result full = Program("--batch \"" + input_ + "\" --output /dev/full", "");
    EXPECT_EQ(full.exitCode, kExitWriteError);
    EXPECT_EQ(full.err, "tarnwick-cli: cannot write /dev/full: No space left on device\n");
}

TEST_F(BatchOutputTest, KilledBatchLeavesNoTemporaryFile)
{
    {
        std::ofstream battery(input_);
        battery << "id,mean,sd,n,score\n";
        // Scores run from 60 to 79. The 2000 rows on a single job are there to keep the batch busy
        // while the loop below looks for its output file.
        for (int i = 0; i < 2000; ++i) battery << i << ",100,15,20," << 60 + i % 20 << "\n";
    }
    std::ofstream(dir_ / "out.csv") << "earlier\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child goes straight to the program. Should execl fail, _exit ends it without running the
    // test program's exit handlers or flushing its copied buffers.
    if (child == 0) {
        const std::string output = (dir_ / "out.csv").string();
        ::execl(TARNWICK_CLI_PATH, "tarnwick-cli", "--batch", input_.c_str(), "--output", output.c_str(), "--jobs", "1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until the unnamed output file is open in the folder, then kill the batch.
    bool open = false;
    // Each entry here is a link that names what the descriptor has open. This also shows a file
    // that has no name in its folder.
    const fs::path fds = "/proc/" + std::to_string(child) + "/fd";
    // Waits at most 500 times 10 ms, about 5 seconds, and then goes on to the kill.
    for (int tries = 0; tries < 500 && !open; ++tries) {
        // Errors are expected and passed over: a descriptor may be closed between being listed and
        // being read, and the loop simply looks again.
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator(fds, ec)) {
            const fs::path target = fs::read_symlink(fd.path(), ec);
            // A file opened without a name still shows a path that begins with its folder. The
            // input lies in the same folder and is excluded, so what remains is the output.
            if (!ec && target.string().starts_with(dir_.string()) && target.filename() != "in.csv") open = true;
        }
        if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Without these two checks the test could pass for the wrong reason: the batch might have been
    // killed before it opened its output, or have ended by itself.
    EXPECT_TRUE(open);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.csv", "out.csv"}));
    EXPECT_EQ(Slurp(dir_ / "out.csv"), "earlier\n");
}

TEST_F(BatchOutputTest, OutputToStandardOutputThroughAPipe)
{
    // The cat makes standard output a pipe. "2>&1" sends the error messages the same way, so the
    // checks below can look for them in one text.
    const std::string command =
        std::string("\"") + TARNWICK_CLI_PATH + "\" --batch \"" + input_ + "\" --output /dev/stdout 2>&1 | cat";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // Reads until nothing more comes. The count is passed on because the buffer is not terminated.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
    EXPECT_NE(out.find("ref,100,15,20,70,"), std::string::npos) << out;
    // For a pipe the link behind /dev/stdout leads to a name such as "pipe:[...]", which is no
    // file. A program that resolved the link and opened the result would report this error.
    EXPECT_EQ(out.find("No such file"), std::string::npos) << out;
}

// A name of an open descriptor is written through it, as "--output -" is: an appending shell
// redirection keeps the log, and a closed descriptor is a write error, never a file replaced.
TEST_F(BatchOutputTest, DescriptorNamesWriteThroughTheirDescriptor)
{
    const std::string expected = Batch(Slurp(input_)).out;
    const std::string log = (dir_ / "log").string();
    // The last case opens descriptor 3 in the shell, so the rule is not limited to standard
    // output.
    const struct {
        const char* output;
        const char* redirect;
    } appended[] = {{"/dev/stdout", ">>"}, {"/dev/fd/1", ">>"}, {"/proc/self/fd/1", ">>"}, {"/dev/fd/3", "3>>"}};
    for (const auto& c : appended) {
        SCOPED_TRACE(c.output);
        // Starts every case from the same short log, since opening it this way drops what the case
        // before appended.
        std::ofstream(log) << "earlier\n";
        const Result r = Program("--batch \"" + input_ + "\" --output " + c.output, c.redirect + ("\"" + log + "\""));
        EXPECT_EQ(r.exitCode, kExitOk) << r.err;
        // The old line must come first and the results after it: a file reopened by its name and
        // emptied, or replaced, would lose that line.
        EXPECT_EQ(Slurp(log), "earlier\n" + expected);
    }
    // With the descriptor closed there is nothing to write to, and the message repeats the name
    // exactly as it was given.
    for (const char* output : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(output);
        const Result r = Program("--batch \"" + input_ + "\" --output " + output, ">&-");
        EXPECT_EQ(r.exitCode, kExitWriteError);
        EXPECT_EQ(r.err, std::string("tarnwick-cli: cannot write ") + output + ": Bad file descriptor\n");
    }
    fs::remove(log);
    // The log has just been removed, so the input alone remains: none of the runs created a file
    // in the folder.
    EXPECT_EQ(Listing(), std::vector<std::string>{"in.csv"});
}

// A read error on standard input (a socket reset by its peer) is not the end of the input: the
// row it cut ("13" of a score 137) is not computed, and the output is left as it was.
TEST_F(BatchOutputTest, ReadErrorOnStandardInputIsNotItsEnd)
{
    std::ofstream(dir_ / "out.csv") << "earlier\n";
    // ends[0] becomes the program's standard input, and ends[1] is the test's side, from which the
    // rows are sent.
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Unread bytes at the far end make its close a reset for the program's end.
    ASSERT_EQ(::write(ends[0], "x", 1), 1);
    // The last row has no line end. It has all five fields and "13" is a valid score, so nothing
    // but the read error tells that it was cut.
    const std::string rows = "id,mean,sd,n,score\nref,100,15,20,70\ncut,100,15,20,13";
    ASSERT_EQ(::write(ends[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    const std::string output = (dir_ / "out.csv").string(), errors = (dir_ / "stderr").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // After the copies are made the child closes both original ends. A copy of ends[1] left open
    // here would keep the connection up, and the reset would not come.
    if (child == 0) {
        ::dup2(ends[0], STDIN_FILENO);
        // The program's messages go to a file, from which the test reads them after the program
        // has ended.
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execl(TARNWICK_CLI_PATH, "tarnwick-cli", "--batch", "-", "--output", output.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[0]);
    ::close(ends[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The failed read counts as bad input, and the complete row "ref" before the cut does not lead
    // to any output.
    EXPECT_EQ(WEXITSTATUS(status), kExitBadInput);
    EXPECT_EQ(Slurp(errors), "tarnwick-cli: cannot read standard input\n");
    EXPECT_EQ(Slurp(output), "earlier\n");
    // Removed first so that the listing shows what the program itself left: the input and the
    // untouched earlier output.
    fs::remove(errors);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.csv", "out.csv"}));
}

} // namespace
