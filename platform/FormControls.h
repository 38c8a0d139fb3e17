#pragma once
// Controls built the same way on every form.
#include <QRect>

class QPushButton;
class QWidget;

namespace tarnwick {

// A bold push button named `name`, captioned `text` (also its accessible name), at `geometry`.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect geometry);

} // namespace tarnwick
