#include "worksheet/NumericField.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "matrix/MatrixText.h"
#include "platform/Platform.h"
#include "worksheet/KeyInput.h"

namespace tarnwick {

void PlatformNotifier::Warning(const std::string& text) { platform_.Warning(text); }
void PlatformNotifier::Beep() { platform_.Beep(); }

NumericKey ClassifyNumericKey(const QKeyEvent& key, CheckNotifier& notifier)
{
    if (key.matches(QKeySequence::Paste)) return NumericKey::Paste;
    // Escape and the usual editing keys edit (or close an editor); every other character a key
    // types, control characters too, passes the filter.
    if (key.key() == Qt::Key_Escape) return NumericKey::Pass;
    for (const QKeySequence::StandardKey editing :
         {QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Copy, QKeySequence::Cut})
        if (key.matches(editing)) return NumericKey::Pass;
    const std::optional<char32_t> typed = TypedCharacter(key.key(), key.modifiers(), key.text());
    if (typed) return FilterNumericKey(*typed, notifier) == 0 ? NumericKey::Refused : NumericKey::Pass;
    // Without this the line edit would insert the character of an Alt or Meta key unfiltered.
    if ((key.modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !key.text().isEmpty() && key.text().at(0).isPrint())
        return NumericKey::Refused;
    return NumericKey::Pass;
}

void MakeNumericEditor(QLineEdit* editor, int maxLength)
{
    editor->setMaxLength(maxLength);
    editor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-.0-9]{0,%1}").arg(maxLength)), editor));
    editor->setAcceptDrops(false);
}

std::string PasteIntoNumericEditor(QLineEdit* editor, const std::string& text, int maxLength)
{
    const std::string refused = "The pasted text cannot go into the cell:\r\r";
    const PastedCell cell = ConvertPastedCell(text, maxLength, "");
    if (!cell.Ok) return refused + cell.Problem;
    // The cell's text as it would stand: a text too long goes in not at all, rather than cut.
    QString result = editor->text();
    const bool selection = editor->hasSelectedText();
    result.replace(selection ? editor->selectionStart() : editor->cursorPosition(),
                   selection ? static_cast<int>(editor->selectedText().size()) : 0, QString::fromStdString(cell.Text));
    if (result.size() > maxLength)
        return refused + "the cell would hold more than " + std::to_string(maxLength) + " characters.";
    editor->insert(QString::fromStdString(cell.Text));
    return {};
}

} // namespace tarnwick
