/*
 * Prepares a worksheet form for its mode in two steps: FormCreate sets the controls up from what
 * the mode reports, and FormShow then picks the focus from the state it finds. Both work on the
 * same controls, so FormCreate has to run first. FormShow reads the field texts and the grid rows
 * rather than any flag to tell whether figures are already in.
 */
#include "worksheet/WorksheetStart.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "worksheet/ControlDataKeeper.h"
#include "worksheet/FieldLayout.h"
#include "worksheet/GridWiring.h"
#include "worksheet/ItemGridTable.h"
#include "worksheet/NotesArea.h"
#include "worksheet/WorksheetControls.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

namespace {

// The grid's shape while no mode has switched it on.
constexpr int kIdleGridRows = 7;
constexpr int kIdleGridColumns = 5; // a numbered first column, then the values

} // namespace

// Keeps references only, so all five objects must outlive this one.
WorksheetStart::WorksheetStart(QWidget& form, WorksheetControls& controls, WorksheetMode& mode, GridWiring& grid,
                               ControlDataKeeper& keeper)
    : form_(form), controls_(controls), mode_(mode), grid_(grid), keeper_(keeper)
{
}

void WorksheetStart::FormCreate()
{
    WorksheetControls& c = controls_;
    c.pnlHelp->hide();
    c.cmdReturn->hide();
    c.memoComments->clear();
    for (QLineEdit* field : c.Inputs) field->clear();
    for (QLabel* label : {c.lblGridColumnsTitle, c.lblCol1, c.lblCol2, c.lblCol3, c.lblCol4, c.lblCol5, c.lblCol6, c.lblItems})
        label->hide();
    form_.setWindowTitle(QString::fromStdString(mode_.Identity().ProgramTitle));
    c.DescripFld->setPlainText(QString::fromStdString(mode_.Description()));
    for (int k = 0; k < kInputFieldCount; ++k) {
        c.Labels[k]->setText(QString::fromLatin1(mode_.Captions()[k]));
        // Taken from the label, so the caption must be set first; screen readers then announce the
        // field by it.
        c.Inputs[k]->setAccessibleName(c.Labels[k]->text());
    }
    // Both letters start hidden, as a mode that returns field 0 wants them.
    c.Label_N->hide();
    c.lbl_r->hide();
    c.lblGridColumnsTitle->setText(QStringLiteral("Column names"));
    c.cmdHelp->hide();
    c.grdData->setRowCount(kIdleGridRows);
    c.grdData->setColumnCount(kIdleGridColumns);
    c.grdData->hide();
    c.RadioGroup1->setVisible(mode_.UsesLimitChoice());
    const FieldColumn column{c.Inputs, c.Labels};
    PlaceLetterLabel(column, c.Label_N, mode_.SampleSizeLetterField());
    PlaceLetterLabel(column, c.lbl_r, mode_.CorrelationLetterField());
    c.DirectionChoices = PlaceDirectionChoices(column, mode_);
    c.OfferedLists = PlaceOfferedValues(column, mode_);
    for (QComboBox* list : c.OfferedLists) list->installEventFilter(&form_);
    ChoiceRows choices = PlaceChoiceLists(column, mode_, c.Panel1);
    c.ChoiceLists = std::move(choices.Lists);
    c.ChoiceLabels = std::move(choices.Labels);
    // Defaults go in before the grid and the load: a grid's row captions depend on the field
    // texts, and a later default would overwrite loaded figures.
    for (int k = 0; k < kInputFieldCount; ++k) c.Inputs[k]->setText(QString::fromStdString(mode_.DefaultFieldText(k)));
    grid_.EnableItemGrid();
    keeper_.LoadPreviousData();
}

void WorksheetStart::FormShow()
{
    WorksheetControls& c = controls_;
    if (c.txtInput1->text().isEmpty()) {
        c.txtInput1->setFocus();
        return;
    }
    form_.raise();
    form_.activateWindow();
    const int s = mode_.SavedInputCount();
    // Without row captions the grid has no shape yet, so the focus falls through to the fields.
    if (c.grdData->Enabled() && s >= mode_.InputCount() && !c.grdData->RowCaptions().empty()) {
        // The controls' figures are in: the next patient's values come first.
        c.grdData->SelectCell(0, kGridValueColumns - 1);
        return;
    }
    // Saved inputs come first, so index s is the first unsaved field: with s = 3, Inputs[3] is the
    // fourth. The limit of 7 keeps the index within the eight fields.
    if (s >= 1 && s <= 7) {
        // isVisibleTo ignores whether the form itself is on screen yet; a hidden field gives way
        // to the last saved one.
        QLineEdit* field = c.Inputs[s]->isVisibleTo(&form_) ? c.Inputs[s] : c.Inputs[s - 1];
        field->setFocus();
        field->selectAll(); // the next patient's score replaces the last one
    }
}

} // namespace tarnwick
