#include "common/Csv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <sstream>

namespace tarnwick {

namespace {

constexpr std::size_t kChunk = std::size_t{64} << 10;

bool IsBlankRecord(const CsvRecord& record)
{
    return std::all_of(record.Fields.begin(), record.Fields.end(), [](const std::string& field) {
        return field.find_first_not_of(" \t") == std::string::npos;
    });
}

// The fields of one record's text (its line end excluded). A quoted field that is not
// closed runs to the end of the text.
std::vector<std::string> SplitFields(std::string_view text, char delimiter)
{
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
    return line.find_first_not_of(" \t,;\"") == std::string_view::npos;
}

} // namespace

CsvFormatError::CsvFormatError(Kind kind, std::size_t line)
    : std::runtime_error(kind == Kind::Utf16 ? "UTF-16 text" : "NUL byte on line " + std::to_string(line)),
      kind_(kind), line_(line)
{
}

namespace {

// The header record read as the reader reads it, for each candidate delimiter at once: a
// quote opens a quoted field only at a field's start (the line's start or just after a
// candidate delimiter; elsewhere it is text), "" inside one is a quote, and a line end ends
// the record only outside quotes. Counts the candidates outside quotes. A quote never closed
// ends its record at the end of the line where it opened, so what follows it does not count.
// The scan goes on where it stopped when more text arrives.
class HeaderScan {
public:
    static constexpr char kCandidates[] = {'\t', ';', ','}; // the order that wins a tie

    // Reads on in `text` (the same text, perhaps longer); `final`: no more text follows.
    void Continue(std::string_view text, bool final)
    {
        for (; at_ < text.size() && !ended_; ++at_) {
            const char c = text[at_];
            if (quoted_) {
                if (c != '"') continue;
                if (at_ + 1 == text.size() && !final) return; // a doubled quote or the closing one
                if (at_ + 1 < text.size() && text[at_ + 1] == '"') ++at_;
                else quoted_ = false;
                continue;
            }
            if (c == '\r' || c == '\n') {
                ended_ = true;
                return;
            }
            if (c == '"' && fieldStart_) {
                quoted_ = true;
                beforeQuote_ = counts_;
            }
            fieldStart_ = false;
            for (std::size_t k = 0; k < counts_.size(); ++k)
                if (c == kCandidates[k]) {
                    ++counts_[k];
                    fieldStart_ = true;
                }
        }
    }
    bool Ended() const { return ended_; }

    // The most frequent candidate (the first of the list on a tie); comma when there is none.
    char Delimiter() const
    {
        const std::array<std::size_t, 3>& counts = quoted_ ? beforeQuote_ : counts_;
        std::size_t best = 0;
        char delimiter = ',';
        for (std::size_t k = 0; k < counts.size(); ++k) {
            if (counts[k] <= best) continue;
            best = counts[k];
            delimiter = kCandidates[k];
        }
        return delimiter;
    }

private:
    std::size_t at_ = 0;
    std::array<std::size_t, 3> counts_{}, beforeQuote_{};
    bool fieldStart_ = true, quoted_ = false, ended_ = false;
};

} // namespace

char DetectDelimiter(std::string_view headerLine)
{
    HeaderScan scan;
    scan.Continue(headerLine, true);
    return scan.Delimiter();
}

std::vector<std::string> SplitCsvLine(std::string_view line, char delimiter) { return SplitFields(line, delimiter); }

CsvReader::CsvReader(std::istream& in) : in_(in) {}

bool CsvReader::Fill()
{
    if (eof_) return false;
    const std::size_t want = std::max(kChunk, buf_.size() - pos_);
    const std::size_t old = buf_.size();
    buf_.resize(old + want);
    in_.read(buf_.data() + old, static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(in_.gcount());
    buf_.resize(old + got);
    if (in_.bad()) throw std::ios_base::failure("read error");
    if (got < want) eof_ = true;
    if (base_ == 0 && old == 0) {
        const std::string_view start(buf_);
        if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"))
            throw CsvFormatError(CsvFormatError::Kind::Utf16, 1);
    }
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
            if (pos_ >= buf_.size()) Fill();
            if (pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
        }
        ++line_;
        Compact();
    }
    // The header's delimiter, from the whole header record (quoted line ends included).
    HeaderScan scan;
    for (bool final = false;;) {
        scan.Continue(std::string_view(buf_).substr(pos_), final);
        if (scan.Ended() || final) break;
        final = buf_.size() - pos_ > kMaxCsvRecordBytes || !Fill();
    }
    delimiter_ = scan.Delimiter();
    return ReadRecord(header);
}

bool CsvReader::Next(CsvRecord& record)
{
    while (ReadRecord(record))
        if (record.BadQuoteLine != 0 || record.TooLong || !IsBlankRecord(record)) return true;
    return false;
}

bool CsvReader::ReadRecord(CsvRecord& record)
{
    Compact();
    record = CsvRecord{};
    record.Line = line_;
    if (pos_ >= buf_.size() && !Fill()) return false;

    // Find where the record ends; quotes matter only at the start of a field.
    std::size_t i = pos_, line = line_, quoteAt = 0, quoteLine = 0;
    bool fieldStart = true, quoted = false;
    std::size_t bodyEnd = 0;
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

} // namespace tarnwick
