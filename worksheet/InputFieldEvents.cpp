#include "worksheet/InputFieldEvents.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include "checks/InputChecks.h"
#include "worksheet/NumericField.h"

namespace tarnwick {

InputFieldEvents::InputFieldEvents(platform::Platform& platform, const std::array<QLineEdit*, kInputFieldCount>& fields,
                                   QObject* parent)
    : QObject(parent), notifier_(platform), fields_(fields)
{
}

void InputFieldEvents::KeyUp(QLineEdit* field)
{
    if (field->text().size() <= kMaxInputLength) return;
    field->setText(QString::fromStdString(LimitInputLength(field->text().toStdString(), notifier_)));
    field->selectAll();
}

bool InputFieldEvents::Filter(int k, QEvent* event)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(k)];
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        textAtKeyPress_[static_cast<std::size_t>(k)] = field->text();
        // Enter computes, as the default button's key.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
            emit ComputeRequested();
            return true;
        }
        // The clipboard's keys paste through the same filter as the menu; a refused key leaves
        // the text and the caret as they were.
        switch (ClassifyNumericKey(*key, notifier_)) {
        case NumericKey::Paste: Insert(k, QApplication::clipboard()->text(QClipboard::Clipboard)); return true;
        case NumericKey::Refused: return true;
        case NumericKey::Pass: return false;
        }
        return false;
    }
    case QEvent::KeyRelease:
        // The length rule is for typing: a key that left the text as it was (Tab into a
        // field, an arrow) never cuts a value that came from elsewhere.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && textAtKeyPress_[static_cast<std::size_t>(k)] &&
            field->text() != *textAtKeyPress_[static_cast<std::size_t>(k)])
            KeyUp(field);
        textAtKeyPress_[static_cast<std::size_t>(k)].reset();
        return false;
    case QEvent::FocusIn: {
        // Select on entering the field, but not when the window or a menu gives the focus back
        // (after a message box, for one): typing then goes on where it stopped.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            field->selectAll();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the selection of the window system.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton) return false;
        if (event->type() == QEvent::MouseButtonRelease && QApplication::clipboard()->supportsSelection() &&
            field->rect().contains(mouse->position().toPoint())) {
            field->setFocus(Qt::MouseFocusReason);
            field->deselect();
            field->setCursorPosition(field->cursorPositionAt(mouse->position().toPoint()));
            Insert(k, QApplication::clipboard()->text(QClipboard::Selection));
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Let the field forget its drop caret, then take the text as a copy (the source keeps it).
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(field, &leave);
        if (!drop->mimeData() || !drop->mimeData()->hasText()) {
            drop->ignore();
            return true;
        }
        const QString text = drop->mimeData()->text();
        const int position = field->cursorPositionAt(drop->position().toPoint());
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // After the drop has ended: a message box must not open inside the drag and drop.
        QTimer::singleShot(0, field, [this, k, field, text, position] {
            field->setFocus(Qt::MouseFocusReason);
            field->deselect();
            field->setCursorPosition(position);
            Insert(k, text);
        });
        return true;
    }
    case QEvent::InputMethod: {
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (input->commitString().isEmpty()) return false;
        const QString text = input->commitString();
        QTimer::singleShot(0, field, [this, k, text] { Insert(k, text); });
        return true;
    }
    case QEvent::ContextMenu: {
        QMenu* menu = CreateMenu(k);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    default: return false;
    }
}

void InputFieldEvents::Insert(int k, const QString& text)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(k)];
    // A refused text changes nothing: typing goes on where the caret stands.
    const std::optional<std::string> accepted = FilterInsertedText(text.toStdString(), notifier_);
    if (!accepted) return;
    // The field's text as it would stand: a text too long goes in not at all, rather than cut
    // to a number nobody meant.
    QString result = field->text();
    const int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int length = field->hasSelectedText() ? static_cast<int>(field->selectedText().size()) : 0;
    result.replace(start, length, QString::fromStdString(*accepted));
    if (!CheckInsertedLength(result.toStdString(), notifier_)) return;
    field->insert(QString::fromStdString(*accepted));
}

QMenu* InputFieldEvents::CreateMenu(int k)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(k)];
    auto* menu = new QMenu(field);
    menu->setObjectName(QStringLiteral("InputMenu"));
    const bool selection = field->hasSelectedText();
    // The classic keys; Ctrl+X, Ctrl+C and Ctrl+V work as well.
    QAction* cut = menu->addAction(QStringLiteral("Cu&t\tShift+Del"), field, &QLineEdit::cut);
    cut->setEnabled(selection);
    QAction* copy = menu->addAction(QStringLiteral("&Copy\tCtrl+Ins"), field, &QLineEdit::copy);
    copy->setEnabled(selection);
    QAction* paste = menu->addAction(QStringLiteral("&Paste\tShift+Ins"), this, [this, k] {
        Insert(k, QApplication::clipboard()->text(QClipboard::Clipboard));
    });
    paste->setEnabled(!QApplication::clipboard()->text(QClipboard::Clipboard).isEmpty());
    QAction* remove = menu->addAction(QStringLiteral("&Delete\tDel"), field, [field] { field->del(); });
    remove->setEnabled(selection);
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("Select &All"), field, &QLineEdit::selectAll);
    all->setEnabled(!field->text().isEmpty());
    return menu;
}

bool InputFieldEvents::FilterListKey(const QComboBox* list, QEvent* event)
{
    // Tab from the list, not from its field (which would start from the field's place).
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return FocusBeside(const_cast<QComboBox*>(list), key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    for (int k = 0; k < kInputFieldCount; ++k)
        if (list->lineEdit() == fields_[static_cast<std::size_t>(k)]) return Filter(k, event);
    return false;
}

void InputFieldEvents::SetTabChain(std::vector<QWidget*> chain, const QWidget* window)
{
    tabChain_ = std::move(chain);
    window_ = window;
}

bool InputFieldEvents::FocusBeside(QWidget* from, bool next)
{
    const auto at = std::find(tabChain_.begin(), tabChain_.end(), from);
    if (at == tabChain_.end()) return false;
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(tabChain_.size());
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        const std::ptrdiff_t i = ((at - tabChain_.begin()) + (next ? step : -step) + size) % size;
        QWidget* candidate = tabChain_[static_cast<std::size_t>(i)];
        if (candidate->isVisibleTo(window_) && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace tarnwick
