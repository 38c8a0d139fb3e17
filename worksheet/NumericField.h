#pragma once
// The one rule of a numeric entry, shared by the worksheet's fields, the item grid's number
// cells and the matrix window's cells: which keys type, which are refused, which paste, and
// how a number pasted into one cell is read.
#include <string>

#include "checks/InputChecks.h"
#include "gridform/GridRules.h"

class QKeyEvent;
class QLineEdit;

namespace tarnwick {

namespace platform {
class Platform;
}

// The field rules' beeps and warnings on the platform (the system's beep, a warning box). Each
// numeric entry owns one, so that no two entries share where their warnings go.
class PlatformNotifier final : public CheckNotifier {
public:
    explicit PlatformNotifier(platform::Platform& platform) : platform_(platform) {}
    void Warning(const std::string& text) override;
    void Beep() override;

private:
    platform::Platform& platform_;
};

enum class NumericKey {
    Pass,    // goes on to the editor: a character the rule takes, an editing or moving key, a control key
    Refused, // dropped: a character the filter refused (after its beep and warning), or an Alt or
             // Meta character key, which is a menu key and not typing (silently)
    Paste,   // the clipboard's keys (Ctrl+V, Shift+Insert): the caller pastes by its own rule
};

// What `key` does in a numeric entry; a character the key filter refuses is beeped and warned
// about through `notifier`. A refused key changes nothing: the caret stays where it was and no
// text is selected, so typing goes on ("12", a letter, "3" gives "123").
NumericKey ClassifyNumericKey(const QKeyEvent& key, CheckNotifier& notifier);

// Sets up a cell's editor for numbers of at most `maxLength` characters: a text that reaches
// it by another way than the keys (a drop, an input method) and holds any character but '-',
// '.' and digits is refused whole, so nothing becomes another number.
void MakeNumericEditor(QLineEdit* editor, int maxLength);

// Pastes one number into a cell's editor of at most `maxLength` characters, in place of its
// selection: "" when done, else the message for the user (nothing changed).
std::string PasteIntoNumericEditor(QLineEdit* editor, const std::string& text, int maxLength);

} // namespace tarnwick
