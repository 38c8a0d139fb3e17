#include "worksheet/GridWiring.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "matrix/CorrelationMatrix.h"
#include "platform/Platform.h"
#include "worksheet/InputFieldEvents.h"
#include "worksheet/ItemGridTable.h"
#include "worksheet/MatrixWindow.h"
#include "worksheet/NotesArea.h"
#include "worksheet/WorksheetControls.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

GridWiring::GridWiring(QWidget& form, WorksheetControls& controls, WorksheetMode& mode, platform::Platform& platform,
                       InputFieldEvents& fieldEvents)
    : form_(form), controls_(controls), mode_(mode), platform_(platform), fieldEvents_(fieldEvents)
{
}

void GridWiring::EnableMatrixInput(int size, const std::vector<std::string>& names)
{
    WorksheetControls& c = controls_;
    if (!c.frmMatrix) {
        c.frmMatrix = new MatrixWindow(platform_, size, names, &form_);
        c.grdData->SetMatrixWindow(c.frmMatrix);
        c.cmdMatrix = new MatrixButton(c.Panel1);
        c.cmdMatrix->setGeometry(16, 250, 185, 37);
        QObject::connect(c.cmdMatrix, &QPushButton::clicked, &form_, [this] { cmdMatrixClick(); });
        c.lblHelp = new QLabel(MatrixHelpText(), c.pnlHelp);
        c.lblHelp->setObjectName(QStringLiteral("lblHelp"));
        c.lblHelp->setWordWrap(true);
        c.lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        c.lblHelp->setGeometry(16, 12, 736, 280);
        QObject::connect(c.cmdHelp, &QPushButton::clicked, &form_, [this] { cmdHelpClick(); });
        QObject::connect(c.cmdReturn, &QPushButton::clicked, &form_, [this] { cmdReturnClick(); });
    } else {
        c.frmMatrix->SetSize(size, names);
    }
    c.cmdMatrix->show();
    c.cmdHelp->show();
}

void GridWiring::cmdMatrixClick()
{
    MatrixWindow* matrix = controls_.frmMatrix;
    if (!matrix->isVisible()) matrix->PlaceOver(&form_);
    matrix->show();
    matrix->raise();
    matrix->activateWindow();
    matrix->grdMatrix->setFocus();
}

void GridWiring::cmdHelpClick()
{
    controls_.pnlHelp->show();
    controls_.pnlHelp->raise();
    controls_.cmdReturn->show();
    controls_.cmdReturn->setFocus();
}

void GridWiring::cmdReturnClick()
{
    controls_.pnlHelp->hide();
    controls_.cmdReturn->hide();
}

void GridWiring::EnableItemGrid()
{
    const ItemGridLayout* layout = mode_.Grid();
    if (!layout) return;
    WorksheetControls& c = controls_;
    const int count = mode_.InputCount();
    // Where the mode puts it, else below the fields in use, right of the buttons on the left.
    const int top = 24 + 40 * (count + static_cast<int>(c.ChoiceLists.size()));
    if (layout->At.Width > 0) c.grdData->setGeometry(layout->At.Left, layout->At.Top, layout->At.Width, layout->At.Height);
    else c.grdData->setGeometry(220, top, c.Panel1->width() - 220 - 12, c.Panel1->height() - top - 12);
    c.grdData->Enable(*layout, [this](const std::string& caption) { return mode_.GridRowRole(caption); });
    c.lblItems->setText(QStringLiteral("Items"));
    // A count applies when its editing ends, not at each key: on the way from 8 to 20 the "2"
    // would take 6 rows away.
    for (int k = 0; k < count; ++k) {
        QObject::connect(c.Inputs[k], &QLineEdit::editingFinished, &form_, [this] { UpdateGridRows(); });
        if (auto* list = qobject_cast<QComboBox*>(c.Inputs[k]->parentWidget()))
            QObject::connect(list, &QComboBox::currentIndexChanged, &form_, [this] { UpdateGridRows(); });
    }
    // The matrix window exists from the start (its button shows while there are correlations).
    if (!c.frmMatrix && layout->Matrix) EnableMatrixInput(matrix::kMinMatrixSize, {});
    UpdateGridRows();
    // Tab leads through the fields in use (a list in place of its field), the choices, then
    // into the grid, where it runs from cell to cell, and on to the notes.
    QWidget* previous = nullptr;
    std::vector<QWidget*> order;
    const auto chain = [&previous, &order](QWidget* next) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
        order.push_back(next);
    };
    for (int k = 0; k < count; ++k) {
        QWidget* field = c.Inputs[k];
        chain(qobject_cast<QComboBox*>(field->parentWidget()) ? field->parentWidget() : field);
    }
    for (QComboBox* list : c.ChoiceLists) chain(list);
    chain(c.grdData);
    if (c.cmdMatrix) {
        chain(c.cmdMatrix);
        chain(c.cmdHelp);
    }
    chain(c.memoComments);
    fieldEvents_.SetTabChain(std::move(order), &form_);
}

void GridWiring::UpdateGridRows()
{
    ItemGridTable* grid = controls_.grdData;
    if (!grid->Enabled() || !grid->ShowRows(mode_.GridRowCaptions(controls_.FieldTexts(mode_.InputCount())))) return;
    // The correlations of the rows in use; one variable alone has none.
    const int rows = static_cast<int>(grid->RowCaptions().size());
    if (rows >= matrix::kMinMatrixSize && mode_.Grid()->Matrix) {
        EnableMatrixInput(rows, grid->Names());
        grid->RestoreCorrelations();
    } else if (controls_.cmdMatrix) {
        controls_.cmdMatrix->hide();
    }
}

bool GridWiring::CheckGridEntries()
{
    ItemGridTable* grid = controls_.grdData;
    // A cell still being typed in counts as typed (Alt+C computes without leaving it).
    grid->FinishEditing();
    GridEntries entries;
    entries.Fields = controls_.FieldTexts(mode_.InputCount());
    entries.Choices = controls_.ChoiceTexts();
    // The rows follow the fields; fields that give no valid shape are the mode's to reject.
    UpdateGridRows();
    grid->AddEntries(entries);
    const GridVerdict verdict = mode_.CheckGrid(entries);
    if (verdict.Ok) return true;
    platform_.Warning(verdict.Message);
    if (verdict.Field >= 1 && verdict.Field <= mode_.InputCount()) {
        SelectRejectedField(controls_.Inputs[verdict.Field - 1]);
    } else if (verdict.Row >= 0) {
        grid->SelectCell(verdict.Row, verdict.Column);
    } else if (verdict.InMatrix && controls_.frmMatrix) {
        cmdMatrixClick();
        if (verdict.MatrixRow >= 0) controls_.frmMatrix->grdMatrix->setCurrentCell(verdict.MatrixRow, verdict.MatrixColumn);
    }
    return false;
}

} // namespace tarnwick
