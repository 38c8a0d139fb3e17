/*
 * Shows a square grid of correlations kept as text: the cells below the diagonal are edited and
 * checked, the diagonal is fixed at 1 and the upper cells mirror the lower. Typed, pasted and
 * loaded values change a lower cell, and the grid's itemChanged signal copies it upward. BuildGrid
 * lays out the cells with signals blocked, so it fills both halves itself. An open editor holds
 * text the grid does not have yet, so Return, Clear, a resize, a block paste and a file load call
 * FinishEditing first. Return checks the texts and, if they pass, stores the matrix and emits
 * MatrixAccepted.
 */
#include "worksheet/MatrixWindow.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "checks/InputChecks.h"
#include "matrix/MatrixText.h"
#include "platform/Platform.h"
#include "worksheet/NumericField.h"

namespace tarnwick {

namespace {

constexpr int kCellMaxLength = kMatrixCellMaxLength;
// The default width of a column and the least one BuildGrid gives it, in pixels.
constexpr int kCellWidth = 64;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A text with its final line end dropped, as a copied cell or row brings it along.
QString WithoutLineEnd(QString text)
{
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

} // namespace

MatrixButton::MatrixButton(QWidget* parent) : QPushButton(QStringLiteral("Correlation matrix..."), parent)
{
    setObjectName(QStringLiteral("cmdMatrix"));
}

ClearMatrixButton::ClearMatrixButton(QWidget* parent) : QPushButton(QStringLiteral("&Clear"), parent)
{
    setObjectName(QStringLiteral("cmdClearMatrix"));
}

ReturnMatrixButton::ReturnMatrixButton(QWidget* parent) : QPushButton(QStringLiteral("&Return"), parent)
{
    setObjectName(QStringLiteral("cmdReturnMatrix"));
}

// The rules told here are kept by other code: BuildGrid fixes the diagonal, PasteBlock fills from
// the selected cell, and cmdReadMatrixClick reads the file. A change to one of them needs a change
// to this text.
QString MatrixHelpText()
{
    return QStringLiteral(
        "Entering the correlation matrix\n\n"
        "Type each correlation below the diagonal; the diagonal is fixed at 1 and the cells above it "
        "repeat the ones below as you type. Paste (Ctrl+V or Shift+Insert) a block of numbers copied "
        "from a spreadsheet or a manual's table: it fills the grid from the selected cell, and a whole "
        "matrix or its lower triangle fills the whole grid.\n\n"
        "Reading the matrix from a file\n\n"
        "Press \"Read from file...\" and choose a text file saved from a spreadsheet as CSV (commas), "
        "as text with tabs (TSV), or with semicolons and decimal commas. The file holds the full matrix, "
        "one row per line, or only its lower triangle, with or without the diagonal of ones. It may have "
        "a header row of the variables' names and a first column of names; they must then be the same "
        "names in the same order as on the worksheet. Blank lines are ignored.\n\n"
        "Return checks the matrix: every correlation must be a number between -1 and 1, and together "
        "they must be possible (the matrix must be positive definite).");
}

// Editors for the cells below the diagonal, filtered like the worksheet's fields; the cell
// above the diagonal follows each key.
class MatrixWindow::CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(MatrixWindow* window) : QStyledItemDelegate(window), window_(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("MatrixCellEditor"));
        MakeNumericEditor(editor, kCellMaxLength);
        // The window sees the editor's key presses through this filter and handles them in
        // FilterEditorKey.
        editor->installEventFilter(window_);
        const int row = index.row(), column = index.column();
        // The cell is captured when the editor opens, since the grid's own item gets the text only
        // on commit. An editor at row 2, column 0 writes each change to row 0, column 2; the
        // itemChanged this raises is ignored because that cell is above the diagonal.
        connect(editor, &QLineEdit::textChanged, window_, [this, row, column](const QString& text) {
            if (QTableWidgetItem* mirror = window_->grdMatrix->item(column, row)) mirror->setText(text);
        });
        return editor;
    }

