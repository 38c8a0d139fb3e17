#pragma once
// The one rule of a numeric entry, shared by the worksheet's fields, the item grid's number
// cells and the matrix window's cells: which keys type, which are refused, which paste, and
// how a number pasted into one cell is read.
#include <functional>
#include <string>

#include "checks/InputChecks.h"
#include "gridform/GridRules.h"

class QKeyEvent;
class QLineEdit;

namespace tarnwick {

enum class NumericKey {
    Pass,    // goes on to the editor: a character the rule takes, an editing or moving key, a control key
    Refused, // dropped: a character the filter refused (after its beep and warning), or an Alt or
             // Meta character key, which is a menu key and not typing (silently)
    Paste,   // the clipboard's keys (Ctrl+V, Shift+Insert): the caller pastes by its own rule
};

// What `key` does in a numeric entry. `filter` is the key filter: the character, or 0 after
// its beep and warning. A refused key changes nothing: the caret stays where it was and no
// text is selected, so typing goes on ("12", a letter, "3" gives "123").
NumericKey ClassifyNumericKey(const QKeyEvent& key, const std::function<char32_t(char32_t)>& filter = FilterNumericKey);

// Sets up a cell's editor for numbers of at most `maxLength` characters: a text that reaches
// it by another way than the keys (a drop, an input method) and holds any character but '-',
// '.' and digits is refused whole, so nothing becomes another number.
void MakeNumericEditor(QLineEdit* editor, int maxLength);

// Pastes one number into a cell's editor of at most `maxLength` characters, in place of its
// selection: "" when done, else the message for the user (nothing changed).
std::string PasteIntoNumericEditor(QLineEdit* editor, const std::string& text, int maxLength);

} // namespace tarnwick
