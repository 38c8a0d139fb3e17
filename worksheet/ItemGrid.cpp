// The worksheet's item grid: rows of variables with their names, the controls' means and SDs
// and the patient's values, typed, pasted and loaded with the input fields' rules, and the
// correlation matrix of the rows in use.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include "checks/InputChecks.h"
#include "controldata/ControlData.h"
#include "matrix/MatrixText.h"
#include "platform/Platform.h"
#include "worksheet/MatrixWindow.h"
#include "worksheet/NumericField.h"
#include "worksheet/TemplateForm.h"

namespace tarnwick {

namespace {

// A mean such as 0.16462360325 fits; a page of text does not.
constexpr int kGridNumberMaxLength = 32;
// Counted on the text as it would stand after the key or paste. NameTooLong applies it in a cell's
// editor and PasteIntoGrid to pasted names, so a change here reaches both along with their
// messages.
constexpr int kGridNameMaxLength = 40;

QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// Editors of the grid's cells: the numbers' columns follow the numeric entries' rule (the
// key filter with its warning, a pasted number read as a pasted cell is).
class TfrmTemplate::GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(TfrmTemplate* sheet) : QStyledItemDelegate(sheet), sheet_(sheet) {}

    // eventFilter tells the two kinds of editor apart by whether they carry a validator, so a
    // name's editor in column 0 must stay without one.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("GridCellEditor"));
        // setMaxLength cuts a longer text silently. For keys and the paste shortcut, NameTooLong
        // refuses first and gives the reason, so the cut is left for text that arrives without a
        // key press, such as a drop.
        if (index.column() == 0) editor->setMaxLength(kGridNameMaxLength);
        else MakeNumericEditor(editor, kGridNumberMaxLength);
        return editor;
    }

