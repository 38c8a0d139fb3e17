/*
 * Turns delimited text from a stream into records of fields. The reader keeps unread text in buf_
 * from pos_ on, base_ counts the bytes already dropped before it, and line_ is the line number at
 * pos_. ReadHeader has to run before Next, because it steps over a byte-order mark and sets the
 * delimiter that later records are split by. ReadRecord first finds where a record ends, letting
 * Fill append more input as needed, and only then has SplitFields cut it up. ParseCsv drives the
 * same reader over text in memory.
 */
#include "cli/BatchCsv.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <sstream>

namespace tarnwick::cli {

namespace {

// 65536 bytes: the least that Fill asks for at once, and the consumed prefix that Compact waits
// for.
constexpr std::size_t kChunk = std::size_t{64} << 10;

bool IsBlankRecord(const CsvRecord& record)
{
    // A record without fields counts as blank too, since all_of is true for an empty range.
    return std::all_of(record.Fields.begin(), record.Fields.end(), [](const std::string& field) {
        return field.find_first_not_of(" \t") == std::string::npos;
    });
}

// The fields of one record's text (its line end excluded). A quoted field that is not
// closed runs to the end of the text.
std::vector<std::string> SplitFields(std::string_view text, char delimiter)
{
    // With a comma, the text a,"b ""c""", gives three fields: a, then b "c", then an empty one,
    // because a trailing delimiter leaves i at n for one more pass. Empty text gives one empty
    // field.
    std::vector<std::string> fields;
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (;;) {
        std::string field;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        }
        // Text between a closing quote and the next delimiter is kept, so "ab"c reads as abc. A
        // quote that is not first in its field is an ordinary character.
        const std::size_t stop = std::min(text.find(delimiter, i), n);
        field.append(text.substr(i, stop - i));
        i = stop;
        fields.push_back(std::move(field));
        if (i >= n) return fields;
        ++i; // the delimiter
    }
}

bool IsSeparatorLine(std::string_view line)
{
    // Quotes are in the set so that a row of empty quoted cells such as "";"" counts as empty.
    return line.find_first_not_of(" \t,;\"") == std::string_view::npos;
}

} // namespace

CsvFormatError::CsvFormatError(Kind kind, std::size_t line)
    : std::runtime_error(kind == Kind::Utf16 ? "UTF-16 text" : "NUL byte on line " + std::to_string(line)),
      kind_(kind), line_(line)
{
}

char DetectDelimiter(std::string_view headerLine)
{
    std::size_t tabs = 0, semicolons = 0, commas = 0;
    bool quoted = false;
    for (const char c : headerLine) {
        // A doubled quote flips the state twice and so leaves it unchanged. The break at an
        // unquoted line end lets a caller pass text that runs on past the header.
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == '\r' || c == '\n') break;
        else if (c == '\t') ++tabs;
        else if (c == ';') ++semicolons;
        else if (c == ',') ++commas;
    }
    // For a;b;c,d there are two semicolons and one comma, so the semicolon wins; one of each gives
    // the semicolon as well.
    if (tabs > 0 && tabs >= semicolons && tabs >= commas) return '\t';
    if (semicolons > 0 && semicolons >= commas) return ';';
    return ',';
}

std::vector<std::string> SplitCsvLine(std::string_view line, char delimiter) { return SplitFields(line, delimiter); }

CsvReader::CsvReader(std::istream& in) : in_(in) {}

