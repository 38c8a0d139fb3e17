/*
 * Turns a text into pages of positioned runs using nothing but the measures handed in, so a real
 * printer and a grid of characters share the same breaking rules. LayoutPrintText feeds a
 * PageWriter, which tracks the current page, line and offset. TextWithPictureRoom runs beforehand
 * and reserves lines for pictures behind a marker line, trying out the layout to find where the
 * marker falls; PictureAt recognises that marker again in the finished pages.
 */
#include "platform/PrintLayout.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

namespace tarnwick::platform {

namespace {

// Until Finish there is a current page with at least one line, so `pages_.back().back()` is valid.
class PageWriter {
public:
    explicit PageWriter(const PrintMetrics& metrics)
        : m_(metrics),
          linesPerPage_(std::max(1, static_cast<int>(std::floor(metrics.PageHeight / metrics.LineHeight))))
    {
        NewPage(true);
    }

    void NewLine()
    {
        if (static_cast<int>(pages_.back().size()) + 1 > linesPerPage_) {
            NewPage(false);
        } else {
            pages_.back().emplace_back();
            x_ = 0;
        }
    }

    void NewPage(bool asked)
    {
        pages_.emplace_back(1);
        asked_.push_back(asked);
        x_ = 0;
    }

    void Tab()
    {
        const double step = 8 * m_.AverageCharWidth;
        // A tab moves on even from a stop: with a step of 8, offset 3 goes to 8 and offset 8 to
        // 16. Past the page's edge it becomes a new line at offset 0.
        x_ = (std::floor(x_ / step) + 1) * step;
        if (x_ > m_.PageWidth) NewLine();
    }

    void Write(QString run)
    {
        while (!run.isEmpty()) {
            qsizetype fit = Fitting(run);
            if (fit == 0) {
                if (x_ > 0) {
                    NewLine();
                    continue;
                }
                // A character wider than the page is taken anyway on an empty line, or the loop
                // would not end.
                fit = 1;
            }
            // Break after the last blank that fits, so that words stay whole.
            if (fit < run.size() && run.at(fit) != QLatin1Char(' ')) {
                const qsizetype blank = run.lastIndexOf(QLatin1Char(' '), fit - 1);
                // On a page 10 wide, "hello brave" fits 10 characters and its blank is at 5, so
                // "hello " is written and "brave" is left over.
                if (blank >= 0) fit = blank + 1;
                else if (x_ > 0) {
                    NewLine();
                    continue;
                }
            }
            const QString piece = run.left(fit);
            pages_.back().back().push_back({x_, piece});
            x_ += m_.Width(piece);
            run.remove(0, fit);
            if (!run.isEmpty()) {
                NewLine();
                // The blanks at a break are not carried to the next line.
                while (run.startsWith(QLatin1Char(' '))) run.remove(0, 1);
            }
        }
    }

    std::vector<PrintPage> Finish()
    {
        for (PrintPage& page : pages_)
            while (!page.empty() && page.back().empty()) page.pop_back();
        // With 3 lines to a page, "a\nb\nc\n" opens a second page for nothing, which goes; one
        // begun by a form feed stays. The first page stays too, so an empty text gives one empty
        // page.
        if (pages_.back().empty() && pages_.size() > 1 && !asked_.back()) pages_.pop_back();
        return std::move(pages_);
    }

private:
    // Leading characters of `run` that fit on the rest of the line.
    qsizetype Fitting(const QString& run) const
    {
        // Binary search that counts on the width not shrinking as characters are added; `mid` is
        // rounded up so that `low = mid` makes progress.
        qsizetype low = 0, high = run.size();
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (x_ + m_.Width(run.left(mid)) <= m_.PageWidth) low = mid;
            else high = mid - 1;
        }
        return low;
    }

    const PrintMetrics& m_;
    const int linesPerPage_;
    std::vector<PrintPage> pages_;
    std::vector<bool> asked_; // page begun by a form feed (or the first page)
    double x_ = 0;
};

} // namespace

