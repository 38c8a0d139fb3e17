/*
 * Turns the three texts of a battery run into one checked set of inputs. ReadBatteryFiles converts
 * the cut-off, loads each file whole through ReadSmallFile, and parses the tests before the
 * matrix, because the matrix is held to the size and names the tests give. The first problem ends
 * the reading with a message, and the inputs are handed over only after the joint check at the
 * end.
 */
#include "methods/BatteryFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "checks/InputChecks.h"
#include "common/Csv.h"
#include "common/InputField.h"
#include "common/Text.h"
#include "common/Utf8Path.h"

namespace tarnwick::methods {

namespace {

BatteryTestsRead Failure(std::string message)
{
    // Ok keeps its default false and Tests stays empty, so rows read before the problem never
    // reach the caller.
    BatteryTestsRead read;
    read.Message = std::move(message);
    return read;
}

} // namespace

BatteryTestsRead ReadBatteryTestsText(std::string_view text)
{
    if (text.size() > kMaxTestsTextBytes) return Failure("The tests file is too long for a battery of tests.");
    CsvTable table;
    try {
        table = ParseCsv(text);
    } catch (const CsvFormatError& error) {
        return Failure(error.What() == CsvFormatError::Kind::Utf16
                           ? "The tests file is UTF-16 text; save it as plain text or UTF-8 (CSV) and read it again."
                           : "The tests file is not text (line " + std::to_string(error.Line()) + ").");
    }
    if (!table.HasHeader) return Failure("The tests file is empty; it needs the header name,mean,sd,score and a row per test.");

    const char* const columns[] = {"name", "mean", "sd", "score"};
    // Maps each wanted column to its place in the header; optional, since place 0 is valid and
    // must differ from "not found". For the header score;name;sd;mean the places become name 1,
    // mean 3, sd 2, score 0.
    std::optional<std::size_t> at[4];
    for (std::size_t c = 0; c < table.Header.Fields.size(); ++c) {
        const std::string field = LowerCase(TrimInputBlanks(table.Header.Fields[c]));
        for (int i = 0; i < 4; ++i) {
            if (field != columns[i]) continue;
            if (at[i])
                return Failure("Line " + std::to_string(table.Header.Line) + ": the column " + columns[i] +
                               " is there twice.");
            at[i] = c;
        }
    }
    for (int i = 0; i < 4; ++i)
        if (!at[i])
            return Failure("Line " + std::to_string(table.Header.Line) + ": the header has no column " + columns[i] +
                           "; it must name the columns name,mean,sd,score.");

    // A comma that separates cells cannot also be a decimal comma. So "12,5" is one cell worth
    // 12.5 in a ';'-separated file, but two cells in a comma-separated one.
    const bool decimalComma = table.Delimiter != ',';
    BatteryTestsRead read;
    for (const CsvRecord& row : table.Rows) {
        const std::string line = "Line " + std::to_string(row.Line);
        if (row.TooLong) return Failure(line + ": the row is too long.");
        if (row.BadQuoteLine) return Failure("Line " + std::to_string(row.BadQuoteLine) + ": a quote is never closed.");
        // Checked before the row's cells are looked at: once the maximum has been read, one more
        // row is refused for the count, whatever it holds.
        if (read.Tests.size() == static_cast<std::size_t>(analysis::kBatteryMaxTests))
            return Failure("A battery has " + std::to_string(analysis::kBatteryMinTests) + " to " +
                           std::to_string(analysis::kBatteryMaxTests) + " tests; the tests file has more (" + line +
                           " is test " + std::to_string(read.Tests.size() + 1) + ").");
        // A row may have fewer cells than the header. A missing cell reads as empty, so it gets
        // the "no name" or "cell is empty" message instead of an access past the row's end.
        const auto field = [&](int i) -> std::string {
            return *at[i] < row.Fields.size() ? row.Fields[*at[i]] : std::string();
        };
        analysis::BatteryTest test;
        test.Name = TrimInputBlanks(field(0));
        if (test.Name.empty()) return Failure(line + ": the test has no name.");
        // Same order as columns[1] to columns[3], and as Typed: column i goes to values[i - 1] and
        // Typed[i - 1]. Changing one order means changing the others.
        double* const values[] = {&test.Mean, &test.SD, &test.Score};
        for (int i = 1; i < 4; ++i) {
            const std::string where = line + ", column " + columns[i] + " (" + test.Name + ")";
            const std::string cell = field(i);
            if (TrimInputBlanks(cell).empty()) return Failure(where + ": the cell is empty.");
            const matrix::CellConversion c = matrix::ConvertCell(cell, decimalComma, where);
            if (!c.Ok) return Failure(where + ": \"" + TrimInputBlanks(cell) + "\" is not a number.");
            *values[i - 1] = c.Value;
            test.Typed[static_cast<std::size_t>(i - 1)] = TrimInputBlanks(cell);
        }
        read.Tests.push_back(std::move(test));
    }
    if (read.Tests.empty()) return Failure("The tests file has no rows below its header line.");
    read.Ok = true;
    return read;
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& text, std::string& message)
{
    std::error_code ec;
    const std::filesystem::path file = PathFromUtf8(path);
    // Opening a directory as a stream can succeed on some platforms and fail only on reading, so
    // it is caught first. The error-code form does not throw; a path that cannot be examined falls
    // through to the open below.
    if (std::filesystem::is_directory(file, ec)) {
        message = "cannot read " + path + ": Is a directory";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        message = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[65536];
    // The last, partly filled block makes read() fail but still leaves a count, hence the second
    // condition. The read after it yields a count of 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so a file of exactly `limit` bytes passes and a huge one is
        // dropped after at most one block too many. On this failure `text` still holds what was
        // read.
        if (text.size() > limit) {
            message = "cannot read " + path + ": the file is too long (more than " + std::to_string(limit) + " bytes)";
            return false;
        }
    }
    if (in.bad()) {
        message = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

InputsRead ReadBatteryFiles(std::span<const std::string> texts)
{
    // The order is fixed and the span is not checked: the caller must pass at least three texts.
    const std::string &testsFile = texts[0], &correlationsFile = texts[1], &cutoffText = texts[2];
    InputsRead read;
    const auto refuse = [&](std::string message) {
        read.Message = std::move(message);
        return read;
    };
    auto in = std::make_shared<analysis::BatteryInputs>();
    if (!cutoffText.empty()) {
        const FieldConversion cutoff = ConvertInputField(cutoffText, "--cutoff");
        // At least one digit is demanded besides an error-free conversion. A cut-off of blanks
        // only is not empty, so it gets here and is refused rather than taken as the default.
        if (cutoff.Error || TrimInputBlanks(cutoffText).find_first_of("0123456789") == std::string::npos)
            return refuse("--cutoff: \"" + TrimInputBlanks(cutoffText) + "\" is not a number.");
        in->CutoffPercent = cutoff.Value;
        in->CutoffTyped = TrimInputBlanks(cutoffText);
    }

    std::string text, message;
    if (!ReadSmallFile(testsFile, kMaxTestsTextBytes, text, message)) return refuse(message);
    const BatteryTestsRead tests = ReadBatteryTestsText(text);
    if (!tests.Ok) return refuse(testsFile + ": " + tests.Message);
    in->Tests = tests.Tests;
    // A count of tests out of range is the first thing to say, before the matrix's size.
    if (in->Tests.size() < static_cast<std::size_t>(analysis::kBatteryMinTests)) return refuse(analysis::BatteryProblem(*in));

    if (!ReadSmallFile(correlationsFile, matrix::kMaxMatrixTextBytes, text, message)) return refuse(message);
    matrix::MatrixReadOptions matrixOptions;
    // The tests set what the matrix must look like: with 5 tests, only a 5 x 5 matrix is accepted,
    // and its names, if it has any, must agree with theirs.
    matrixOptions.ExpectedSize = static_cast<int>(in->Tests.size());
    for (const analysis::BatteryTest& t : in->Tests) matrixOptions.ExpectedNames.push_back(t.Name);
    const matrix::MatrixReadResult matrix = matrix::ReadMatrixText(text, matrixOptions);
    if (!matrix.Ok) return refuse(correlationsFile + ": " + matrix.Message);
    in->R = matrix.Matrix;

    if (const std::string problem = analysis::BatteryProblem(*in); !problem.empty()) return refuse(problem);
    // Reached only when the tests, matrix and cut-off have passed together, so Data is never
    // filled along with a Message.
    read.Data = std::move(in);
    return read;
}

} // namespace tarnwick::methods