    // Ends the editor at once, keeping its text.
    void Finish(QLineEdit* editor)
    {
        // The commit comes first: it has the view write the editor's text to the cell, and closing
        // gives the editor up.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    MatrixWindow* window_;
};

MatrixWindow::MatrixWindow(platform::Platform& platform, int size, std::vector<std::string> names, QWidget* parent)
    : QWidget(parent, Qt::Window), platform_(platform), notifier_(platform)
{
    setObjectName(QStringLiteral("frmMatrix"));
    setWindowTitle(QString::fromLatin1(kMatrixWindowTitle));
    // While this window is shown, the application's other windows take no input.
    setWindowModality(Qt::ApplicationModal);

    grdMatrix = new QTableWidget(this);
    grdMatrix->setObjectName(QStringLiteral("grdMatrix"));
    grdMatrix->setAccessibleName(QStringLiteral("Correlations"));
    // The grid does not own its delegate; the window does, as its parent. FinishEditing and
    // PasteIntoEditor cast the grid's delegate to CellDelegate without a test, so no other kind
    // may be set here.
    grdMatrix->setItemDelegate(new CellDelegate(this));
    grdMatrix->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    grdMatrix->horizontalHeader()->setDefaultSectionSize(kCellWidth);
    grdMatrix->installEventFilter(this);
    // Changes on or above the diagonal stop at the first test, so a mirrored text raises no
    // further copying. A new text at row 2, column 1 goes to row 1, column 2, unless the editor
    // has already put the same text there.
    connect(grdMatrix, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->row() <= item->column()) return;
        if (QTableWidgetItem* mirror = grdMatrix->item(item->column(), item->row());
            mirror && mirror->text() != item->text())
            mirror->setText(item->text());
    });

    // The four buttons at the foot use the access keys F, H, C and R; a new button needs a letter
    // of its own.
    cmdReadMatrix = new QPushButton(QStringLiteral("Read from &file..."), this);
    cmdReadMatrix->setObjectName(QStringLiteral("cmdReadMatrix"));
    cmdMatrixHelp = new QPushButton(QStringLiteral("&Help..."), this);
    cmdMatrixHelp->setObjectName(QStringLiteral("cmdMatrixHelp"));
    cmdClearMatrix = new ClearMatrixButton(this);
    cmdReturnMatrix = new ReturnMatrixButton(this);
    connect(cmdReadMatrix, &QPushButton::clicked, this, &MatrixWindow::cmdReadMatrixClick);
    connect(cmdMatrixHelp, &QPushButton::clicked, this, &MatrixWindow::cmdMatrixHelpClick);
    connect(cmdClearMatrix, &QPushButton::clicked, this, &MatrixWindow::cmdClearMatrixClick);
    connect(cmdReturnMatrix, &QPushButton::clicked, this, &MatrixWindow::cmdReturnMatrixClick);

    pnlMatrixHelp = new QFrame(this);
    pnlMatrixHelp->setObjectName(QStringLiteral("pnlMatrixHelp"));
    pnlMatrixHelp->setFrameStyle(QFrame::Panel | QFrame::Raised);
    lblMatrixHelp = new QLabel(MatrixHelpText(), pnlMatrixHelp);
    lblMatrixHelp->setObjectName(QStringLiteral("lblMatrixHelp"));
    lblMatrixHelp->setWordWrap(true);
    cmdCloseMatrixHelp = new QPushButton(QStringLiteral("Close Help"), pnlMatrixHelp);
    cmdCloseMatrixHelp->setObjectName(QStringLiteral("cmdCloseMatrixHelp"));
    connect(cmdCloseMatrixHelp, &QPushButton::clicked, this, &MatrixWindow::cmdCloseMatrixHelpClick);
    auto* helpLayout = new QVBoxLayout(pnlMatrixHelp);
    helpLayout->addWidget(lblMatrixHelp);
    helpLayout->addWidget(cmdCloseMatrixHelp, 0, Qt::AlignHCenter);
    pnlMatrixHelp->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdReadMatrix);
    buttons->addWidget(cmdMatrixHelp);
    buttons->addStretch();
    buttons->addWidget(cmdClearMatrix);
    buttons->addWidget(cmdReturnMatrix);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdMatrix, 1);
    layout->addWidget(pnlMatrixHelp);
    layout->addLayout(buttons);
    // Tab moves between the cells, as in a spreadsheet; Ctrl+Tab leaves the grid for the buttons.
    setTabOrder(grdMatrix, cmdReadMatrix);
    setTabOrder(cmdReadMatrix, cmdMatrixHelp);
    setTabOrder(cmdMatrixHelp, cmdClearMatrix);
    setTabOrder(cmdClearMatrix, cmdReturnMatrix);

    // BuildGrid takes the headings from names_, so the names must be in place before it runs. An
    // old size of 0 means that there are no texts to carry over and the cells off the diagonal
    // start empty.
    names_ = std::move(names);
    BuildGrid(size, {}, 0);
}

