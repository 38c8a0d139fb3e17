#pragma once
// The worksheet: the control sample's statistics and the patient's score(s), the notes, the
// choice of interval, and the Compute, Clear Data and Exit commands. Which inputs are in use
// and what Compute computes and reports come from the worksheet's mode (WorksheetMode.h).
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "checks/InputChecks.h"
#include "platform/ExeFolder.h"
#include "worksheet/WorksheetMode.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace tarnwick {

namespace platform {
class Platform;
}
class TfrmTemplateResults;
class MatrixButton;
class MatrixWindow;

// Worksheet settings, assigned by FormCreate and fixed for the run.
extern int InputCount;      // input fields in use
extern int SavedInputCount; // leading inputs read back from the control-data file
extern bool MatrixInput;    // correlation-matrix entry
extern bool ItemGrid;       // item grid
extern int GridColumnCount;
extern int GridRowCount;

inline constexpr const char* kControlDataNotKept = "The control data could not be kept for the next start in ";
inline constexpr int kNotesMaxLength = 250;
inline constexpr int kNotesHeight = 25;
inline constexpr int kNotesOpenHeight = 70;
inline constexpr int kDescriptionScrollLength = 550;

class TfrmTemplate : public QWidget {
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

    QPlainTextEdit* DescripFld;
    QFrame* Panel3;
    QLabel* lblComments;
    QPlainTextEdit* memoComments;
    QFrame* Panel1;
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items; // ids 0 two-sided, 1 one-sided lower, 2 one-sided upper
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *txtInput1, *txtInput2, *txtInput3, *txtInput4, *txtInput5, *txtInput6, *txtInput7, *txtinput8;
    QFrame* pan1;
    QPushButton* cmdCompute;
    QPushButton* btnclearData;
    QPushButton* ExitBtn;
    QTableWidget* grdData;
    QLabel *lblGridColumnsTitle, *lblCol1, *lblCol2, *lblCol3, *lblCol4, *lblCol5, *lblCol6, *lblItems;
    QLabel *Label_N, *lbl_r;
    QPushButton* cmdHelp;
    QFrame* pnlHelp;
    QPushButton* cmdReturn;

    // The correlation-matrix entry, made by EnableMatrixInput (worksheet/MatrixWindow.cpp).
    MatrixButton* cmdMatrix = nullptr;
    MatrixWindow* frmMatrix = nullptr;
    QLabel* lblHelp = nullptr;

    std::array<QLineEdit*, kInputFieldCount> Inputs; // txtInput1 ... txtinput8
    std::array<QLabel*, kInputFieldCount> Labels;    // Label1 ... Label8
    // One small choice ("low" or "high") per direction input of the method, beside the field
    // of that task's score: which scores indicate impairment.
    std::vector<QComboBox*> DirectionChoices;
    // The lists of offered values, one per field that has them (the field is its text).
    std::vector<QComboBox*> OfferedLists;
    // The mode's choices below the fields (a prior, for one), with their captions.
    std::vector<QComboBox*> ChoiceLists;
    std::vector<QLabel*> ChoiceLabels;

    // Selected index of RadioGroup1.
    int RadioGroup1ItemIndex() const;

    // The notes as the notes area holds them: one line per displayed line (a wrapped line
    // gives one per piece), a last empty line not counted.
    std::vector<std::string> NotesLines() const;

    void FormCreate();
    void FormShow();
    void ExitBtnClick();
    void btnclearDataClick();
    void cmdComputeClick();
    void DescripFldChange();
    void memoCommentsEnter();
    void memoCommentsExit();
    void memoCommentsKeyUp(int key);

    // Key press: the character to type, 0 to discard the key.
    char32_t txtInput1KeyPress(char32_t key) { return InputKeyPress(key); }
    char32_t txtInput2KeyPress(char32_t key) { return InputKeyPress(key); }
    char32_t txtInput3KeyPress(char32_t key) { return InputKeyPress(key); }
    char32_t txtInput4KeyPress(char32_t key) { return InputKeyPress(key); }
    char32_t txtInput5KeyPress(char32_t key) { return InputKeyPress(key); }
    char32_t txtInput6KeyPress(char32_t key) { return InputKeyPress(key); }
    char32_t txtInput7KeyPress(char32_t key) { return InputKeyPress(key); }
    char32_t txtinput8KeyPress(char32_t key) { return InputKeyPress(key); }
    void txtInput1KeyUp() { InputKeyUp(txtInput1); }
    void txtInput2KeyUp() { InputKeyUp(txtInput2); }
    void txtInput3KeyUp() { InputKeyUp(txtInput3); }
    void txtInput4KeyUp() { InputKeyUp(txtInput4); }
    void txtInput5KeyUp() { InputKeyUp(txtInput5); }
    void txtInput6KeyUp() { InputKeyUp(txtInput6); }
    void txtInput7KeyUp() { InputKeyUp(txtInput7); }
    void txtinput8KeyUp() { InputKeyUp(txtinput8); }

