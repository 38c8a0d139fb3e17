/*
 * Implements the results window, where reports pile up in one editable text area to be saved,
 * printed or cleared. Other code appends lines through AddResultLines; saving and printing read
 * the text back from the area, so they include whatever the user has edited. The document's
 * modified flag, together with non-blank text, marks unsaved results, and clearing, Exit and a
 * close request go through SettleUnsavedResults before that text can be lost. An event filter on
 * the window and its widgets ignores mouse clicks just after the window appears and opens the
 * printer menu when Alt is tapped alone.
 */
#include "results/TemplateResults.h"

#include <filesystem>
#include <system_error>

#include <QCloseEvent>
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

// The panels and buttons are placed at fixed coordinates inside this area, so a change of size
// means moving them too.
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 554;

} // namespace

// A final newline ends the last line and does not start another: "a\nb\n" gives two lines, while
// "a\n\n" gives "a" and one empty line. Empty text gives no lines.
std::vector<QString> TextAreaLines(const QString& text)
{
    std::vector<QString> lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line);
    if (lines.back().isEmpty()) lines.pop_back();
    return lines;
}

// Each line gets its ending, the last one included, so "a\nb" and "a\nb\n" produce the same bytes.
// The text is UTF-8 without a byte order mark.
QByteArray CrLfText(const QString& text)
{
    QByteArray bytes;
    for (const QString& line : TextAreaLines(text)) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

// Qt's selectedText separates paragraphs with U+2029 instead of a newline, and the printer needs
// ordinary line ends.
QString PlainSelection(const QString& selectedText)
{
    QString text = selectedText;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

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
    // The window keeps the size of its contents and cannot be resized, which the fixed coordinates
    // below rely on.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    mnuPrinterOptions = MainMenu1->addMenu(QStringLiteral("&Printer options..."));
    mnuPrint = mnuPrinterOptions->addAction(QStringLiteral("Print &All"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrintSelection = mnuPrinterOptions->addAction(QStringLiteral("Print &Selection"));
    mnuPrintSelection->setObjectName(QStringLiteral("mnuPrintSelection"));
    layout->setMenuBar(MainMenu1);

    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    layout->addWidget(client);

    Panel1 = new QFrame(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(12, 2, 765, 468);

    memoResults = new QPlainTextEdit(Panel1);
    memoResults->setObjectName(QStringLiteral("memoResults"));
    memoResults->setAccessibleName(QStringLiteral("Results"));
    memoResults->setGeometry(8, 8, 749, 452);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(12);
    memoResults->setFont(courier);
    // Wrapping affects the display only: toPlainText, which saving and printing use, has no line
    // break where a long line wraps.
    memoResults->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons instead of typing a tab into the results.
    memoResults->setTabChangesFocus(true);
    // The selection stays highlighted while the focus is elsewhere (a menu, a button).
    QPalette palette = memoResults->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    memoResults->setPalette(palette);
    EndTextDragsCleanly(memoResults);

    Panel2 = new QFrame(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setGeometry(12, 482, 765, 49);

    // The ampersands give Alt+S, Alt+L, Alt+R and Alt+X, and the menu takes Alt+P. The letters
    // must stay different, since Qt treats a shared one as ambiguous and clicks neither button.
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
    // This has to follow the creation of the widgets, as findChildren sees only those that exist;
    // one added later would need the filter installed separately.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // The size is settled first, because the centring uses rect().
    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    cmdReturn->setFocus();
    FormCreate();
}

std::vector<std::string> TfrmTemplateResults::ResultLines() const
{
    std::vector<std::string> lines;
    for (const QString& line : TextAreaLines(memoResults->toPlainText())) lines.push_back(line.toStdString());
    return lines;
}

// Appends at the end wherever the user's caret or selection is. The insertion also marks the
// document as modified, which makes the results count as unsaved.
void TfrmTemplateResults::AddResultLines(const std::vector<std::string>& lines)
{
    QString text;
    const QString current = memoResults->toPlainText();
    // The user may have edited the text and left its last line without an end; the extra newline
    // keeps the report from running on from it.
    if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    for (const std::string& line : lines) {
        text += QString::fromStdString(line);
        text += QLatin1Char('\n');
    }
    // A separate cursor leaves the user's selection out of the insertion. The visible cursor is
    // moved to the end only afterwards, to scroll the new report into view.
    QTextCursor cursor(memoResults->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    memoResults->setTextCursor(cursor);
    memoResults->ensureCursorVisible();
}

void TfrmTemplateResults::AddResultLines(const std::vector<std::string>& lines, platform::ReportPicture picture)
{
    const QString current = memoResults->toPlainText();
    // The block where the report will start, worked out before the text is added. An empty area
    // has one block, giving 0; text ending in a newline has an empty last block, which the report
    // fills. For "a\nb" the last block is 1 and already in use, so the report starts at 2.
    int first = memoResults->document()->blockCount() - 1;
    if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n'))) ++first;
    AddResultLines(lines);
    if (picture) pictures_.push_back({first, std::move(picture)});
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
    // The first test sees through links but needs files that exist. The second compares resolved
    // paths, which also works for a file that has yet to be written.
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

} // namespace

// Returns true only once the file is written. A cancelled dialog, a blank text area or a failed
// write gives false, which SettleUnsavedResults passes on so that its callers keep the text.
bool TfrmTemplateResults::SaveOutput()
{
    if (memoResults->toPlainText().trimmed().isEmpty()) {
        platform_.Warning(kNothingToSave);
        return false;
    }
    std::optional<std::string> path;
    // Asks again after each refused name, until the user picks a file that is not protected or
    // cancels. The list of protected files is fetched anew on each round, and empty names in it
    // are skipped.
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
    const QByteArray bytes = CrLfText(memoResults->toPlainText());
    try {
        WriteFileReplacing(*path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const FileOutputError& error) {
        platform_.Error("Could not save the results to " + *path + " (" + error.Reason() + ").");
        return false;
    }
    // Reached only after a successful write, so results that failed to save still count as
    // unsaved.
    memoResults->document()->setModified(false);
    return true;
}

bool TfrmTemplateResults::HasUnsavedResults() const
{
    // Blank text does not count: SaveOutput refuses it, so answering Save to the question could
    // never succeed.
    return memoResults->document()->isModified() && !memoResults->toPlainText().trimmed().isEmpty();
}

// True means the caller may go on and drop the text: nothing was unsaved, it has been saved, or
// the user chose to discard it. Choosing Save and then cancelling the file dialog gives false, as
// Cancel does.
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
    memoResults->document()->setModified(false);
}

void TfrmTemplateResults::cmdReturnClick()
{
    // Hidden and not closed, since closeEvent refuses to close; the results are still there when
    // the window is shown again.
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
    if (memoResults->toPlainText().trimmed().isEmpty()) {
        platform_.Warning(kNothingToPrint);
        return;
    }
    platform_.PrintText((memoResults->toPlainText() + QLatin1Char('\n')).toStdString());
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

// Keeps the second click of a double click that brought this window up from pressing a button that
// appears under the pointer. With an interval of 400 ms, a click 150 ms after showing is ignored
// and one at 450 ms counts. Before the first show the timer is not valid and clicks are accepted.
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
        // Returning true here swallows the click for the whole window; other events of the window
        // pass through untouched.
        const QEvent::Type type = event->type();
        return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                type == QEvent::MouseButtonRelease) && !AcceptsClicks();
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        // A click while Alt is held means that Alt was not pressed alone, so its release must not
        // open the menu.
        altAlone_ = false;
        return !AcceptsClicks();
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any other key clears the flag, so Alt+S does not open the menu as well. A repeat of a
        // held Alt clears it too: only a short tap counts.
        altAlone_ = key->key() == Qt::Key_Alt && !key->isAutoRepeat();
        break;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Alt pressed and released alone opens the menu, as on the desktops the program comes from.
        // After the menu bar has seen the key too (some styles give it the focus on Alt).
        if (key->key() == Qt::Key_Alt && altAlone_ && !key->isAutoRepeat()) {
            // Cleared at once because a release that a widget does not accept goes on to its
            // parents, which carry the same filter and would open the menu again.
            altAlone_ = false;
            // Runs once the current event has been handled. Tying the timer to this window drops
            // the call if the window is destroyed first, and the visibility test leaves a menu
            // that is already open alone.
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
    // A spontaneous show comes from the window system, such as a restore from the minimised state,
    // and must not start the click delay again.
    if (event->spontaneous()) return;
    shown_.start();
    // The native window exists by now, which it need not in the constructor. Installing the same
    // filter at each show is harmless, as Qt keeps only one entry for it.
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    // Show the focus from the start, as after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    platform::WithoutTitleBarButtons(this);
    FormShow();
}

void TfrmTemplateResults::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event arrives on losing activation as well as on gaining it; only the gain counts.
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

} // namespace tarnwick
