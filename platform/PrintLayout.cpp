#include "platform/PrintLayout.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

namespace tarnwick::platform {

namespace {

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
                fit = 1;
            }
            // Break after the last blank that fits, so that words stay whole.
            if (fit < run.size() && run.at(fit) != QLatin1Char(' ')) {
                const qsizetype blank = run.lastIndexOf(QLatin1Char(' '), fit - 1);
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
        if (pages_.back().empty() && pages_.size() > 1 && !asked_.back()) pages_.pop_back();
        return std::move(pages_);
    }

private:
    // Leading characters of `run` that fit on the rest of the line.
    qsizetype Fitting(const QString& run) const
    {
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
            const auto column = static_cast<qsizetype>(std::lround(run.X));
            if (text.size() < column) text += QString(column - text.size(), QLatin1Char(' '));
            text += run.Text;
        }
        lines.push_back(text);
    }
    return lines;
}

} // namespace tarnwick::platform
