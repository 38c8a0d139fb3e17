#include "cli/BatchCsv.h"

#include <algorithm>

namespace tarnwick::cli {

namespace {

bool IsBlankRecord(const CsvRecord& record)
{
    return std::all_of(record.Fields.begin(), record.Fields.end(), [](const std::string& field) {
        return field.find_first_not_of(" \t") == std::string::npos;
    });
}

// Reads one record starting at text[i]; advances i past its line end and counts lines.
CsvRecord ReadRecord(std::string_view text, char delimiter, std::size_t& i, std::size_t& line)
{
    const std::size_t n = text.size();
    CsvRecord record;
    record.Line = line;
    for (;;) {
        std::string field;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n) {
                const char c = text[i];
                if (c == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (c == '\n' || (c == '\r' && (i + 1 >= n || text[i + 1] != '\n'))) ++line;
                field += c;
                ++i;
            }
        }
        while (i < n && text[i] != delimiter && text[i] != '\r' && text[i] != '\n') field += text[i++];
        record.Fields.push_back(std::move(field));
        if (i < n && text[i] == delimiter) {
            ++i;
            continue;
        }
        if (i < n) {
            i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            ++line;
        }
        return record;
    }
}

} // namespace

char DetectDelimiter(std::string_view headerLine)
{
    std::size_t tabs = 0, semicolons = 0, commas = 0;
    bool quoted = false;
    for (const char c : headerLine) {
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == '\r' || c == '\n') break;
        else if (c == '\t') ++tabs;
        else if (c == ';') ++semicolons;
        else if (c == ',') ++commas;
    }
    if (tabs > 0 && tabs >= semicolons && tabs >= commas) return '\t';
    if (semicolons > 0 && semicolons >= commas) return ';';
    return ',';
}

CsvTable ParseCsv(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    CsvTable table;

    // The header is the first line holding more than blanks.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start).find_first_not_of(" \t") != std::string_view::npos) break;
        start = end + 1;
    }
    if (start >= text.size()) return table;
    table.Delimiter = DetectDelimiter(text.substr(start));

    std::size_t i = 0, line = 1;
    while (i < text.size()) {
        CsvRecord record = ReadRecord(text, table.Delimiter, i, line);
        if (IsBlankRecord(record)) continue;
        if (!table.HasHeader) {
            table.Header = std::move(record);
            table.HasHeader = true;
        } else {
            table.Rows.push_back(std::move(record));
        }
    }
    return table;
}

std::string CsvField(const std::string& text)
{
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

} // namespace tarnwick::cli
