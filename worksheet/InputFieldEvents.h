#pragma once
// What the worksheet's numeric fields (txtInput1 ... txtinput8) do with keys, pastes, drops,
// the middle button and their context menu, and the lists of offered values around them:
// every way in goes through the one key filter (a text holding a refused character is
// refused whole, with its warning) and then the length rule, so that nothing typed or
// pasted silently becomes another number.
#include <array>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "common/InputField.h"
#include "worksheet/NumericField.h"

class QComboBox;
class QEvent;
class QLineEdit;
class QMenu;
class QWidget;

namespace tarnwick {

class InputFieldEvents : public QObject {
    Q_OBJECT

public:
    // The fields' refusals are beeped and warned about on `platform`.
    InputFieldEvents(platform::Platform& platform, const std::array<QLineEdit*, kInputFieldCount>& fields,
                     QObject* parent);

    // An event of field k (0-based): true when it is taken here and must go no further.
    bool Filter(int k, QEvent* event);
    // Puts a text into field k at its cursor, replacing the selection, as a paste does.
    void Insert(int k, const QString& text);
    // The context menu of field k: only the commands whose keys the field accepts.
    QMenu* CreateMenu(int k);

    // A key pressed in a list of offered values around a field: Tab leaves the list along
    // the tab chain, any other key goes to its field's rules directly, past the field's
    // own filter. True when it is taken here.
    bool FilterListKey(const QComboBox* list, QEvent* event);
    // The worksheet's own tab order (a list in place of its field), of widgets in `window`.
    void SetTabChain(std::vector<QWidget*> chain, const QWidget* window);

signals:
    // Enter in a field: Compute, as the default button's key.
    void ComputeRequested();

private:
    // After a key that changed the text: a text longer than a field takes is cut to it.
    void KeyUp(QLineEdit* field);
    // Focuses the widget after (or before) `from` in the tab chain; false when `from` is not
    // in it.
    bool FocusBeside(QWidget* from, bool next);

    PlatformNotifier notifier_; // the fields' own: where their key filter and length rule warn
    std::array<QLineEdit*, kInputFieldCount> fields_;
    std::array<std::optional<QString>, kInputFieldCount> textAtKeyPress_; // a field's text when a key went down
    std::vector<QWidget*> tabChain_;
    const QWidget* window_ = nullptr;
};

} // namespace tarnwick