std::vector<PrintPage> LayoutPrintText(const QString& text, const PrintMetrics& metrics)
{
    PageWriter writer(metrics);
    QString run;
    // Text is written before the offset moves, and in one stretch so that Write sees whole words.
    const auto flush = [&] {
        writer.Write(run);
        run.clear();
    };
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n': flush(); writer.NewLine(); break;
        case '\r': break;
        case '\f': flush(); writer.NewPage(true); break;
        case '\t': flush(); writer.Tab(); break;
        default: run += c;
        }
    }
    flush();
    return writer.Finish();
}

namespace {

// The marker of a picture's room: the object replacement character and the picture's number,
// which no report holds (the viewer keeps the character out of its text).
QString PictureMarker(std::size_t index) { return QChar(QChar::ObjectReplacementCharacter) + QString::number(index); }

} // namespace

QString TextWithPictureRoom(const QString& text, const std::vector<PictureRoom>& rooms, const PrintMetrics& metrics)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    const bool endsWithLineEnd = text.endsWith(QLatin1Char('\n'));
    // split() gives an empty last entry after a final line end, which is no line of the text.
    if (endsWithLineEnd) lines.removeLast();
    const auto linesPerPage = static_cast<std::size_t>(std::max(1.0, std::floor(metrics.PageHeight / metrics.LineHeight)));
    QString out;
    std::size_t next = 0; // lines of `text` written
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        // `next` does not go back, hence the rooms must come in the order of their lines.
        const std::size_t after = std::min<std::size_t>(rooms[r].AfterLine, static_cast<std::size_t>(lines.size()));
        for (; next < after; ++next) out += lines[static_cast<qsizetype>(next)] + QLatin1Char('\n');
        // Where the marker would stand on its page, laid out as the whole text will be.
        const std::vector<PrintPage> pages = LayoutPrintText(out + PictureMarker(r), metrics);
        std::size_t row = 0;
        if (!pages.empty())
            for (std::size_t l = 0; l < pages.back().size(); ++l)
                if (PictureAt(pages.back()[l]) == r) row = l;
        const auto height = static_cast<std::size_t>(std::max(1, rooms[r].Lines));
        // With 60 lines to a page, a picture of 12 at row 50 moves on (62 > 60), while at row 48
        // it stays. At row 0 a form feed would gain no space and leave an empty page.
        if (row > 0 && row + height > linesPerPage) out += QLatin1Char('\f');
        out += PictureMarker(r) + QLatin1Char('\n');
        for (std::size_t l = 1; l < height; ++l) out += QLatin1Char('\n');
    }
    for (; next < static_cast<std::size_t>(lines.size()); ++next) {
        out += lines[static_cast<qsizetype>(next)];
        if (next + 1 < static_cast<std::size_t>(lines.size()) || endsWithLineEnd) out += QLatin1Char('\n');
    }
    return out;
}

std::optional<std::size_t> PictureAt(const PrintLine& line)
{
    if (line.size() != 1 || !line.front().Text.startsWith(QChar(QChar::ObjectReplacementCharacter))) return std::nullopt;
    bool ok = false;
    const qulonglong index = line.front().Text.mid(1).toULongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::size_t>(index);
}

QString PageFooter(int page, int count)
{
    return QStringLiteral("Page %1 of %2").arg(QLocale::c().toString(page), QLocale::c().toString(count));
}

std::vector<QString> FixedPitchLines(const PrintPage& page)
{
    std::vector<QString> lines;
    for (const PrintLine& line : page) {
        QString text;
        for (const PrintRun& run : line) {
            // Takes offsets as character counts: in "ab", tab, "c" the last run has X 8 and gets 6
            // blanks before it.
            const auto column = static_cast<qsizetype>(std::lround(run.X));
            if (text.size() < column) text += QString(column - text.size(), QLatin1Char(' '));
            text += run.Text;
        }
        lines.push_back(text);
    }
    return lines;
}

} // namespace tarnwick::platform
