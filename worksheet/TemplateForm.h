#pragma once
// The worksheet: the control sample's statistics and the patient's score(s), the notes, the
// choice of interval, and the Compute, Clear Data and Exit commands. Which inputs are in use
// and what Compute computes and reports come from the worksheet's mode (WorksheetMode.h).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "checks/InputChecks.h"
#include "controldata/ControlDataStore.h"
#include "platform/ExeFolder.h"
#include "worksheet/ItemGridTable.h"
#include "worksheet/NotesArea.h"
#include "worksheet/WorksheetControls.h"
#include "worksheet/WorksheetMode.h"

class QComboBox;
class QLabel;
class QScrollArea;

namespace tarnwick {

namespace platform {
class Platform;
}
class TfrmTemplateResults;
class InputFieldEvents;
class MatrixButton;
class MatrixWindow;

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
    void SetResultsForm(TfrmTemplateResults* results) { frmTemplateResults_ = results; }
    // The program this worksheet belongs to (its mode's identity).
    const ProgramIdentity& Identity() const { return mode_->Identity(); }

    // The correlation-matrix entry, made by EnableMatrixInput.
    MatrixButton* cmdMatrix = nullptr;
    MatrixWindow* frmMatrix = nullptr;
    QLabel* lblHelp = nullptr;

    // One small choice ("low" or "high") per direction input of the method, beside the field
    // of that task's score: which scores indicate impairment.
    std::vector<QComboBox*> DirectionChoices;
    // The lists of offered values, one per field that has them (the field is its text).
    std::vector<QComboBox*> OfferedLists;
    // The mode's choices below the fields (a prior, for one), with their captions.
    std::vector<QComboBox*> ChoiceLists;
    std::vector<QLabel*> ChoiceLabels;

    // The worksheet's settings, fixed for the run: the input fields in use, the leading ones
    // kept in the control-data file, whether the correlation-matrix entry and the item grid
    // are on.
    int InputCount() const { return mode_->InputCount(); }
    int SavedInputCount() const { return mode_->SavedInputCount(); }
    bool MatrixInput() const { return frmMatrix != nullptr; }
    bool ItemGrid() const { return grdData->Enabled(); }

    // Selected index of RadioGroup1.
    int RadioGroup1ItemIndex() const;

    // The notes as the notes area holds them (NotesArea::Lines).
    std::vector<std::string> NotesLines() const { return memoComments->Lines(); }

    void FormCreate();
    void FormShow();
    void ExitBtnClick();
    void btnclearDataClick();
    void cmdComputeClick();
    void DescripFldChange();

    // Switches the correlation-matrix entry on for a k x k matrix of the named
    // variables: the matrix window's button and the "Help with matrix..." panel. Again later:
    // a new size, the cells of the variables that stay kept.
    void EnableMatrixInput(int size, const std::vector<std::string>& names = {});
    void cmdMatrixClick();
    void cmdHelpClick();
    void cmdReturnClick();

    // The item grid, for a mode that has one: its rows follow the fields that give their
    // number when their editing ends (and at Compute), its names name the correlation
    // matrix's variables.
    void EnableItemGrid();
    void UpdateGridRows();

    void LoadPreviousData();
    // False when the file could not be written (the error box, kControlDataNotKept and the
    // reason, has been shown).
    bool SaveCurrentData();
    // Where the control data are written and read (beside the program, or in the user's
    // configuration folder when the program's folder cannot be written), as they stand now.
    ControlDataPaths DataPaths() const;
    ControlDataStore Store() const;

    // Appends the report of the last computation to the viewer's text.
    void ComposeReport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class Notifier;

    void CreateControls();
    // Focuses input k with its whole text selected, after Compute refused its value.
    void SelectAfterRejection(int k);
    // Checks a grid mode's entries; false after the first rejection has been shown and selected.
    bool CheckGridEntries();
    std::vector<std::string> FieldTexts() const; // fields 1 to the mode's count

    platform::Platform& platform_;
    std::unique_ptr<WorksheetMode> mode_;
    std::unique_ptr<Notifier> notifier_;
    TfrmTemplateResults* frmTemplateResults_ = nullptr;
    QScrollArea* scrollClient_ = nullptr; // holds the form's area
    InputFieldEvents* fieldEvents_ = nullptr; // the fields' keys, pastes, drops and menu
};

// The program's two windows, created in start-up order and linked to each other.
struct Forms {
    std::unique_ptr<TfrmTemplate> frmTemplate;
    std::unique_ptr<TfrmTemplateResults> frmTemplateResults;
    Forms();
    Forms(Forms&&) noexcept;
    Forms& operator=(Forms&&) noexcept;
    ~Forms();
};
// The single-task program's forms, or those of `mode`.
Forms CreateForms(platform::Platform& platform, std::unique_ptr<WorksheetMode> mode = nullptr);

} // namespace tarnwick
