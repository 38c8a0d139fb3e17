#pragma once
// Controls built the same way on every form.
#include <QRect>

class QPushButton;
class QWidget;

namespace tarnwick {

// A bold push button named `name`, captioned `text` (also its accessible name), at `geometry`.
// Enter presses it when it has the focus, as Space does.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect geometry);

namespace platform {
// Asks the window manager for a title bar without any buttons and without a window menu, on
// X11: Qt sets the decorations only, which leaves the manager's own buttons in place.
void WithoutTitleBarButtons(QWidget* window);
}

} // namespace tarnwick
