#pragma once
// Comma-, semicolon- or tab-separated text as spreadsheets write it, read as a stream.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Longest record read whole (bytes); a quote still open past it counts as never closed.
inline constexpr std::size_t kMaxCsvRecordBytes = std::size_t{16} << 20;

struct CsvRecord {
    std::size_t Line = 0;     // 1-based line on which the record starts
    std::vector<std::string> Fields;
    std::size_t BadQuoteLine = 0; // line of a quote never closed (the record ends with that line); 0 if none
    bool TooLong = false;     // longer than kMaxCsvRecordBytes; Fields are empty
    std::uint64_t End = 0;    // input offset just past the record
};

// A text that is no CSV at all: NUL bytes, or UTF-16.
class CsvFormatError : public std::runtime_error {
public:
    enum class Kind { NotText, Utf16 };
    CsvFormatError(Kind kind, std::size_t line);
    Kind What() const { return kind_; }
    std::size_t Line() const { return line_; }

private:
    Kind kind_;
    std::size_t line_;
};

// The delimiter of a header line: the most frequent of tab, semicolon and comma outside
// quotes (in that order on a tie); comma when there is none. Quotes are read as the reader
// reads them: one opens a quoted field only at the line's start or just after one of the
// three, so the quote of `height 5"` is text.
char DetectDelimiter(std::string_view headerLine);

// The fields of one line (without its line end) at `delimiter`, quotes as CsvReader reads them.
std::vector<std::string> SplitCsvLine(std::string_view line, char delimiter);

// Reads records one at a time from a stream, holding only the record being read.
//
// An optional UTF-8 byte-order mark is skipped. Lines holding nothing but blanks, separators
// and quote marks before the header are skipped, so the header (the first other line)
// decides the delimiter. Quoted fields take "" for a quote and line ends inside; a quote
// opens a field only at its start. CR LF, LF or CR end a line. A quote that is never closed
// ends its record at the end of the line where it opened, and reading goes on with the next
// line. Records whose fields are all blank are skipped. CsvFormatError for a NUL byte or a
// UTF-16 byte-order mark.
class CsvReader {
public:
    explicit CsvReader(std::istream& in);

    // The header record; false when the text holds none.
    bool ReadHeader(CsvRecord& header);
    // The next non-blank record after the header; false at the end.
    bool Next(CsvRecord& record);
    char Delimiter() const { return delimiter_; }
    // Input bytes consumed so far.
    std::uint64_t Offset() const { return base_ + pos_; }

private:
    bool Fill();                          // reads more; false at the end of input
    std::size_t LineEnd(std::size_t from); // index of the line end after `from` (buffer grows)
    bool ReadRecord(CsvRecord& record);
    void Compact();

    std::istream& in_;
    std::string buf_;
    std::size_t pos_ = 0;       // start of the unread text in buf_
    std::uint64_t base_ = 0;    // input offset of buf_[0]
    std::size_t line_ = 1;
    bool eof_ = false;
    bool started_ = false;
    char delimiter_ = ',';
};

// Parses a whole text as CsvReader does (for tests and small texts).
struct CsvTable {
    char Delimiter = ',';
    bool HasHeader = false;
    CsvRecord Header;
    std::vector<CsvRecord> Rows;
};
CsvTable ParseCsv(std::string_view text);

// A field for comma-separated output: quoted, with quotes doubled, when it holds a comma,
// a quote, a line end or a leading or trailing blank.
std::string CsvField(const std::string& text);

} // namespace tarnwick