    // A name is kept without the blanks around it: "Memory " and "Memory" are one test.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && index.column() == 0) model->setData(index, line->text().trimmed(), Qt::EditRole);
        else QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Returning true stops the key before the editor sees it. Whatever is not taken here must
    // reach the base class, whose filter handles the Tab, Enter, Escape and loss of focus that end
    // an edit.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress && !editor->validator() && NameTooLong(editor, *static_cast<QKeyEvent*>(event)))
            return true;
        if (editor && event->type() == QEvent::KeyPress && editor->validator()) {
            // Paste is carried out here and then reported as taken. Passing it on as well would
            // let the line edit insert the clipboard a second time, by its own rules.
            switch (ClassifyNumericKey(*static_cast<QKeyEvent*>(event))) {
            case NumericKey::Paste: InsertNumber(editor, QApplication::clipboard()->text(QClipboard::Clipboard)); return true;
            case NumericKey::Refused: return true;
            case NumericKey::Pass: break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // Ends the editor at once, keeping its text.
    void Finish(QLineEdit* editor)
    {
        // The order matters: commitData makes the view store the text through setModelData, and
        // closeEditor then discards the editor. The other way round, the typed text would be lost.
        // NoHint keeps the view from opening a neighbouring cell.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    // A key or paste that would make a name longer than a name may be is refused with the
    // reason, not cut without a word.
    bool NameTooLong(QLineEdit* editor, const QKeyEvent& key) const
    {
        // Stays empty for keys that add no text, such as arrows, Backspace or a Ctrl shortcut, and
        // these pass whatever the length. A paste is measured trimmed, because setModelData drops
        // the outer blanks anyway.
        QString added;
        if (key.matches(QKeySequence::Paste)) added = QApplication::clipboard()->text(QClipboard::Clipboard).trimmed();
        else if (!(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !key.text().isEmpty() &&
                 key.text().at(0).isPrint())
            added = key.text();
        if (added.isEmpty()) return false;
        // The selection is counted out because the new text replaces it. With 38 characters of
        // which 5 are selected, a paste of 7 gives 38 - 5 + 7 = 40 and passes, while a paste of 8
        // gives 41 and is refused.
        const qsizetype length = editor->text().size() - editor->selectedText().size() + added.size();
        if (length <= kGridNameMaxLength) return false;
        sheet_->platform_.Beep();
        sheet_->platform_.Warning("A name in the grid may have up to " + std::to_string(kGridNameMaxLength) +
                                  " characters.");
        return true;
    }

    void InsertNumber(QLineEdit* editor, const QString& text) const
    {
        // The result is the reason for a refusal, and an empty one means the number went in.
        const std::string problem = PasteIntoNumericEditor(editor, text.toStdString(), kGridNumberMaxLength);
        if (problem.empty()) return;
        sheet_->platform_.Beep();
        sheet_->platform_.Warning(problem);
    }

    // Also the delegate's QObject parent, so the delegate is destroyed together with the sheet it
    // points to.
    TfrmTemplate* sheet_;
};

// Does nothing for a mode without a grid. PlaceOfferedValues and PlaceChoiceLists must have run
// before: the grid's top edge and the tab chain count ChoiceLists, and a field's parent shows
// whether it sits in a list.
void TfrmTemplate::EnableItemGrid()
{
    const ItemGridLayout* layout = mode_->Grid();
    if (!layout) return;
    ItemGrid = true;
    GridColumnCount = kGridValueColumns;
    GridRowCount = layout->MaxRows;
    // Below the fields in use, right of the buttons on the left.
    const int top = 24 + 40 * (InputCount + static_cast<int>(ChoiceLists.size()));
    // The top edge leaves one line of 40 pixels for a field or choice list: 3 fields and 1 list
    // give 24 + 40 * 4 = 184. The 12 taken off the width and height are the margins to the panel's
    // right and bottom edges.
    grdData->setGeometry(220, top, Panel1->width() - 220 - 12, Panel1->height() - top - 12);
    grdData->setColumnCount(kGridValueColumns);
    QStringList headers;
    for (const char* caption : layout->ColumnCaptions) headers << QString::fromLatin1(caption);
    grdData->setHorizontalHeaderLabels(headers);
    grdData->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < kGridValueColumns; ++c) grdData->setColumnWidth(c, 92);
    grdData->setItemDelegate(new GridCellDelegate(this));
    grdData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    grdData->setTabKeyNavigation(true);
    grdData->installEventFilter(this);
    grdData->setRowCount(0);
    grdData->show();
    lblItems->setText(QStringLiteral("Items"));
    // A changed name in column 0 is handed to the matrix window, so that its captions follow the
    // grid. Below two rows there are no correlations to caption. UpdateGridRows blocks this signal
    // while it rebuilds the cells and passes the names itself at the end.
    connect(grdData, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0 && frmMatrix && item->row() < static_cast<int>(gridCaptions_.size()) &&
            gridCaptions_.size() >= 2)
            frmMatrix->SetSize(static_cast<int>(gridCaptions_.size()), GridNames());
    });
    // A count applies when its editing ends, not at each key: on the way from 8 to 20 the "2"
    // would take 6 rows away.
    for (int k = 0; k < InputCount; ++k) {
        connect(Inputs[k], &QLineEdit::editingFinished, this, &TfrmTemplate::UpdateGridRows);
        // A field whose parent is a combo box was put there by PlaceOfferedValues. Choosing an
        // offered value sets the text without the field's editingFinished, so the list's own
        // signal has to update the rows too.
        if (auto* list = qobject_cast<QComboBox*>(Inputs[k]->parentWidget()))
            connect(list, &QComboBox::currentIndexChanged, this, &TfrmTemplate::UpdateGridRows);
    }
    // The matrix window exists from the start (its button shows while there are correlations).
    if (!frmMatrix) EnableMatrixInput(matrix::kMinMatrixSize);
    // Setting up the connections does not run them, so the rows for what the fields already hold
    // are made here.
    UpdateGridRows();
    // Tab leads through the fields in use (a list in place of its field), the choices, then
    // into the grid, where it runs from cell to cell, and on to the notes.
    QWidget* previous = nullptr;
    // Links each widget to the one before it and records the same order in tabChain_, which
    // FocusBeside walks. A widget added to one must be in the other, or Tab would lead differently
    // depending on who handles it.
    const auto chain = [this, &previous](QWidget* next) {
        if (previous) setTabOrder(previous, next);
        previous = next;
        tabChain_.push_back(next);
    };
    for (int k = 0; k < InputCount; ++k) {
        QWidget* field = Inputs[k];
        chain(qobject_cast<QComboBox*>(field->parentWidget()) ? field->parentWidget() : field);
    }
    for (QComboBox* list : ChoiceLists) chain(list);
    chain(grdData);
    // The button stays in the chain while it is hidden for a single row, because FocusBeside steps
    // over hidden widgets.
    chain(cmdMatrix);
    chain(cmdHelp);
    chain(memoComments);
}

// Asks the mode for the row captions that the fields call for and, when they differ from the
// present ones, rebuilds the grid and the matrix. Entries follow a row's role, not its position.
// Going from 8 rows to 6 leaves two rows in keptRows_, and going back to 8 puts them in again as
// long as their roles are the same.
void TfrmTemplate::UpdateGridRows()
{
    if (!mode_->Grid()) return;
    std::vector<std::string> fields;
    for (int k = 0; k < InputCount; ++k) fields.push_back(Inputs[k]->text().toStdString());
    std::vector<std::string> captions = mode_->GridRowCaptions(fields);
    // While the fields name no valid shape, the grid keeps its rows: a half-typed count does
    // not throw away what was entered.
    if (captions.empty() || captions == gridCaptions_) return;
    // Must come before gridCaptions_ changes: GridRows takes its row count from the captions, and
    // the roles of the old rows are derived from them.
    KeepGridRows();
    gridCaptions_ = std::move(captions);
    const int rows = static_cast<int>(gridCaptions_.size());
    std::vector<std::string> roles;
    for (const std::string& caption : gridCaptions_) roles.push_back(mode_->GridRowRole(caption));
    {
        // Without the block, each setText would run the itemChanged handler and resize the matrix
        // window with names that are half old and half new. The table's model still sends its own
        // signals, so the view is redrawn as usual.
        const QSignalBlocker block(grdData);
        grdData->setRowCount(rows);
        QStringList labels;
        for (const std::string& caption : gridCaptions_) labels << Q(caption);
        grdData->setVerticalHeaderLabels(labels);
        for (int r = 0; r < rows; ++r) {
            const auto kept = keptRows_.find(roles[static_cast<std::size_t>(r)]);
            for (int c = 0; c < kGridValueColumns; ++c) {
                // setRowCount makes room but no items. Creating them here is what lets
                // PasteIntoGrid and LoadGridData write to item(row, column) without a null check.
                if (!grdData->item(r, c)) grdData->setItem(r, c, new QTableWidgetItem);
                grdData->item(r, c)->setText(kept == keptRows_.end() ? QString() : Q(kept->second[static_cast<std::size_t>(c)]));
            }
            // A row back in the grid leaves the store, so ClearGridQuestion does not count it
            // twice and an old copy cannot return later over newer entries.
            if (kept != keptRows_.end()) keptRows_.erase(kept);
        }
        // Keeps the current cell inside the new shape, since a paste starts from it.
        if (grdData->currentRow() < 0 || grdData->currentRow() >= rows) grdData->setCurrentCell(0, 0);
    }
    // The correlations of the rows in use; one variable alone has none.
    if (rows >= matrix::kMinMatrixSize) {
        // Comes after the cells are filled, because GridNames reads the names from them.
        EnableMatrixInput(rows, GridNames());
        for (int i = 1; i < rows; ++i)
            for (int j = 0; j < i; ++j) {
                // The two roles are put in sorted order to form the key, as KeepGridRows does, so
                // a correlation is found again even when its two rows have changed places.
                const auto kept = keptCorrelations_.find(std::minmax(roles[static_cast<std::size_t>(i)], roles[static_cast<std::size_t>(j)]));
                // A pair with nothing kept gets an empty cell, which also clears what stood there
                // for other rows. The loop covers the lower triangle: for 3 rows the cells (1,0),
                // (2,0) and (2,1).
                frmMatrix->SetLower(i, j, kept == keptCorrelations_.end() ? QString() : Q(kept->second));
                if (kept != keptCorrelations_.end()) keptCorrelations_.erase(kept);
            }
    } else if (cmdMatrix) {
        // Only the button goes. The matrix window keeps its former size, which is why other
        // methods compare Size() with the row count before they read its cells.
        cmdMatrix->hide();
    }
}

// Stores what the grid shows under the rows' roles, over any older copy with the same role.
// Entries of roles not now in the grid stay as they are, and before the first shape there are no
// rows to store.
void TfrmTemplate::KeepGridRows()
{
    // Every row in use and its correlations, by role, before the grid takes its new shape.
    const std::vector<GridRowTexts> rows = GridRows();
    std::vector<std::string> roles;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        roles.push_back(mode_->GridRowRole(gridCaptions_[r]));
        keptRows_[roles.back()] = rows[r];
    }
    // With one row, or a matrix of another size, the window's cells do not belong to the present
    // rows. Reading them would overwrite good kept correlations with the wrong ones.
    if (!frmMatrix || rows.size() < 2 || frmMatrix->Size() != static_cast<int>(rows.size())) return;
    for (std::size_t i = 1; i < rows.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            keptCorrelations_[std::minmax(roles[i], roles[j])] =
                frmMatrix->CellText(static_cast<int>(i), static_cast<int>(j));
}

// Returns the question to put before erasing, or an empty text when neither the grid nor the
// matrix has anything to lose. Rows and correlations set aside by KeepGridRows are counted too,
// since they would otherwise vanish unannounced.
std::string TfrmTemplate::ClearGridQuestion()
{
    const auto blank = [](const std::string& text) { return TrimInputBlanks(text).empty(); };
    std::size_t rows = 0, correlations = 0;
    // The comparison adds 1 for a row with at least one cell that is not blank, so a name alone
    // makes the row count.
    const auto countRow = [&](const GridRowTexts& row) { rows += !std::all_of(row.begin(), row.end(), blank); };
    for (const GridRowTexts& row : GridRows()) countRow(row);
    for (const auto& [role, row] : keptRows_) countRow(row);
    const int size = static_cast<int>(gridCaptions_.size());
    if (frmMatrix && size >= 2 && frmMatrix->Size() == size)
        for (int i = 1; i < size; ++i)
            for (int j = 0; j < i; ++j) correlations += !blank(frmMatrix->CellText(i, j));
    for (const auto& [pair, text] : keptCorrelations_) correlations += !blank(text);
    if (rows == 0 && correlations == 0) return {};
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    // Three rows and one correlation read as "3 rows of the grid and 1 correlation". A part with a
    // count of zero is left out together with the "and".
    std::string what = rows > 0 ? count(rows, "row", "rows") + " of the grid" : "";
    if (correlations > 0) what += (what.empty() ? "" : " and ") + count(correlations, "correlation", "correlations");
    return "Clear Data erases " + what + " with the fields and the notes, and the control data kept for the next start. "
           "Clear all the data?";
}

// Forgets the entries set aside for rows outside the grid. Without this, data meant to be cleared
// would reappear as soon as a larger count brought its rows back.
void TfrmTemplate::DropKeptGridRows()
{
    keptRows_.clear();
    keptCorrelations_.clear();
}

// Gives one entry per caption, in the same order, so an index into the result also fits
// gridCaptions_. The texts are as typed, not trimmed, and a cell without an item reads as empty.
std::vector<GridRowTexts> TfrmTemplate::GridRows() const
{
    std::vector<GridRowTexts> rows;
    for (int r = 0; r < static_cast<int>(gridCaptions_.size()); ++r) {
        GridRowTexts row;
        for (int c = 0; c < kGridValueColumns; ++c) {
            const QTableWidgetItem* item = grdData->item(r, c);
            row[static_cast<std::size_t>(c)] = item ? item->text().toStdString() : std::string();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A row with a blank name goes by its caption, so that the matrix has a name for every row.
std::vector<std::string> TfrmTemplate::GridNames() const
{
    std::vector<std::string> names;
    const std::vector<GridRowTexts> rows = GridRows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string name = TrimInputBlanks(rows[r][0]);
        names.push_back(name.empty() ? gridCaptions_[r] : name);
    }
    return names;
}

void TfrmTemplate::SelectGridCell(int row, int column)
{
    grdData->setFocus();
    grdData->setCurrentCell(row, column);
    if (QTableWidgetItem* item = grdData->item(row, column)) item->setSelected(true);
}

// True means the key was dealt with and must not reach the table. False lets the table act on it,
// which includes opening an editor for a typed character.
bool TfrmTemplate::FilterGridKey(QKeyEvent* key)
{
    if (key->matches(QKeySequence::Paste)) {
        PasteIntoGrid(QApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
    }
    if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
        // Clearing a name also raises itemChanged, so the matrix window goes back to the row's
        // caption.
        for (QTableWidgetItem* item : grdData->selectedItems()) item->setText(QString());
        return true;
    }
    // Enter computes, as in the fields (in a cell being edited it ends the edit).
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // An editor passes its Enter on to the grid after ending the edit: that one only ends it.
        if (QApplication::focusWidget() != grdData) return false;
        // The click waits until this key event has been handled. The button is the timer's
        // context, so nothing runs if it is destroyed meanwhile, and a sheet hidden by then does
        // not compute.
        QTimer::singleShot(0, cmdCompute, [this] {
            if (isVisible()) cmdCompute->click();
        });
        return true;
    }
    // A key that would start typing into a number's cell follows the numeric entries' rule.
    if (grdData->currentColumn() > 0 && ClassifyNumericKey(*key) == NumericKey::Refused) return true;
    return false;
}

// Works in two passes: the first checks and converts the whole block, the second writes it. A
// refusal at any cell therefore leaves the grid as it was, not half filled.
void TfrmTemplate::PasteIntoGrid(const QString& clipboard)
{
    // Text copied from a spreadsheet usually ends with a line break. Left in, it would count as
    // one more empty row and a block that just fits would be refused.
    QString text = clipboard;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    if (text.trimmed().isEmpty()) return;
    const int rows = static_cast<int>(gridCaptions_.size());
    const int top = std::max(grdData->currentRow(), 0), left = std::max(grdData->currentColumn(), 0);
    const auto refuse = [this](const std::string& why) {
        platform_.Beep();
        platform_.Warning("The pasted text cannot go into the grid:\r\r" + why);
    };
    // The pair \r\n comes first in the pattern so that it counts as one break, not two with an
    // empty row between.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // One tab anywhere makes tabs the separator, and semicolons then remain part of the cells.
    const QChar separator = text.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(';');
    std::vector<std::vector<std::string>> cells;
    for (const QString& line : lines) {
        std::vector<std::string> row;
        for (const QString& cell : line.split(separator)) row.push_back(cell.trimmed().toStdString());
        cells.push_back(std::move(row));
    }
    // In a grid of 10 rows with the current cell in row 7, counted from 0, 3 lines fit since 7 + 3
    // = 10, and 4 are refused. The width is checked line by line below, as lines may differ in
    // length.
    if (top + static_cast<int>(cells.size()) > rows) return refuse("it has more rows than the grid from the selected cell.");
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (left + static_cast<int>(cells[r].size()) > kGridValueColumns)
            return refuse("it has more columns than the grid from the selected cell.");
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            const int column = left + static_cast<int>(c);
            std::string& cell = cells[r][c];
            if (column == 0) {
                if (cell.size() > static_cast<std::size_t>(kGridNameMaxLength))
                    return refuse("the name \"" + cell + "\" is longer than " + std::to_string(kGridNameMaxLength) +
                                  " characters.");
                continue;
            }
            if (cell.empty()) continue;
            std::string where =
                GridCellCaption(*mode_->Grid(), column, gridCaptions_[static_cast<std::size_t>(top) + r], "");
            where.pop_back(); // its colon
            const PastedCell number = ConvertPastedCell(cell, kGridNumberMaxLength, where);
            if (!number.Ok) return refuse(number.Problem);
            // The second pass writes this converted text, not the one that was on the clipboard.
            cell = number.Text;
        }
    }
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            const int row = top + static_cast<int>(r), column = left + static_cast<int>(c);
            if (column > 0 && cells[r][c].empty()) continue; // a blank cell leaves the grid's cell as it is
            // A blank in the name column is written, so it clears the name there. The item exists
            // because the block was checked against the rows that UpdateGridRows had filled with
            // items.
            grdData->item(row, column)->setText(Q(cells[r][c]));
        }
}

