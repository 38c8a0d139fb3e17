#pragma once
// The worksheet's controls at their designed places on the form's area (792 x 573 pixels):
// the description, the notes, the choice of interval, the eight fields and their captions,
// the item grid and its captions, the matrix help, and the Compute, Clear Data and Exit
// buttons. What they do is the form's (TemplateForm.h) and its parts'.
#include <array>
#include <string>
#include <vector>

#include "common/InputField.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tarnwick {

namespace platform {
class Platform;
}
class ItemGridTable;
class MatrixButton;
class MatrixWindow;
class NotesArea;

struct WorksheetControls {
    // Makes every control on `client` in the worksheet's tab order, the grid switched off.
    void CreateWorksheetControls(QWidget* client, platform::Platform& platform);

    QPlainTextEdit* DescripFld;
    QFrame* Panel3;
    QLabel* lblComments;
    NotesArea* memoComments;
    QFrame* Panel1;
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items; // ids 0 two-sided, 1 one-sided lower, 2 one-sided upper
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *txtInput1, *txtInput2, *txtInput3, *txtInput4, *txtInput5, *txtInput6, *txtInput7, *txtinput8;
    QFrame* pan1;
    QPushButton* cmdCompute;
    QPushButton* btnclearData;
    QPushButton* ExitBtn;
    ItemGridTable* grdData;
    QLabel *lblGridColumnsTitle, *lblCol1, *lblCol2, *lblCol3, *lblCol4, *lblCol5, *lblCol6, *lblItems;
    QLabel *Label_N, *lbl_r;
    QPushButton* cmdHelp;
    QFrame* pnlHelp;
    QPushButton* cmdReturn;

    std::array<QLineEdit*, kInputFieldCount> Inputs; // txtInput1 ... txtinput8
    std::array<QLabel*, kInputFieldCount> Labels;    // Label1 ... Label8

    // What the mode's layout adds at start-up (worksheet/WorksheetStart.*):
    // one small choice ("low" or "high") per direction input of the method, beside the field
    // of that task's score: which scores indicate impairment;
    std::vector<QComboBox*> DirectionChoices;
    // the lists of offered values, one per field that has them (the field is its text);
    std::vector<QComboBox*> OfferedLists;
    // the mode's choices below the fields (a prior, for one), with their captions.
    std::vector<QComboBox*> ChoiceLists;
    std::vector<QLabel*> ChoiceLabels;
    // The correlation-matrix entry, made when it is switched on (worksheet/GridWiring.*).
    MatrixButton* cmdMatrix = nullptr;
    MatrixWindow* frmMatrix = nullptr;
    QLabel* lblHelp = nullptr;

    // Selected index of RadioGroup1.
    int RadioGroup1ItemIndex() const;
    // The notes as the notes area holds them (NotesArea::Lines).
    std::vector<std::string> NotesLines() const;
    // The texts of fields 1 to `count`.
    std::vector<std::string> FieldTexts(int count) const;
    // The texts of the direction choices, then of the mode's choices, as the check takes them.
    std::vector<std::string> ChoiceTexts() const;
};

// Focuses a field with its whole text selected, after a check refused its value: typing after
// the box replaces the refused text instead of adding to it.
void SelectRejectedField(QLineEdit* field);

} // namespace tarnwick
