#include "viewer/TemplateResults.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCloseEvent>
#include <QPainter>
#include <QMimeData>
#include <QSvgGenerator>
#include <QTextObjectInterface>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QStyleHints>
#include <QTimer>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWindow>

#include "common/FileOutput.h"
#include "platform/FormControls.h"
#include "platform/Platform.h"

namespace tarnwick {

namespace {

constexpr int kClientWidth = 792;
constexpr int kClientHeight = 554;

// A picture in the text area: an object character on a line of its own, its format naming the picture.
constexpr int kPictureObject = QTextFormat::UserObject + 1;
constexpr int kPictureNumber = QTextFormat::UserProperty + 1;
// A picture is shown as a column of slices, one object character on a line each: the text
// area scrolls by lines, and a picture taller than the area in one line could never be seen
// whole. Each slice knows its place (number of slices, this slice).
constexpr int kPictureSlices = QTextFormat::UserProperty + 2;
constexpr int kPictureSlice = QTextFormat::UserProperty + 3;
constexpr double kSliceHeight = 48; // pixels of the picture at its natural size

bool IsPictureLine(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                          [](QChar c) { return c == QChar::ObjectReplacementCharacter; });
}

} // namespace

// Sizes and paints the pictures of the text area: as large as their natural size (a point a
// pixel at 96 dpi) within the area's width.
class PictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    PictureObject(QPlainTextEdit* edit, const std::vector<platform::ReportPicture>& pictures)
        : QObject(edit), edit_(edit), pictures_(pictures)
    {
    }

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        const platform::ReportPicture* picture = Find(format);
        if (!picture) return {1, 1};
        const QSizeF whole = Shown(*picture);
        return {whole.width(), whole.height() / Slices(format)};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override
    {
        const platform::ReportPicture* picture = Find(format);
        if (!picture) return;
        // The whole picture, moved up by the lines of the slices above this one, seen through
        // this slice's line. A line is a little taller than its slice (the font's leading):
        // measured by the lines themselves, the slices join without a seam.
        QAbstractTextDocumentLayout* layout = document->documentLayout();
        QTextBlock line = document->findBlock(position);
        const double height = layout->blockBoundingRect(line).height();
        double above = 0;
        for (int i = format.intProperty(kPictureSlice); i > 0 && line.previous().isValid(); --i) {
            line = line.previous();
            above += layout->blockBoundingRect(line).height();
        }
        painter->save();
        painter->setClipRect(QRectF(rect.left(), rect.top(), rect.width(), std::max(height, rect.height())),
                             Qt::IntersectClip);
        picture->Paint(*painter, QRectF(QPointF(rect.left(), rect.top() - above), Shown(*picture)));
        painter->restore();
    }

    // How many slices a picture is shown in at its natural size.
    static int SliceCount(const platform::ReportPicture& picture)
    {
        return std::max(1, static_cast<int>(std::ceil(picture.Height * 96 / 72 / kSliceHeight)));
    }

private:
    // As large as its natural size within the area's width.
    QSizeF Shown(const platform::ReportPicture& picture) const
    {
        const QSizeF natural(picture.Width * 96 / 72, picture.Height * 96 / 72);
        const double room = std::max(100, edit_->viewport()->width() - 24);
        return natural * std::min(1.0, room / natural.width());
    }
    static int Slices(const QTextFormat& format) { return std::max(1, format.intProperty(kPictureSlices)); }

    const platform::ReportPicture* Find(const QTextFormat& format) const
    {
        const int number = format.intProperty(kPictureNumber);
        if (number < 0 || static_cast<std::size_t>(number) >= pictures_.size()) return nullptr;
        const platform::ReportPicture& picture = pictures_[static_cast<std::size_t>(number)];
        return picture ? &picture : nullptr;
    }

    QPlainTextEdit* edit_;
    const std::vector<platform::ReportPicture>& pictures_;
};

std::vector<QString> TextAreaLines(const QString& text)
{
    std::vector<QString> lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line);
    if (lines.back().isEmpty()) lines.pop_back();
    return lines;
}

