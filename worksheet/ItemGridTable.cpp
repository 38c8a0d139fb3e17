// The item grid's rows, editors, keys, pasting and the rows kept out of use.
#include "worksheet/ItemGridTable.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "common/Text.h"
#include "matrix/CorrelationMatrix.h"
#include "platform/Platform.h"
#include "worksheet/MatrixWindow.h"
#include "worksheet/NumericField.h"

namespace tarnwick {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// Editors of the grid's cells: the numbers' columns follow the numeric entries' rule (the
// key filter with its warning, a pasted number read as a pasted cell is).
class ItemGridTable::CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(platform::Platform& platform, QObject* parent)
        : QStyledItemDelegate(parent), platform_(platform), notifier_(platform)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("GridCellEditor"));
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

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress && !editor->validator() && NameTooLong(editor, *static_cast<QKeyEvent*>(event)))
            return true;
        if (editor && event->type() == QEvent::KeyPress && editor->validator()) {
            switch (ClassifyNumericKey(*static_cast<QKeyEvent*>(event), notifier_)) {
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
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    // A key or paste that would make a name longer than a name may be is refused with the
    // reason, not cut without a word.
    bool NameTooLong(QLineEdit* editor, const QKeyEvent& key) const
    {
        QString added;
        if (key.matches(QKeySequence::Paste)) added = QApplication::clipboard()->text(QClipboard::Clipboard).trimmed();
        else if (!(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !key.text().isEmpty() &&
                 key.text().at(0).isPrint())
            added = key.text();
        if (added.isEmpty()) return false;
        const qsizetype length = editor->text().size() - editor->selectedText().size() + added.size();
        if (length <= kGridNameMaxLength) return false;
        platform_.Beep();
        platform_.Warning(GridNameTooLongMessage());
        return true;
    }

    void InsertNumber(QLineEdit* editor, const QString& text) const
    {
        const std::string problem = PasteIntoNumericEditor(editor, text.toStdString(), kGridNumberMaxLength);
        if (problem.empty()) return;
        platform_.Beep();
        platform_.Warning(problem);
    }

    platform::Platform& platform_;
    PlatformNotifier notifier_; // the cell editors' key filter warns through it
};


ItemGridTable::ItemGridTable(platform::Platform& platform, QWidget* parent)
    : QTableWidget(parent), platform_(platform), notifier_(platform)
{
}

void ItemGridTable::Enable(const ItemGridLayout& layout, std::function<std::string(const std::string&)> role)
{
    layout_ = &layout;
    role_ = std::move(role);
    setColumnCount(kGridValueColumns);
    QStringList headers;
    for (const char* caption : layout.ColumnCaptions) headers << QString::fromLatin1(caption);
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    FitColumns();
    delegate_ = new CellDelegate(platform_, this);
    setItemDelegate(delegate_);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    installEventFilter(this);
    setRowCount(0);
    show();
    // A renamed row renames its variable in the matrix.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0 && matrix_ && item->row() < static_cast<int>(captions_.size()) && captions_.size() >= 2)
            matrix_->SetSize(static_cast<int>(captions_.size()), Names());
    });
}

bool ItemGridTable::ShowRows(std::vector<std::string> captions)
{
    if (captions.empty() || captions == captions_) return false;
    KeepRows();
    captions_ = std::move(captions);
    roles_.clear();
    for (const std::string& caption : captions_) roles_.push_back(role_(caption));
    const int rows = static_cast<int>(captions_.size());
    const QSignalBlocker block(this);
    setRowCount(rows);
    QStringList labels;
    for (const std::string& caption : captions_) labels << Q(caption);
    setVerticalHeaderLabels(labels);
    for (int r = 0; r < rows; ++r) {
        const auto kept = keptRows_.find(roles_[static_cast<std::size_t>(r)]);
        for (int c = 0; c < kGridValueColumns; ++c) {
            if (!item(r, c)) setItem(r, c, new QTableWidgetItem);
            item(r, c)->setText(kept == keptRows_.end() ? QString() : Q(kept->second[static_cast<std::size_t>(c)]));
        }
        if (kept != keptRows_.end()) keptRows_.erase(kept);
    }
    if (currentRow() < 0 || currentRow() >= rows) setCurrentCell(0, 0);
    FitColumns();
    return true;
}

void ItemGridTable::FitColumns()
{
    // Every heading shows whole, at any font size. The value columns take their usual width
    // where the grid has room for it beside the names' column, which takes the rest and is
    // never narrower than its heading; in a narrow grid they take what their headings and six
    // characters need.
    const QFontMetrics metrics = horizontalHeader()->fontMetrics();
    const int pad = metrics.averageCharWidth() * 2;
    const auto headingWidth = [&](int c) {
        return metrics.horizontalAdvance(horizontalHeaderItem(c) ? horizontalHeaderItem(c)->text() : QString()) + pad;
    };
    const int nameWidth = headingWidth(0);
    horizontalHeader()->setMinimumSectionSize(nameWidth);
    const int valueWidth = metrics.horizontalAdvance(QStringLiteral("-00.00")) + pad;
    constexpr int kUsualValueWidth = 92;
    std::array<int, kGridValueColumns> widths{};
    int usual = nameWidth;
    for (int c = 1; c < kGridValueColumns; ++c) {
        widths[static_cast<std::size_t>(c)] = std::max(valueWidth, headingWidth(c));
        usual += std::max(kUsualValueWidth, widths[static_cast<std::size_t>(c)]);
    }
    // The row headings' width as their captions make it (the header itself may not have
    // followed new captions yet).
    int rowHeadings = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    for (const std::string& caption : captions_) rowHeadings = std::max(rowHeadings, metrics.horizontalAdvance(Q(caption)) + pad);
    const bool room = usual <= width() - 2 * frameWidth() - rowHeadings;
    for (int c = 1; c < kGridValueColumns; ++c)
        setColumnWidth(c, room ? std::max(kUsualValueWidth, widths[static_cast<std::size_t>(c)]) : widths[static_cast<std::size_t>(c)]);
}

