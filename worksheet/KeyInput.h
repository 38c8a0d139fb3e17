#pragma once
// The character a key press types, as the input fields' key filter sees it.
#include <optional>

#include <QString>
#include <Qt>

namespace tarnwick {

// Printable characters as typed; backspace 8, tab 9 (also Shift+Tab), Enter 13, Escape 27,
// Ctrl+letter 1 to 26, Ctrl+Enter 10, Ctrl+Backspace 127. Nothing for keys that type no
// character: arrows, Delete, Home, End, function keys, bare modifiers, other Ctrl or Alt
// combinations.
std::optional<char32_t> TypedCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text);

} // namespace tarnwick
