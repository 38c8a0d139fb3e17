/*
 * Turns a key press into the one character it types, or into nothing, by testing the named keys
 * first, then the modifiers, and the event's text last.
 */
#include "worksheet/KeyInput.h"

#include <QList>

namespace tarnwick {

std::optional<char32_t> TypedCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    switch (key) {
    case Qt::Key_Backspace: return control ? 127 : 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return control ? 10 : 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    if (control || alt || (modifiers & Qt::MetaModifier)) {
        // The letter codes run without gaps, so Ctrl+C gives 67 - 65 + 1 = 3.
        if (control && !alt && key >= Qt::Key_A && key <= Qt::Key_Z) return char32_t(key - Qt::Key_A + 1);
        return std::nullopt;
    }
    if (text.isEmpty()) return std::nullopt;
    const char32_t c = text.toUcs4().value(0);
    if (c < 32 || c == 127) return std::nullopt;
    return c;
}

} // namespace tarnwick