void ItemGridTable::RestoreCorrelations()
{
    const int rows = static_cast<int>(captions_.size());
    if (!matrix_ || rows < matrix::kMinMatrixSize) return;
    for (int i = 1; i < rows; ++i)
        for (int j = 0; j < i; ++j) {
            const auto kept = keptCorrelations_.find(std::minmax(roles_[static_cast<std::size_t>(i)], roles_[static_cast<std::size_t>(j)]));
            matrix_->SetLower(i, j, kept == keptCorrelations_.end() ? QString() : Q(kept->second));
            if (kept != keptCorrelations_.end()) keptCorrelations_.erase(kept);
        }
}

void ItemGridTable::KeepRows()
{
    // Every row in use and its correlations, by role, before the grid takes its new shape.
    const std::vector<GridRowTexts> rows = Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) keptRows_[roles_[r]] = rows[r];
    if (!matrix_ || rows.size() < 2 || matrix_->Size() != static_cast<int>(rows.size())) return;
    for (std::size_t i = 1; i < rows.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            keptCorrelations_[std::minmax(roles_[i], roles_[j])] = matrix_->CellText(static_cast<int>(i), static_cast<int>(j));
}

std::string ItemGridTable::ClearQuestion() const
{
    std::vector<GridRowTexts> rows = Rows();
    for (const auto& [role, row] : keptRows_) rows.push_back(row);
    std::vector<std::string> correlations;
    const int size = static_cast<int>(captions_.size());
    if (matrix_ && size >= 2 && matrix_->Size() == size)
        for (int i = 1; i < size; ++i)
            for (int j = 0; j < i; ++j) correlations.push_back(matrix_->CellText(i, j));
    for (const auto& [pair, text] : keptCorrelations_) correlations.push_back(text);
    return GridClearQuestion(rows, correlations);
}

void ItemGridTable::DropKeptRows()
{
    keptRows_.clear();
    keptCorrelations_.clear();
}

void ItemGridTable::ClearCells()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* cell = item(r, c)) cell->setText(QString());
}

std::vector<GridRowTexts> ItemGridTable::Rows() const
{
    std::vector<GridRowTexts> rows;
    for (int r = 0; r < static_cast<int>(captions_.size()); ++r) {
        GridRowTexts row;
        for (int c = 0; c < kGridValueColumns; ++c) {
            const QTableWidgetItem* cell = item(r, c);
            row[static_cast<std::size_t>(c)] = cell ? cell->text().toStdString() : std::string();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> ItemGridTable::Names() const
{
    std::vector<std::string> names;
    for (const GridRowTexts& row : Rows()) names.push_back(row[0]);
    return GridVariableNames(captions_, names);
}

void ItemGridTable::AddEntries(GridEntries& entries) const
{
    entries.RowCaptions = captions_;
    entries.Rows = Rows();
    if (captions_.size() >= 2 && matrix_) {
        const MatrixWindow::Verdict matrix = matrix_->Check();
        entries.MatrixOk = matrix.Ok;
        entries.Matrix = matrix.Matrix;
        entries.MatrixMessage = matrix.Message;
        entries.MatrixRow = matrix.Row;
        entries.MatrixColumn = matrix.Column;
    } else {
        // No correlations to check: the identity of the rows' variables.
        entries.MatrixOk = true;
        entries.Matrix = matrix::CorrelationMatrix(static_cast<int>(captions_.size()));
        entries.Matrix.SetNames(Names());
    }
}

void ItemGridTable::SetControls(const std::vector<GridRowTexts>& rows)
{
    for (int r = 0; r < static_cast<int>(rows.size()) && r < rowCount(); ++r)
        for (int c = 0; c < 3; ++c) item(r, c)->setText(Q(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
}

void ItemGridTable::SelectCell(int row, int column)
{
    setFocus();
    setCurrentCell(row, column);
    if (QTableWidgetItem* cell = item(row, column)) cell->setSelected(true);
}

void ItemGridTable::FinishEditing()
{
    if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(currentIndex()))) delegate_->Finish(editor);
}

bool ItemGridTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) return FilterKey(static_cast<QKeyEvent*>(event));
    return QTableWidget::eventFilter(watched, event);
}

bool ItemGridTable::FilterKey(QKeyEvent* key)
{
    if (key->matches(QKeySequence::Paste)) {
        Paste(QApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
    }
    if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
        for (QTableWidgetItem* cell : selectedItems()) cell->setText(QString());
        return true;
    }
    // Enter computes, as in the fields (in a cell being edited it ends the edit).
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // An editor passes its Enter on to the grid after ending the edit: that one only ends it.
        if (QApplication::focusWidget() != this) return false;
        emit ComputeRequested();
        return true;
    }
    // A key that would start typing into a number's cell follows the numeric entries' rule.
    if (currentColumn() > 0 && ClassifyNumericKey(*key, notifier_) == NumericKey::Refused) return true;
    return false;
}

void ItemGridTable::Paste(const QString& clipboard)
{
    const GridPaste paste =
        PlanGridPaste(*layout_, captions_, currentRow(), currentColumn(), clipboard.toStdString());
    if (!paste.Problem.empty()) {
        platform_.Beep();
        platform_.Warning(paste.Problem);
        return;
    }
    for (const GridCellText& cell : paste.Cells) item(cell.Row, cell.Column)->setText(Q(cell.Text));
}

} // namespace tarnwick
