#pragma once
// What the worksheet's numeric fields (txtInput1 ... txtinput8) do with keys, pastes, drops,
// the middle button and their context menu: every way in goes through the one key filter
// (a text holding a refused character is refused whole, with its warning) and then the
// length rule, so that nothing typed or pasted silently becomes another number.
#include <array>
#include <optional>

#include <QObject>
#include <QString>

#include "common/InputField.h"

class QEvent;
class QLineEdit;
class QMenu;

namespace tarnwick {

class InputFieldEvents : public QObject {
    Q_OBJECT

public:
    InputFieldEvents(const std::array<QLineEdit*, kInputFieldCount>& fields, QObject* parent);

    // An event of field k (0-based): true when it is taken here and must go no further.
    bool Filter(int k, QEvent* event);
    // Puts a text into field k at its cursor, replacing the selection, as a paste does.
    void Insert(int k, const QString& text);
    // The context menu of field k: only the commands whose keys the field accepts.
    QMenu* CreateMenu(int k);

signals:
    // Enter in a field: Compute, as the default button's key.
    void ComputeRequested();

private:
    // After a key that changed the text: a text longer than a field takes is cut to it.
    static void KeyUp(QLineEdit* field);

    std::array<QLineEdit*, kInputFieldCount> fields_;
    std::array<std::optional<QString>, kInputFieldCount> textAtKeyPress_; // a field's text when a key went down
};

} // namespace tarnwick
