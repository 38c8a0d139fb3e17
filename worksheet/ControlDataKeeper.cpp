/*
 * Carries the control data between the worksheet's widgets and the store that keeps them for the
 * next session. Loading runs from the fields to the rows their counts call for, and only then to
 * the grid and matrix; saving collects the same parts into one ControlDataSet. Load, save and
 * clear each ask Store() for a fresh store, so the paths are resolved again each time. Read and
 * write failures reach the user through platform_.Error.
 */
#include "worksheet/ControlDataKeeper.h"

#include <QLineEdit>
#include <QLabel>

#include "platform/Platform.h"
#include "worksheet/GridWiring.h"
#include "worksheet/ItemGridTable.h"
#include "worksheet/MatrixWindow.h"
#include "worksheet/NotesArea.h"
#include "worksheet/WorksheetControls.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

ControlDataKeeper::ControlDataKeeper(WorksheetControls& controls, WorksheetMode& mode, platform::Platform& platform,
                                     GridWiring& grid)
    : controls_(controls), mode_(mode), platform_(platform), grid_(grid)
{
}

ControlDataPaths ControlDataKeeper::DataPaths() const
{
    return ResolveControlDataPaths(platform_.ExecutableFolder(), platform_.UserConfigFolder(),
                                   mode_.Identity().DataFileName);
}

ControlDataStore ControlDataKeeper::Store() const
{
    ControlDataPaths paths = DataPaths();
    // Beside the program the folder is there; the user's configuration folder may not be yet.
    const bool ownFolder = paths.Save != DataFilePath(platform_.ExecutableFolder(), mode_.Identity().DataFileName);
    // The flag must be worked out before this line, because the move leaves paths without its
    // contents.
    return ControlDataStore(std::move(paths), ownFolder);
}

void ControlDataKeeper::LoadPreviousData()
{
    WorksheetControls& c = controls_;
    // One store serves both reads, so fields and grid come from the same resolved paths.
    ControlDataStore store = Store();
    const ControlDataStore::Fields fields = store.LoadFields(mode_.SavedInputCount());
    if (!fields.Error.empty()) platform_.Error(fields.Error);
    for (std::size_t k = 0; k < fields.Texts.size(); ++k) c.Inputs[k]->setText(QString::fromStdString(fields.Texts[k]));
    if (fields.Error.empty() && !store.Paths().Load.empty() && c.grdData->Enabled()) {
        // setText does not emit editingFinished, which is what normally updates the rows. Without
        // this call LoadGrid would be given the row count from before the loaded texts.
        grid_.UpdateGridRows();
        const ControlDataStore::Grid grid =
            store.LoadGrid(mode_.InputCount(), static_cast<int>(c.grdData->RowCaptions().size()));
        if (!grid.Error.empty()) {
            // Half a set of control data is no set: the worksheet starts empty.
            for (QLineEdit* field : c.Inputs) field->clear();
            platform_.Error(grid.Error);
        } else {
            c.grdData->SetControls(grid.Rows);
            if (grid.Matrix && c.frmMatrix) {
                // Sized and named from the loaded rows first, so that the matrix goes into a
                // window of its own size.
                c.frmMatrix->SetSize(static_cast<int>(grid.Rows.size()), c.grdData->Names());
                c.frmMatrix->SetMatrix(*grid.Matrix);
            }
        }
    }
    // Reached after a failed load too, so an empty worksheet still shows the right fields. With an
    // InputCount of 3, indexes 0 to 2 are shown and 3 to 7 hidden.
    for (int k = 0; k < kInputFieldCount; ++k) {
        const bool shown = k + 1 <= mode_.InputCount();
        c.Inputs[k]->setVisible(shown);
        c.Labels[k]->setVisible(shown);
    }
}

bool ControlDataKeeper::SaveCurrentData()
{
    const WorksheetControls& c = controls_;
    // The controls' data only: the patient's values are never read back, and a file beside
    // the program is no place to leave a patient's scores in.
    ControlDataSet data;
    for (int k = 0; k < mode_.SavedInputCount() && k < kInputFieldCount; ++k) data.Fields[k] = c.Inputs[k]->text().toStdString();
    if (c.grdData->Enabled()) {
        data.HasGrid = true;
        const int rows = static_cast<int>(c.grdData->RowCaptions().size());
        // Cells below the diagonal, row by row: 3 rows give (1,0), (2,0), (2,1), and 4 rows give 6
        // cells. A single row has no correlation to save.
        if (c.frmMatrix && rows >= 2)
            for (int i = 1; i < rows; ++i)
                for (int j = 0; j < i; ++j) data.Triangle.push_back(c.frmMatrix->CellText(i, j));
        data.Rows = c.grdData->Rows();
        for (GridRowTexts& row : data.Rows) row[kGridValueColumns - 1].clear();
    }
    const std::string failure = Store().Save(data);
    if (failure.empty()) return true;
    platform_.Error(failure);
    return false;
}

void ControlDataKeeper::ClearData()
{
    WorksheetControls& c = controls_;
    const bool grid = c.grdData->Enabled();
    // Four numbers are quickly typed again; a battery of tests and its correlations are not.
    if (grid) {
        const std::string question = c.grdData->ClearQuestion();
        // Declining leaves here before anything has been changed. An empty question means there is
        // nothing to confirm.
        if (!question.empty() && !platform_.ConfirmErase(question)) return;
    }
    for (QLineEdit* field : c.Inputs) field->clear();
    c.memoComments->clear();
    if (grid) {
        c.grdData->ClearCells();
        if (c.frmMatrix) c.frmMatrix->cmdClearMatrixClick();
    }
    // The default texts must stand before UpdateGridRows below, which derives the rows from them;
    // setText alone would not trigger it.
    for (int k = 0; k < kInputFieldCount; ++k) c.Inputs[k]->setText(QString::fromStdString(mode_.DefaultFieldText(k)));
    if (grid) {
        c.grdData->DropKeptRows();
        grid_.UpdateGridRows();
    }
    Store().Erase();
    c.txtInput1->setFocus();
}

} // namespace tarnwick
