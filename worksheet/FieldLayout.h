#pragma once
// Where the worksheet's fields and what stands beside them go: the fields' width, the
// one-letter symbols, the low/high choice beside each score, the lists of offered values and
// the mode's choices below the fields. Each caption gives way to what comes beside its field.
#include <array>
#include <vector>

#include "common/InputField.h"
#include "worksheet/WorksheetMode.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tarnwick {

// The column of fields (txtInput1 ... txtinput8) and their captions (Label1 ... Label8).
struct FieldColumn {
    std::array<QLineEdit*, kInputFieldCount> Inputs;
    std::array<QLabel*, kInputFieldCount> Labels;
};

// Widens the fields to hold six characters of the widest kind they accept, in their font,
// keeping their right edges inside a panel `panelWidth` wide.
void SizeInputs(const FieldColumn& column, int panelWidth);

// Puts `letter` between the caption of the 1-based `field` and the field, as its symbol
// (field 0: nowhere).
void PlaceLetterLabel(const FieldColumn& column, QLabel* letter, int field);

// One small choice ("low" or "high") per direction input of the mode's method, beside the
// field of that task's score.
std::vector<QComboBox*> PlaceDirectionChoices(const FieldColumn& column, const WorksheetMode& mode);

// An editable list around each field with offered values, whose line edit is the field.
std::vector<QComboBox*> PlaceOfferedValues(const FieldColumn& column, const WorksheetMode& mode);

// The mode's choices below the fields in use, each with its caption, on `panel`.
struct ChoiceRows {
    std::vector<QComboBox*> Lists;
    std::vector<QLabel*> Labels;
};
ChoiceRows PlaceChoiceLists(const FieldColumn& column, const WorksheetMode& mode, QWidget* panel);

} // namespace tarnwick