// The grid's row count is the one record of the size, so it is the size after BuildGrid's clamping
// and may differ from the one asked for.
int MatrixWindow::Size() const { return grdMatrix->rowCount(); }

// The index widget of the current cell is its open editor. With none open the cast gives null and
// nothing happens, so callers need not ask first.
void MatrixWindow::FinishEditing()
{
    if (auto* editor = qobject_cast<QLineEdit*>(grdMatrix->indexWidget(grdMatrix->currentIndex())))
        static_cast<CellDelegate*>(grdMatrix->itemDelegate())->Finish(editor);
}

// Copies the texts out before the grid is rebuilt, because BuildGrid clears every item.
// Correlations between variables that fit both sizes stay by position, not by name; those of
// dropped rows are lost.
void MatrixWindow::SetSize(int size, std::vector<std::string> names)
{
    FinishEditing();
    const int old = Size();
    // Row by row, old texts to a row: with an old size of 3, the cell at row 2, column 1 is at 2 *
    // 3 + 1 = 7.
    std::vector<std::string> texts(static_cast<std::size_t>(old * old));
    for (int i = 0; i < old; ++i)
        for (int j = 0; j < old; ++j) texts[static_cast<std::size_t>(i * old + j)] = CellText(i, j);
    names_ = std::move(names);
    BuildGrid(size, texts, old);
}

void MatrixWindow::BuildGrid(int size, const std::vector<std::string>& oldTexts, int oldSize)
{
    size = std::clamp(size, matrix::kMinMatrixSize, matrix::kMaxMatrixSize);
    // Held to the end of the method, so that filling the cells does not run the itemChanged
    // mirroring while half of the items are still to be made.
    const QSignalBlocker block(grdMatrix);
    grdMatrix->clear();
    grdMatrix->setRowCount(size);
    grdMatrix->setColumnCount(size);
    QStringList headers;
    // Names serve as headings only when there is one for each row of the clamped size; otherwise
    // the rows and columns are numbered from 1.
    for (int i = 0; i < size; ++i)
        headers << (static_cast<int>(names_.size()) == size ? Q(names_[static_cast<std::size_t>(i)]) : QString::number(i + 1));
    grdMatrix->setHorizontalHeaderLabels(headers);
    grdMatrix->setVerticalHeaderLabels(headers);
    const QBrush fixed = palette().brush(QPalette::Disabled, QPalette::Window);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            auto* item = new QTableWidgetItem;
            if (i == j) {
                item->setText(QStringLiteral("1"));
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setBackground(fixed);
            } else {
                // Both halves are filled from the old lower half: the cells (0, 2) and (2, 0) both
                // read row 2, column 0. The lower row is the larger index, so testing it against
                // the old size covers the column too, and a new variable's cells stay empty.
                const int lowRow = std::max(i, j), lowColumn = std::min(i, j);
                if (lowRow < oldSize)
                    item->setText(Q(oldTexts[static_cast<std::size_t>(lowRow * oldSize + lowColumn)]));
                // Upper cells can be selected but not edited, so that typing has one place to go;
                // a paste or Delete there is turned to the lower cell by SetLower.
                if (i < j) {
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                    item->setBackground(fixed);
                } else {
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
                }
            }
            grdMatrix->setItem(i, j, item);
        }
    // Starts on the first cell below the diagonal, which can be typed into at once.
    grdMatrix->setCurrentCell(size > 1 ? 1 : 0, 0);
    // Each column as wide as its name in the header's font, and never narrower than a cell.
    const QFontMetrics metrics(grdMatrix->horizontalHeader()->font());
    int columns = 0;
    for (int j = 0; j < size; ++j) {
        const int width = std::max(kCellWidth, metrics.horizontalAdvance(headers[j]) + 2 * metrics.averageCharWidth() + 8);
        grdMatrix->setColumnWidth(j, width);
        columns += width;
    }
    const int rowHeader = std::max(grdMatrix->verticalHeader()->sizeHint().width(), metrics.averageCharWidth() * 4);
    // Five columns of 64 beside row headings of 60 ask for 60 + 320 + 40 = 420 across and 140 +
    // 150 = 290 down. The height reaches its limit of 700 from size 19, where the sum is 710.
    QSize wanted(std::min(1000, rowHeader + columns + 40), std::min(700, 140 + 30 * size));
    // Never larger than the screen's room for windows: the grid scrolls instead.
    if (const QScreen* s = screen()) wanted = wanted.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    resize(wanted);
}

