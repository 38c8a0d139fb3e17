#pragma once
// Controls built the same way on every form.
#include <QRect>

class QAbstractScrollArea;
class QPushButton;
class QScrollArea;
class QWidget;

namespace tarnwick {

// A bold push button named `name`, captioned `text` ('&' before its Alt letter; the caption
// without it is the accessible name), at `geometry`.
// Enter presses it when it has the focus, as Space does.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect geometry);

// Makes a drag that starts in the text area `area` end for good when it is over. On X11 the
// area's text control never sees the mouse release that ends its own drag (Qt keeps it back
// until the drag's loop has returned, then gives it to no widget), so it takes the next
// mouse move for the same drag again: the pointer stays captured and every later click drops
// the text once more. The area is given the release when the drag is gone.
void EndTextDragsCleanly(QAbstractScrollArea* area);

// Puts `content`, a form's area laid out at its designed size, into a frameless scroll area
// that fills `window`, and returns the area; FitToScreen then sizes the window.
QScrollArea* ScrollingClient(QWidget* window, QWidget* content);

// Sizes `window` to its scroll area's content, but never larger than its screen's room for
// windows (the available geometry less the window manager's frame, once the window has
// one): where the content does not fit, the area scrolls. The window stays whole on the
// screen. Called at creation and again once the window is shown and framed.
void FitToScreen(QWidget* window, QScrollArea* area);

namespace platform {
// Asks the window manager for a title bar without any buttons and without a window menu, on
// X11: Qt sets the decorations only, which leaves the manager's own buttons in place.
void WithoutTitleBarButtons(QWidget* window);
}

} // namespace tarnwick
