#pragma once
// Comma-, semicolon- or tab-separated text as spreadsheets write it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::cli {

struct CsvRecord {
    std::size_t Line = 0; // 1-based line on which the record starts
    std::vector<std::string> Fields;
};

struct CsvTable {
    char Delimiter = ',';
    bool HasHeader = false;
    CsvRecord Header;
    std::vector<CsvRecord> Rows;
};

// The delimiter of a header line: the most frequent of tab, semicolon and comma outside
// quotes (in that order on a tie); comma when there is none.
char DetectDelimiter(std::string_view headerLine);

// Parses text after an optional UTF-8 byte-order mark: the delimiter from the first
// non-blank line, which is the header; quoted fields with "" for a quote and line ends
// inside; CR LF, LF or CR line ends. Records whose fields are all blank are skipped.
CsvTable ParseCsv(std::string_view text);

// A field for comma-separated output: quoted, with quotes doubled, when it holds a comma,
// a quote, a line end or a leading or trailing blank.
std::string CsvField(const std::string& text);

} // namespace tarnwick::cli
