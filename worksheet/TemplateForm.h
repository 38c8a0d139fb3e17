#pragma once
// The worksheet: the control sample's statistics and the patient's score(s), the notes, the
// choice of interval, and the Compute, Clear Data and Exit commands. Which inputs are in use
// and what Compute computes and reports come from the worksheet's mode (WorksheetMode.h); the
// form builds its controls, lays them out and hands their events to its parts: start-up
// (WorksheetStart), the control data (ControlDataKeeper), Compute and the report
// (ComputeCommand), the item grid and the matrix window (GridWiring).
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "checks/InputChecks.h"
#include "worksheet/ControlDataKeeper.h"
#include "worksheet/ItemGridTable.h"
#include "worksheet/NotesArea.h"
#include "worksheet/ProgramForms.h"
#include "worksheet/WorksheetControls.h"
#include "worksheet/WorksheetMode.h"

class QScrollArea;

namespace tarnwick {

namespace platform {
class Platform;
}
class ComputeCommand;
class GridWiring;
class InputFieldEvents;
class TfrmTemplateResults;
class WorksheetStart;

inline constexpr int kDescriptionScrollLength = 550;

class TfrmTemplate : public QWidget, public WorksheetControls {
    Q_OBJECT

public:
    // The single-task worksheet.
    explicit TfrmTemplate(platform::Platform& platform, QWidget* parent = nullptr);
    // The worksheet of `mode`.
    TfrmTemplate(platform::Platform& platform, std::unique_ptr<WorksheetMode> mode, QWidget* parent = nullptr);
    ~TfrmTemplate() override;

    // The viewer that Compute shows and writes its report into.
    void SetResultsForm(TfrmTemplateResults* results);
    // The program this worksheet belongs to (its mode's identity).
    const ProgramIdentity& Identity() const { return mode_->Identity(); }

    // The worksheet's settings, fixed for the run: the input fields in use, the leading ones
    // kept in the control-data file, whether the correlation-matrix entry and the item grid
    // are on.
    int InputCount() const { return mode_->InputCount(); }
    int SavedInputCount() const { return mode_->SavedInputCount(); }
    bool MatrixInput() const { return frmMatrix != nullptr; }
    bool ItemGrid() const { return grdData->Enabled(); }

    void FormCreate();
    void FormShow();
    void ExitBtnClick();
    void btnclearDataClick();
    void cmdComputeClick();
    void DescripFldChange();

    // The correlation-matrix entry, the item grid and the help panel (GridWiring).
    void EnableMatrixInput(int size, const std::vector<std::string>& names = {});
    void cmdMatrixClick();
    void cmdHelpClick();
    void cmdReturnClick();
    void EnableItemGrid();
    void UpdateGridRows();

    // The control data kept for the next patient (ControlDataKeeper).
    void LoadPreviousData();
    bool SaveCurrentData();
    ControlDataPaths DataPaths() const;
    ControlDataStore Store() const;

    // Appends the report of the last computation to the viewer's text.
    void ComposeReport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();

    platform::Platform& platform_;
    std::unique_ptr<WorksheetMode> mode_;
    QScrollArea* scrollClient_ = nullptr; // holds the form's area
    InputFieldEvents* fieldEvents_ = nullptr; // the fields' keys, pastes, drops and menu
    std::unique_ptr<GridWiring> grid_;
    std::unique_ptr<ControlDataKeeper> keeper_;
    std::unique_ptr<ComputeCommand> compute_;
    std::unique_ptr<WorksheetStart> start_;
};

} // namespace tarnwick