QByteArray CrLfText(const QString& text)
{
    QByteArray bytes;
    for (const QString& line : TextAreaLines(text)) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

// A selection's text as plain lines, without the pictures: a picture's lines go whole, and
// no object character is left in the text.
QString PlainSelection(const QString& selectedText)
{
    QString text = selectedText;
    text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    QStringList lines;
    for (QString& line : text.split(QChar::ParagraphSeparator)) {
        if (IsPictureLine(line)) continue;
        line.remove(QChar::ObjectReplacementCharacter);
        lines.push_back(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// The results' text area: what it copies or drags is the plain text of the selection.
class ResultsTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        auto* data = new QMimeData;
        data->setText(PlainSelection(textCursor().selectedText()));
        return data;
    }
};

TfrmTemplateResults::TfrmTemplateResults(platform::Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), platform_(platform)
{
    setObjectName(QStringLiteral("frmTemplateResults"));
    setWindowTitle(QStringLiteral("Output"));
    QFont base = font();
    base.setPixelSize(13);
    setFont(base);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    mnuPrinterOptions = MainMenu1->addMenu(QStringLiteral("&Printer options..."));
    mnuPrint = mnuPrinterOptions->addAction(QStringLiteral("Print &All"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrintSelection = mnuPrinterOptions->addAction(QStringLiteral("Print &Selection"));
    mnuPrintSelection->setObjectName(QStringLiteral("mnuPrintSelection"));
    layout->setMenuBar(MainMenu1);

    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("frmTemplateResultsClient"));
    client->setFixedSize(kClientWidth, kClientHeight);
    scrollClient_ = ScrollingClient(this, client);

    Panel1 = new QFrame(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(12, 2, 765, 468);

    memoResults = new ResultsTextEdit(Panel1);
    memoResults->setObjectName(QStringLiteral("memoResults"));
    memoResults->setAccessibleName(QStringLiteral("Results"));
    memoResults->setGeometry(8, 8, 749, 452);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(12);
    memoResults->setFont(courier);
    memoResults->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoResults->setTabChangesFocus(true);
    // The selection stays highlighted while the focus is elsewhere (a menu, a button).
    QPalette palette = memoResults->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    memoResults->setPalette(palette);
    EndTextDragsCleanly(memoResults);
    pictureHandler_ = new PictureObject(memoResults, pictures_);
    memoResults->document()->documentLayout()->registerHandler(kPictureObject, pictureHandler_);

    Panel2 = new QFrame(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setGeometry(12, 482, 765, 49);

    cmdSaveOutput = MakeButton(client, "cmdSaveOutput", "&Save Output", {28, 488, 161, 37});
    cmdClearResults = MakeButton(client, "cmdClearResults", "C&lear Results", {220, 488, 161, 37});
    cmdReturn = MakeButton(client, "cmdReturn", "&Return to Worksheet", {411, 488, 161, 37});
    cmdExit = MakeButton(client, "cmdExit", "E&xit", {603, 488, 161, 37});

    setTabOrder(memoResults, cmdSaveOutput);
    setTabOrder(cmdSaveOutput, cmdClearResults);
    setTabOrder(cmdClearResults, cmdReturn);
    setTabOrder(cmdReturn, cmdExit);

    connect(cmdSaveOutput, &QPushButton::clicked, this, &TfrmTemplateResults::cmdSaveOutputClick);
    connect(cmdClearResults, &QPushButton::clicked, this, &TfrmTemplateResults::cmdClearResultsClick);
    connect(cmdReturn, &QPushButton::clicked, this, &TfrmTemplateResults::cmdReturnClick);
    connect(cmdExit, &QPushButton::clicked, this, &TfrmTemplateResults::cmdExitClick);
    connect(mnuPrint, &QAction::triggered, this, &TfrmTemplateResults::mnuPrintClick);
    connect(mnuPrintSelection, &QAction::triggered, this, &TfrmTemplateResults::mnuPrintSelectionClick);

    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TfrmTemplateResults::OpenPrinterMenu);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    FitToScreen(this, scrollClient_);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FitToScreen(this, scrollClient_);
    cmdReturn->setFocus();
    FormCreate();
}

std::vector<std::string> TfrmTemplateResults::ResultLines() const
{
    std::vector<std::string> lines;
    for (const QString& line : TextAreaLines(ReportText())) lines.push_back(line.toStdString());
    return lines;
}

QString TfrmTemplateResults::ReportText() const
{
    if (pictures_.empty()) return memoResults->toPlainText();
    QStringList lines;
    for (QTextBlock block = memoResults->document()->begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        if (IsPictureLine(text)) continue;
        text.remove(QChar::ObjectReplacementCharacter);
        lines.push_back(text);
    }
    return lines.join(QLatin1Char('\n'));
}

std::vector<platform::PrintPicture> TfrmTemplateResults::PlacedPictures() const
{
    std::vector<platform::PrintPicture> placed;
    if (pictures_.empty()) return placed;
    std::size_t line = 0;
    int previous = -1; // the picture whose slice the line before showed
    for (QTextBlock block = memoResults->document()->begin(); block.isValid(); block = block.next()) {
        if (!IsPictureLine(block.text())) {
            ++line;
            previous = -1;
            continue;
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const int number = format.intProperty(kPictureNumber);
            if (format.objectType() != kPictureObject || number < 0 || static_cast<std::size_t>(number) >= pictures_.size())
                continue;
            // A picture's column of slices is one picture; its first slice, or the first one
            // left of a column cut by an edit, places it.
            for (int c = 0; c < it.fragment().length(); ++c) {
                if (number != previous || format.intProperty(kPictureSlice) == 0)
                    placed.push_back({line, pictures_[static_cast<std::size_t>(number)]});
                previous = number;
            }
        }
    }
    return placed;
}

std::vector<platform::ReportPicture> TfrmTemplateResults::Pictures() const
{
    std::vector<platform::ReportPicture> pictures;
    for (platform::PrintPicture& p : PlacedPictures()) pictures.push_back(std::move(p.Picture));
    return pictures;
}

std::vector<std::string> TfrmTemplateResults::PictureFileNames(const std::string& reportPath, std::size_t count)
{
    const std::filesystem::path report(reportPath);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::filesystem::path name = report;
        std::string stem = report.stem().string();
        if (i > 0) stem.append("-").append(std::to_string(i + 1));
        // A report saved as .svg keeps its name: its picture goes beside it under another.
        if (report.extension() == ".svg") stem += "-chart";
        name.replace_filename(stem + ".svg");
        names.push_back(name.string());
    }
    return names;
}

void TfrmTemplateResults::AddResultLines(const std::vector<std::string>& lines)
{
    QString text;
    const QString current = memoResults->toPlainText();
    if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    for (const std::string& line : lines) {
        text += QString::fromStdString(line);
        text += QLatin1Char('\n');
    }
    QTextCursor cursor(memoResults->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, QTextCharFormat());
    memoResults->setTextCursor(cursor);
    memoResults->ensureCursorVisible();
}

void TfrmTemplateResults::AddResultLines(const std::vector<std::string>& lines, platform::ReportPicture picture)
{
    AddResultLines(lines);
    if (!picture) return;
    const int slices = PictureObject::SliceCount(picture);
    pictures_.push_back(std::move(picture));
    QTextCharFormat format;
    format.setObjectType(kPictureObject);
    format.setProperty(kPictureNumber, static_cast<int>(pictures_.size() - 1));
    format.setProperty(kPictureSlices, slices);
    QTextCursor cursor(memoResults->document());
    cursor.movePosition(QTextCursor::End);
    for (int i = 0; i < slices; ++i) {
        format.setProperty(kPictureSlice, i);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
    }
    memoResults->setTextCursor(cursor);
    memoResults->ensureCursorVisible();
}

void TfrmTemplateResults::FormCreate() { memoResults->clear(); }

void TfrmTemplateResults::FormShow()
{
    raise();
    activateWindow();
}

void TfrmTemplateResults::cmdSaveOutputClick() { SaveOutput(); }

namespace {

// True when `a` and `b` name the same file, or would once `a` is written.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

} // namespace

bool TfrmTemplateResults::SaveOutput()
{
    if (ReportText().trimmed().isEmpty()) {
        platform_.Warning(kNothingToSave);
        return false;
    }
    std::optional<std::string> path;
    for (;;) {
        path = platform_.SaveFileName();
        if (!path) return false;
        bool taken = false;
        if (protectedFiles_)
            for (const std::string& file : protectedFiles_())
                if (!file.empty() && SameFile(*path, file)) taken = true;
        if (!taken) break;
        platform_.Warning(kNotOverControlData);
    }
    const QByteArray bytes = CrLfText(ReportText());
    try {
        WriteFileReplacing(*path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const FileOutputError& error) {
        platform_.Error("Could not save the results to " + *path + " (" + error.Reason() + ").");
        return false;
    }
    // Each picture beside the report as an SVG, drawn by the same painting as on screen.
    const std::vector<platform::ReportPicture> pictures = Pictures();
    const std::vector<std::string> names = PictureFileNames(*path, pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        bool taken = false;
        if (protectedFiles_)
            for (const std::string& file : protectedFiles_())
                if (!file.empty() && SameFile(names[i], file)) taken = true;
        if (taken) {
            platform_.Error("The chart was not saved: " + names[i] + " is the control-data file.");
            return false;
        }
        QByteArray svg;
        {
            QBuffer buffer(&svg);
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setTitle(QString::fromStdString(pictures[i].Title));
            generator.setDescription(QString::fromStdString(pictures[i].Description));
            generator.setResolution(72);
            const QSizeF size(pictures[i].Width, pictures[i].Height);
            generator.setSize(size.toSize());
            generator.setViewBox(QRectF(QPointF(0, 0), size));
            QPainter painter(&generator);
            pictures[i].Paint(painter, QRectF(QPointF(0, 0), size));
        }
        try {
            WriteFileReplacing(names[i], std::string_view(svg.constData(), static_cast<std::size_t>(svg.size())));
        } catch (const FileOutputError& error) {
            platform_.Error("The results were saved to " + *path + ", but the chart could not be saved to " +
                            names[i] + " (" + error.Reason() + ").");
            return false;
        }
    }
    memoResults->document()->setModified(false);
    return true;
}

bool TfrmTemplateResults::HasUnsavedResults() const
{
    return memoResults->document()->isModified() && !ReportText().trimmed().isEmpty();
}

bool TfrmTemplateResults::SettleUnsavedResults()
{
    if (!HasUnsavedResults()) return true;
    switch (platform_.AskToSave(kUnsavedQuestion)) {
    case platform::SaveAnswer::Save: return SaveOutput();
    case platform::SaveAnswer::Discard: return true;
    case platform::SaveAnswer::Cancel: break;
    }
    return false;
}

void TfrmTemplateResults::cmdClearResultsClick()
{
    if (!SettleUnsavedResults()) return;
    memoResults->clear();
    pictures_.clear();
    memoResults->document()->setModified(false);
}

void TfrmTemplateResults::cmdReturnClick()
{
    hide();
    if (worksheet_) worksheet_->show();
}

void TfrmTemplateResults::cmdExitClick()
{
    // With unsaved results the one question is whether to save them; Cancel stays.
    if (HasUnsavedResults()) {
        if (SettleUnsavedResults()) platform_.Terminate();
        return;
    }
    if (platform_.Confirm(kExitQuestion)) platform_.Terminate();
}

void TfrmTemplateResults::mnuPrintClick()
{
    if (ReportText().trimmed().isEmpty()) {
        platform_.Warning(kNothingToPrint);
        return;
    }
    platform_.PrintText((ReportText() + QLatin1Char('\n')).toStdString(), PlacedPictures());
}

void TfrmTemplateResults::mnuPrintSelectionClick()
{
    const QString selection = PlainSelection(memoResults->textCursor().selectedText());
    if (selection.isEmpty()) {
        platform_.Warning(kNoSelectionMessage);
        return;
    }
    platform_.PrintText((selection + QLatin1Char('\n')).toStdString());
}

bool TfrmTemplateResults::AcceptsClicks() const
{
    return !shown_.isValid() || shown_.elapsed() >= QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void TfrmTemplateResults::OpenPrinterMenu()
{
    MainMenu1->setActiveAction(mnuPrinterOptions->menuAction());
    // With its first item highlighted, as a menu opened from the keyboard has it, so that the
    // first Enter prints (the menu bar opens it without one).
    if (mnuPrinterOptions->isVisible() && !mnuPrinterOptions->activeAction())
        mnuPrinterOptions->setActiveAction(mnuPrint);
}

bool TfrmTemplateResults::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees a click before Qt gives the clicked widget the focus, which a filter on
    // the widget cannot undo.
    if (watched == windowHandle()) {
        const QEvent::Type type = event->type();
        return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                type == QEvent::MouseButtonRelease) && !AcceptsClicks();
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        altAlone_ = false;
        return !AcceptsClicks();
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        altAlone_ = key->key() == Qt::Key_Alt && !key->isAutoRepeat();
        break;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Alt pressed and released alone opens the menu, as on the desktops the program comes from.
        // After the menu bar has seen the key too (some styles give it the focus on Alt).
        if (key->key() == Qt::Key_Alt && altAlone_ && !key->isAutoRepeat()) {
            altAlone_ = false;
            QTimer::singleShot(0, this, [this] {
                if (!mnuPrinterOptions->isVisible()) OpenPrinterMenu();
            });
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmTemplateResults::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    // Once the window manager has framed the window, its frame is known.
    QTimer::singleShot(0, this, [this] { FitToScreen(this, scrollClient_); });
    shown_.start();
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    // Show the focus from the start, as after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    platform::WithoutTitleBarButtons(this);
    FormShow();
}

void TfrmTemplateResults::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmTemplateResults::closeEvent(QCloseEvent* event)
{
    // Only Exit ends the program; the window system's close request (Alt+F4) is refused,
    // except that with unsaved results it asks, as Exit does, and ends the program unless
    // the answer is Cancel.
    event->ignore();
    if (HasUnsavedResults() && SettleUnsavedResults()) platform_.Terminate();
}

void TfrmTemplateResults::ShowProgramCaption()
{
    setWindowTitle(QString::fromLatin1(kResultsCaptionPrefix) + QString::fromStdString(identity_.ProgramTitle));
}

} // namespace tarnwick

#include "TemplateResults.moc"