bool CsvReader::Fill()
{
    if (eof_) return false;
    // Asking for at least as much as is still unread makes the buffer double while one long record
    // is being read, which keeps repeated growth cheap.
    const std::size_t want = std::max(kChunk, buf_.size() - pos_);
    const std::size_t old = buf_.size();
    buf_.resize(old + want);
    in_.read(buf_.data() + old, static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(in_.gcount());
    buf_.resize(old + got);
    if (in_.bad()) throw std::ios_base::failure("read error");
    // A short read is the end of the input. When the input ends exactly on a full read, the next
    // call gets zero bytes, sets eof_ and returns false.
    if (got < want) eof_ = true;
    // Tested ahead of the NUL search, since plain letters in UTF-16 contain NUL bytes and would be
    // reported as those instead.
    if (base_ == 0 && old == 0) {
        const std::string_view start(buf_);
        if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"))
            throw CsvFormatError(CsvFormatError::Kind::Utf16, 1);
    }
    // Only the new bytes are searched; earlier ones were searched by the call that read them.
    if (const void* nul = std::memchr(buf_.data() + old, '\0', got)) {
        // The line of the NUL: line ends from the unread text on.
        const std::size_t at = static_cast<const char*>(nul) - buf_.data();
        std::size_t line = line_;
        for (std::size_t k = pos_; k < at; ++k)
            if (buf_[k] == '\n' || (buf_[k] == '\r' && buf_[k + 1] != '\n')) ++line;
        throw CsvFormatError(CsvFormatError::Kind::NotText, line);
    }
    return got > 0;
}

void CsvReader::Compact()
{
    // Waiting until at least half the buffer is consumed means an erase moves no more bytes than
    // were read since the last one. Indexes into buf_ go stale here, so it runs only between lines
    // or records.
    if (pos_ < kChunk || pos_ < buf_.size() / 2) return;
    buf_.erase(0, pos_);
    base_ += pos_;
    pos_ = 0;
}

std::size_t CsvReader::LineEnd(std::size_t from)
{
    std::size_t searched = from;
    for (;;) {
        const std::size_t end = buf_.find_first_of("\r\n", searched);
        if (end != std::string::npos) return end;
        // The next search starts at the old end, so bytes already searched are not searched again.
        searched = buf_.size();
        if (buf_.size() - pos_ > kMaxCsvRecordBytes || !Fill()) return buf_.size();
    }
}

bool CsvReader::ReadHeader(CsvRecord& header)
{
    if (!started_) {
        started_ = true;
        Fill();
        if (std::string_view(buf_).starts_with("\xEF\xBB\xBF")) pos_ = 3;
    }
    // Skip lines of blanks and separators only: a spreadsheet's empty rows above the table.
    for (;;) {
        const std::size_t end = LineEnd(pos_);
        if (pos_ >= buf_.size()) return false;
        if (!IsSeparatorLine(std::string_view(buf_).substr(pos_, end - pos_))) break;
        if (end >= buf_.size()) return false;
        pos_ = end + 1;
        if (buf_[end] == '\r') {
            // The CR may be the last byte read so far. Without looking further, its LF would be
            // taken for a second line end.
            if (pos_ >= buf_.size()) Fill();
            if (pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
        }
        ++line_;
        Compact();
    }
    // The header's delimiter, from the whole header line (quoted line ends included).
    for (;;) {
        bool quoted = false, ended = false;
        for (std::size_t k = pos_; k < buf_.size() && !ended; ++k) {
            if (buf_[k] == '"') quoted = !quoted;
            else if (!quoted && (buf_[k] == '\r' || buf_[k] == '\n')) ended = true;
        }
        // After more input arrives the scan starts again from pos_, with the quote state reset.
        if (ended || buf_.size() - pos_ > kMaxCsvRecordBytes || !Fill()) break;
    }
    delimiter_ = DetectDelimiter(std::string_view(buf_).substr(pos_));
    return ReadRecord(header);
}

bool CsvReader::Next(CsvRecord& record)
{
    // Damaged records are tested before blankness: one that is too long has no fields and would
    // otherwise be dropped silently.
    while (ReadRecord(record))
        if (record.BadQuoteLine != 0 || record.TooLong || !IsBlankRecord(record)) return true;
    return false;
}

bool CsvReader::ReadRecord(CsvRecord& record)
{
    // Has to come before the indexes below are taken, as it shifts the buffer under them.
    Compact();
    record = CsvRecord{};
    record.Line = line_;
    if (pos_ >= buf_.size() && !Fill()) return false;

    // Find where the record ends; quotes matter only at the start of a field.
    std::size_t i = pos_, line = line_, quoteAt = 0, quoteLine = 0;
    bool fieldStart = true, quoted = false;
    std::size_t bodyEnd = 0;
    // Positions are indexes, not pointers, because Fill can reallocate buf_.
    const auto more = [&](std::size_t k) { return k < buf_.size() || Fill(); };
    // Past a line end at buf_[k]: CR LF counts as one.
    const auto afterLineEnd = [&](std::size_t k) {
        if (buf_[k] == '\r' && more(k + 1) && buf_[k + 1] == '\n') return k + 2;
        return k + 1;
    };
    // Skips to the end of the line holding buf_[k], dropping what it reads.
    const auto skipLine = [&](std::size_t k) {
        for (;;) {
            const std::size_t end = buf_.find_first_of("\r\n", k);
            if (end != std::string::npos) return afterLineEnd(end);
            // The dropped bytes still count in base_, so the record's End stays an offset into the
            // whole input.
            base_ += buf_.size();
            buf_.clear();
            pos_ = k = 0;
            if (!Fill()) return std::size_t{0};
        }
    };
    const auto badQuote = [&] {
        record.BadQuoteLine = quoteLine;
        const std::size_t end = buf_.find_first_of("\r\n", quoteAt);
        if (end == std::string::npos && !eof_) {
            record.TooLong = true;
            i = skipLine(buf_.size());
        } else {
            bodyEnd = end == std::string::npos ? buf_.size() : end;
            i = end == std::string::npos ? buf_.size() : afterLineEnd(end);
        }
        line = quoteLine + 1;
    };
    for (;;) {
        if (!more(i)) {
            if (quoted) badQuote();
            else bodyEnd = i;
            break;
        }
        // Past the limit, an open quote is taken for one that was never closed, and anything else
        // for a record that is too long.
        if (i - pos_ > kMaxCsvRecordBytes) {
            if (quoted) {
                badQuote();
            } else {
                record.TooLong = true;
                i = skipLine(i);
                ++line;
            }
            break;
        }
        const char c = buf_[i];
        if (quoted) {
            if (c == '"') {
                // more() makes a doubled quote recognisable even when its halves come from two
                // reads.
                if (more(i + 1) && buf_[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                quoted = false;
            } else if (c == '\n' || (c == '\r' && !(more(i + 1) && buf_[i + 1] == '\n'))) {
                ++line;
            }
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            bodyEnd = i;
            i = afterLineEnd(i);
            ++line;
            break;
        }
        if (c == '"' && fieldStart) {
            quoted = true;
            quoteAt = i;
            quoteLine = line;
        }
        fieldStart = c == delimiter_;
        ++i;
    }
    // SplitFields also honours a quote only at the start of a field, so it cuts the text by the
    // same rule that found bodyEnd.
    if (!record.TooLong) record.Fields = SplitFields(std::string_view(buf_).substr(pos_, bodyEnd - pos_), delimiter_);
    pos_ = std::min(i, buf_.size());
    line_ = line;
    record.End = base_ + pos_;
    return true;
}

CsvTable ParseCsv(std::string_view text)
{
    std::istringstream in{std::string(text)};
    CsvReader reader(in);
    CsvTable table;
    table.HasHeader = reader.ReadHeader(table.Header);
    table.Delimiter = reader.Delimiter();
    if (!table.HasHeader) return table;
    for (CsvRecord record; reader.Next(record);) table.Rows.push_back(std::move(record));
    return table;
}

std::string CsvField(const std::string& text)
{
    // For example, a "b" becomes "a ""b""". Semicolons and tabs need no quotes, as the output is
    // separated by commas.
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
