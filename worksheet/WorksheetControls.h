#pragma once
// The worksheet's controls at their designed places on the form's area (792 x 573 pixels):
// the description, the notes, the choice of interval, the eight fields and their captions,
// the item grid and its captions, the matrix help, and the Compute, Clear Data and Exit
// buttons. What they do is the form's (TemplateForm.h) and its parts'.
#include <array>

#include "common/InputField.h"

class QButtonGroup;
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
};

} // namespace tarnwick