    // Switches the correlation-matrix entry on (MatrixInput) for a k x k matrix of the named
    // variables: the matrix window's button and the "Help with matrix..." panel. Again later:
    // a new size, the cells of the variables that stay kept.
    void EnableMatrixInput(int size, const std::vector<std::string>& names = {});
    void cmdMatrixClick();
    void cmdHelpClick();
    void cmdReturnClick();

    // The item grid (ItemGrid), for a mode that has one: its rows follow the fields that give
    // their number when their editing ends (and at Compute), its names name the correlation
    // matrix's variables. A row out of use, with its correlations, is kept out of sight by its
    // role until Compute or Clear Data, and comes back when the count brings its role back.
    void EnableItemGrid();
    void UpdateGridRows();
    // The texts of the grid's rows in use (name, mean, SD, value).
    std::vector<GridRowTexts> GridRows() const;
    // The names of the rows in use for the matrix: each row's name, or its caption when blank.
    std::vector<std::string> GridNames() const;
    // Fills the grid from its current cell with a block copied from a spreadsheet: rows of
    // cells split at tabs (or ';'), names as they are, numbers by the fields' rule. A block
    // with a value that is no number, or that does not fit, changes nothing and says why.
    void PasteIntoGrid(const QString& text);
    // The rows' captions as the grid shows them.
    const std::vector<std::string>& GridRowCaptions() const { return gridCaptions_; }

    void LoadPreviousData();
    // False when the file could not be written (the error box, kControlDataNotKept and the
    // reason, has been shown).
    bool SaveCurrentData();
    // Where the control data are written and read (beside the program, or in the user's
    // configuration folder when the program's folder cannot be written).
    ControlDataPaths DataPaths() const;

    // Puts a text into input field k (0-based) at its cursor, replacing the selection, as a
    // paste does: by the key filter's rule (a text holding a refused character is refused
    // whole, with its warning) and then the key-up length rule.
    void InsertIntoInput(int k, const QString& text);
    // The context menu of input field k: only the commands whose keys the field accepts.
    QMenu* CreateInputMenu(int k);
    // Appends the report of the last computation to the viewer's text.
    void ComposeReport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class Notifier;

    void CreateControls();
    char32_t InputKeyPress(char32_t key);
    void InputKeyUp(QLineEdit* field);
    void LimitNotesLength(int position, int added);
    bool FilterInputEvent(int k, QEvent* event);
    // Focuses input k with its whole text selected, after Compute refused its value.
    void SelectAfterRejection(int k);
    void SizeInputs();
    void PlaceDirectionChoices();
    void PlaceLetterLabel(QLabel* letter, int field);
    void PlaceOfferedValues();
    void PlaceChoiceLists();
    // Checks a grid mode's entries; false after the first rejection has been shown and selected.
    bool CheckGridEntries();
    bool FilterGridKey(QKeyEvent* key);
    void LoadGridData(const std::string& bytes, const std::string& path);
    void SelectGridCell(int row, int column);
    // Focuses the widget after (or before) `from` in the worksheet's own tab order; false when
    // `from` is not in it.
    bool FocusBeside(QWidget* from, bool next);

    platform::Platform& platform_;
    std::unique_ptr<WorksheetMode> mode_;
    std::unique_ptr<Notifier> notifier_;
    TfrmTemplateResults* frmTemplateResults_ = nullptr;
    QScrollArea* scrollClient_ = nullptr; // holds the form's area
    std::array<std::optional<QString>, kInputFieldCount> textAtKeyPress_; // a field's text when a key went down
    std::vector<std::string> gridCaptions_; // the grid's rows in use
    // The rows out of use and their correlations, by role, kept until Compute or Clear Data.
    std::map<std::string, GridRowTexts> keptRows_;
    std::map<std::pair<std::string, std::string>, std::string> keptCorrelations_;
    void KeepGridRows();
    // The question Clear Data asks before it erases rows or correlations of the grid, or ""
    // when they are all empty.
    std::string ClearGridQuestion();
    void DropKeptGridRows();
    std::vector<QWidget*> tabChain_;         // the tab order of a worksheet with lists and the grid
    class GridCellDelegate;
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
