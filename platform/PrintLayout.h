#pragma once
// Page layout of the printer's text output.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

namespace tarnwick::platform {

// A piece of text at horizontal offset X on its line.
struct PrintRun {
    double X = 0;
    QString Text;
};
using PrintLine = std::vector<PrintRun>;
using PrintPage = std::vector<PrintLine>;

// Measures of the printer's font and page, all in the same unit.
struct PrintMetrics {
    std::function<double(const QString&)> Width; // advance of a text
    double AverageCharWidth = 1;
    double PageWidth = 1;
    double LineHeight = 1;
    double PageHeight = 1;
};

// Pages of `text` written from the top left: LF new line, CR ignored, FF new page, TAB to
// the next multiple of 8 average character widths, a line wider than the page continued
// on the next line (after its last blank that fits, or mid-word for a word wider than the
// line), a new page when the next line would not fit. Empty lines at the end
// of a page are dropped, and so is a last page that only they began.
std::vector<PrintPage> LayoutPrintText(const QString& text, const PrintMetrics& metrics);

// Room for a picture in a printed text: after the text's first `AfterLine` lines, `Lines` lines high.
struct PictureRoom {
    std::size_t AfterLine = 0;
    int Lines = 1;
};
// A picture takes at most this share of a page's height.
inline constexpr double kPictureShareOfPage = 0.9;

// The text with room for each picture: after its line, a line that holds only its marker
// (PictureAt) and `Lines` - 1 empty lines, moved to a new page (a form feed) where the rest of
// the page would not hold them. Rooms in the order of their lines.
QString TextWithPictureRoom(const QString& text, const std::vector<PictureRoom>& rooms, const PrintMetrics& metrics);

// The picture whose room a laid-out line begins, if it is such a line.
std::optional<std::size_t> PictureAt(const PrintLine& line);

// The foot of printed page `page` of `count`: "Page 1 of 3".
QString PageFooter(int page, int count);

// A page as plain lines for a fixed-pitch font of one unit per character.
std::vector<QString> FixedPitchLines(const PrintPage& page);

} // namespace tarnwick::platform