void MatrixWindow::PlaceOver(const QWidget* window)
{
    // Over the worksheet, whole on its screen.
    QRect place(QPoint(), frameGeometry().size());
    place.moveCenter(window->frameGeometry().center());
    if (const QScreen* s = window->screen()) {
        const QRect room = s->availableGeometry();
        // The last place for the left edge is right - width + 1, as QRect's right is the last
        // pixel inside: on a room from 0 to 1919, a window 500 wide stops at 1420. In a room too
        // narrow for the window that bound falls below the room's left; the inner max lifts it,
        // since clamp needs ordered bounds, and the window starts at the left edge. The top works
        // the same way.
        place.moveLeft(std::clamp(place.left(), room.left(), std::max(room.left(), room.right() - place.width() + 1)));
        place.moveTop(std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() - place.height() + 1)));
    }
    move(place.topLeft());
}

void MatrixWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window as its close button does; in a cell being typed it first ends
    // the typing (the editor takes that Escape).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::string MatrixWindow::CellText(int row, int column) const
{
    const QTableWidgetItem* item = grdMatrix->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

// Takes a cell from either half: (0, 2) is set as (2, 0), and a diagonal cell is left alone. Row
// and column must lie inside the grid.
void MatrixWindow::SetLower(int row, int column, const QString& text)
{
    if (row < column) std::swap(row, column);
    if (row == column) return;
    grdMatrix->item(row, column)->setText(text); // itemChanged mirrors it
}

// The size is settled first, because SetLower needs the cells to exist. The names stay as they
// are; only the texts come from the matrix.
void MatrixWindow::SetMatrix(const matrix::CorrelationMatrix& R)
{
    if (R.Size() != Size()) SetSize(R.Size(), names_);
    for (int i = 1; i < R.Size(); ++i)
        for (int j = 0; j < i; ++j) SetLower(i, j, Q(R.Text(i, j)));
}

// Gathers row i as its i texts left of the diagonal: for size 3 the rows hold none, one and two.
// It reads the cells only, so text in an open editor counts after FinishEditing.
MatrixWindow::Verdict MatrixWindow::Check() const
{
    const int k = Size();
    std::vector<std::vector<std::string>> lower(static_cast<std::size_t>(k));
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) lower[static_cast<std::size_t>(i)].push_back(CellText(i, j));
    return CheckMatrixTexts(k, names_, lower);
}

void MatrixWindow::Refuse(const std::string& message)
{
    platform_.Beep();
    platform_.Warning(message);
}

// The whole paste is planned before a cell changes, so a block with a problem leaves the matrix as
// it was. A blank clipboard is passed over without a warning. The editor is ended first, or its
// later commit could overwrite a pasted cell.
void MatrixWindow::PasteBlock(const QString& clipboard)
{
    const std::string text = clipboard.toStdString();
    if (IsBlankText(text)) return;
    FinishEditing();
    const MatrixPaste paste =
        PlanMatrixPaste(text, Size(), names_, grdMatrix->currentRow(), grdMatrix->currentColumn());
    if (!paste.Problem.empty()) return Refuse(paste.Problem);
    if (paste.Whole) return SetMatrix(*paste.Whole);
    for (const GridCellText& cell : paste.Lower) SetLower(cell.Row, cell.Column, Q(cell.Text));
}

void MatrixWindow::cmdClearMatrixClick()
{
    FinishEditing();
    const int k = Size();
    // Emptying the lower half is enough: the upper half follows through itemChanged and the
    // diagonal keeps its 1.
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) SetLower(i, j, QString());
    grdMatrix->setCurrentCell(1, 0);
    grdMatrix->setFocus();
}

void MatrixWindow::cmdReturnMatrixClick()
{
    FinishEditing();
    const Verdict verdict = Check();
    if (!verdict.Ok) {
        platform_.Warning(verdict.Message);
        // A negative row means that the verdict points to no single cell; the current cell then
        // stays where it is.
        if (verdict.Row >= 0) grdMatrix->setCurrentCell(verdict.Row, verdict.Column);
        grdMatrix->setFocus();
        return;
    }
    // Stored before the signal, so that whoever receives it finds the new matrix already in place.
    accepted_ = verdict.Matrix;
    hide();
    emit MatrixAccepted();
}