// Turns a field with offered values into an editable list around the same line edit. Inputs[k]
// stays valid and keeps its connections, but its parent is now the list, and other methods
// recognise such a field by that.
void TfrmTemplate::PlaceOfferedValues()
{
    for (int k = 0; k < InputCount; ++k) {
        const std::vector<std::string> offered = mode_->OfferedValues(k);
        if (offered.empty()) continue;
        // The field itself is the list's text, so typing, pasting and dropping keep its rules.
        QLineEdit* field = Inputs[k];
        // Taken before setLineEdit moves the field into the list, after which its geometry would
        // be relative to the list and no longer to the panel.
        const QRect at = field->geometry();
        auto* list = new QComboBox(field->parentWidget());
        list->setObjectName(QStringLiteral("lstOffered%1").arg(k + 1));
        list->setEditable(true);
        // A typed value is not added to the offered ones when Enter is pressed.
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setLineEdit(field);
        // The default completer of an editable list fills in the rest of a matching item, so a
        // typed 1 could turn into an offered 10.
        list->setCompleter(nullptr);
        for (const std::string& value : offered) list->addItem(Q(value));
        // The first item added to an empty list becomes its current one and shows in the field.
        // Both steps are needed to start with nothing chosen and nothing entered.
        list->setCurrentIndex(-1);
        field->clear();
        const int width = at.width() + 28;
        // The extra 28 pixels go to the left, so the right edge stays in line with the other
        // fields. A field at x 100 with width 80 ends at 179; the list gets width 108 and x 180 -
        // 108 = 72, and its caption may then reach no further than 65.
        list->setGeometry(at.right() + 1 - width, at.top(), width, at.height());
        QRect caption = Labels[k]->geometry();
        caption.setRight(std::min(caption.right(), list->x() - 7));
        Labels[k]->setGeometry(caption);
        list->setAccessibleName(Labels[k]->text());
        list->installEventFilter(this);
        list->show();
        OfferedLists.push_back(list);
    }
}

