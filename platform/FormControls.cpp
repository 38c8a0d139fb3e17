#include "platform/FormControls.h"

#include <QPushButton>

namespace tarnwick {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(button->text());
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setGeometry(geometry);
    return button;
}

} // namespace tarnwick