// The grid is touched only after the whole file has been read and accepted. A cancelled dialog
// ends without a message; each later failure names the file and the reason.
void MatrixWindow::cmdReadMatrixClick()
{
    const std::optional<std::string> path = platform_.OpenFileName(kReadMatrixCaption, kMatrixFileFilter);
    if (!path) return;
    const std::string name = std::filesystem::path(*path).filename().string();
    const auto refuse = [&](const std::string& why) {
        platform_.Warning("The correlation matrix could not be read from " + name + ":\r\r" + why);
    };
    // With an error code given, the file system calls report a failure through it instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(*path, error)) return refuse("it is not a file that can be read.");
    const auto size = std::filesystem::file_size(*path, error);
    if (error) return refuse(error.message());
    // Tested before reading, because the next step takes the whole file into memory.
    if (size > matrix::kMaxMatrixTextBytes) return refuse("it is too large to be a correlation matrix.");
    std::ifstream in(*path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the fail bit set without end of file; it is refused
    // here instead of being parsed as an empty text.
    if (!in.eof() && in.fail()) return refuse("it could not be read.");
    const matrix::MatrixReadResult read =
        matrix::ReadMatrixText(text, {.ExpectedSize = Size(), .ExpectedNames = names_});
    if (!read.Ok) return refuse(read.Message);
    // SetMatrix ends an open editor only when the size changes, so it is done here for a matrix of
    // the same size.
    FinishEditing();
    SetMatrix(read.Matrix);
    grdMatrix->setFocus();
}

void MatrixWindow::cmdMatrixHelpClick() { pnlMatrixHelp->show(); }

void MatrixWindow::cmdCloseMatrixHelpClick() { pnlMatrixHelp->hide(); }

// Serves two sources: the cell editors, and the grid when no editor takes the key. Returning true
// swallows the key; a grid key that is not refused goes on to the grid, where it may open an
// editor.
bool MatrixWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* editor = qobject_cast<QLineEdit*>(watched); editor && event->type() == QEvent::KeyPress)
        return FilterEditorKey(editor, event);
    if (watched != grdMatrix || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste)) { // Ctrl+V and Shift+Insert
        PasteBlock(QApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
    }
    if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
        // The selection may include upper and diagonal cells: SetLower empties the partner of an
        // upper one and skips the diagonal.
        for (const QTableWidgetItem* item : grdMatrix->selectedItems()) SetLower(item->row(), item->column(), QString());
        return true;
    }
    // A key that would start typing into a cell follows the numeric entries' rule.
    return ClassifyNumericKey(*key, notifier_) == NumericKey::Refused;
}

bool MatrixWindow::FilterEditorKey(QLineEdit* editor, QEvent* event)
{
    switch (ClassifyNumericKey(*static_cast<QKeyEvent*>(event), notifier_)) {
    case NumericKey::Paste: PasteIntoEditor(editor, QApplication::clipboard()->text(QClipboard::Clipboard)); return true;
    case NumericKey::Refused: return true;
    case NumericKey::Pass: return false;
    }
    return false;
}

void MatrixWindow::PasteIntoEditor(QLineEdit* editor, const QString& clipboard)
{
    QString text = WithoutLineEnd(clipboard).trimmed();
    // Several cells: the editor ends and the block fills the grid from its cell.
    const matrix::NumberBlock block = matrix::ReadNumberBlock(text.toStdString());
    // Counts the numbers over all rows, so two rows of one number each make 2 and are treated as a
    // block, while a single number goes into the editor at its cursor.
    std::size_t cells = 0;
    for (const auto& row : block.Rows) cells += row.size();
    if (block.Ok && cells > 1) {
        // The editor must not be used after this; PasteBlock works from the grid's current cell
        // instead.
        static_cast<CellDelegate*>(grdMatrix->itemDelegate())->Finish(editor);
        PasteBlock(text);
        return;
    }
    // One number, as a pasted cell is read.
    if (const std::string problem = PasteIntoNumericEditor(editor, text.toStdString(), kCellMaxLength); !problem.empty())
        Refuse(problem);
}

} // namespace tarnwick