// Continues the fields' lines of 40 pixels: with 3 fields, the first list stands at 24 + 40 * 3 =
// 144 and the second at 184. EnableItemGrid places the grid below by the number of lists made
// here.
void TfrmTemplate::PlaceChoiceLists()
{
    int row = InputCount;
    for (const WorksheetMode::ChoiceList& choice : mode_->ChoiceLists()) {
        // On the next line of the fields, caption and list where a field and its label stand.
        const int top = 24 + 40 * row++;
        auto* label = new QLabel(QString::fromLatin1(choice.Caption), Panel1);
        label->setObjectName(QStringLiteral("lblChoice%1").arg(ChoiceLists.size() + 1));
        auto* list = new QComboBox(Panel1);
        list->setObjectName(QStringLiteral("lstChoice%1").arg(ChoiceLists.size() + 1));
        for (const std::string& item : choice.Items) list->addItem(Q(item));
        const QRect field = Inputs[0]->geometry();
        // At least as wide as a field, and wider when the items need it. The growth goes to the
        // left and the label ends 7 pixels before the list.
        const int width = std::max(list->sizeHint().width(), field.width());
        list->setGeometry(field.right() + 1 - width, top, width, field.height());
        label->setGeometry(Labels[0]->x(), top + 4, list->x() - 7 - Labels[0]->x(), 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(list);
        list->setAccessibleName(label->text());
        label->show();
        list->show();
        ChoiceLabels.push_back(label);
        ChoiceLists.push_back(list);
    }
}

// Moves the focus to the nearest chain member in the given direction that is visible and enabled,
// going round at the ends. False means that the widget is not in the chain or that no other member
// can take the focus.
bool TfrmTemplate::FocusBeside(QWidget* from, bool next)
{
    const auto at = std::find(tabChain_.begin(), tabChain_.end(), from);
    if (at == tabChain_.end()) return false;
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(tabChain_.size());
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        // Adding size keeps the sum above zero when going back: in a chain of 5, one step back
        // from index 0 gives (0 - 1 + 5) % 5 = 4. Steps stop short of size, so the search does not
        // return to where it began.
        const std::ptrdiff_t i = ((at - tabChain_.begin()) + (next ? step : -step) + size) % size;
        QWidget* candidate = tabChain_[static_cast<std::size_t>(i)];
        if (candidate->isVisibleTo(this) && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// Collects the fields, choices, rows and matrix for the mode's check and, on a rejection, warns
// and leads to the entry at fault. The open editor is finished first because GridRows reads the
// items, which lack its text until then.
bool TfrmTemplate::CheckGridEntries()
{
    // A cell still being typed in counts as typed (Alt+C computes without leaving it).
    if (auto* editor = qobject_cast<QLineEdit*>(grdData->indexWidget(grdData->currentIndex())))
        static_cast<GridCellDelegate*>(grdData->itemDelegate())->Finish(editor);
    GridEntries entries;
    for (int k = 0; k < InputCount; ++k) entries.Fields.push_back(Inputs[k]->text().toStdString());
    // The choices go in by position, the direction choices before the mode's own lists, so the
    // mode's check depends on this order.
    for (const QComboBox* choice : DirectionChoices) entries.Choices.push_back(choice->currentText().toStdString());
    for (const QComboBox* choice : ChoiceLists) entries.Choices.push_back(choice->currentText().toStdString());
    // The rows follow the fields; fields that give no valid shape are the mode's to reject.
    UpdateGridRows();
    entries.RowCaptions = gridCaptions_;
    entries.Rows = GridRows();
    if (gridCaptions_.size() >= 2 && frmMatrix) {
        const MatrixWindow::Verdict matrix = frmMatrix->Check();
        entries.MatrixOk = matrix.Ok;
        entries.Matrix = matrix.Matrix;
        entries.MatrixMessage = matrix.Message;
        entries.MatrixRow = matrix.Row;
        entries.MatrixColumn = matrix.Column;
    } else {
        entries.MatrixOk = true;
        // With fewer than two rows there is nothing to check in the matrix window, so a matrix of
        // the right size, with the rows' names, is passed as accepted.
        entries.Matrix = matrix::CorrelationMatrix(static_cast<int>(gridCaptions_.size()));
        entries.Matrix.SetNames(GridNames());
    }
    const GridVerdict verdict = mode_->CheckGrid(entries);
    if (verdict.Ok) return true;
    platform_.Warning(verdict.Message);
    // Fields in a verdict are counted from 1, while rows are counted from 0 with a negative number
    // for none. A field at fault goes before a row, and a row before the matrix.
    if (verdict.Field >= 1 && verdict.Field <= InputCount) {
        SelectAfterRejection(verdict.Field - 1);
    } else if (verdict.Row >= 0) {
        SelectGridCell(verdict.Row, verdict.Column);
    } else if (verdict.InMatrix && frmMatrix) {
        cmdMatrixClick();
        if (verdict.MatrixRow >= 0) frmMatrix->grdMatrix->setCurrentCell(verdict.MatrixRow, verdict.MatrixColumn);
    }
    return false;
}

// The captions must already stand for the data being loaded, since the expected numbers of rows
// and correlations come from them. Everything is read and checked before the first cell is
// written.
void TfrmTemplate::LoadGridData(const std::string& bytes, const std::string& path)
{
    const int rows = static_cast<int>(gridCaptions_.size());
    // The number of cells below the diagonal: 6 rows have 6 * 5 / 2 = 15 correlations, and a
    // single row has none.
    const int triangle = rows >= 2 ? rows * (rows - 1) / 2 : 0;
    const GridDataValues read = ReadGridData(bytes, InputCount, rows, triangle);
    std::string problem = read.Problem;
    std::optional<matrix::CorrelationMatrix> R;
    if (problem.empty() && triangle > 0) {
        matrix::MatrixReadResult matrix = matrix::ReadTriangleTokens(read.Triangle, rows);
        if (matrix.Ok) R = std::move(matrix.Matrix);
        else problem = matrix.Message;
    }
    if (!problem.empty()) {
        // Half a set of control data is no set: the worksheet starts empty.
        for (QLineEdit* field : Inputs) field->clear();
        platform_.Error("Could not read the control data from " + path + " (" + problem +
                        "); the worksheet starts without them.");
        return;
    }
    // The data fill the first three columns. Any column after them keeps its present text.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) grdData->item(r, c)->setText(Q(read.Rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
    if (R && frmMatrix) {
        // Follows the cells, so that GridNames finds the names just loaded. The size is set before
        // the values so that the window has the cells to take them.
        frmMatrix->SetSize(rows, GridNames());
        frmMatrix->SetMatrix(*R);
    }
}

} // namespace tarnwick
