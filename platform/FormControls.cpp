#include "platform/FormControls.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>
#include <xcb/xcb.h>

namespace tarnwick {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // The caption may mark its Alt letter with '&'; the accessible name is the plain caption.
    QString plain = button->text();
    plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    button->setAccessibleName(plain);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setGeometry(geometry);
    button->setAutoDefault(true);
    return button;
}

namespace {

// Watches a viewport for the drag object its text control creates (a child of the viewport).
class DragEnder : public QObject {
public:
    explicit DragEnder(QWidget* viewport) : QObject(viewport), viewport_(viewport) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::ChildAdded) {
            // The child is still being constructed: look at it once the drag's loop runs.
            QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
            QTimer::singleShot(0, this, [this, child] {
                auto* drag = qobject_cast<QDrag*>(child.data());
                if (drag) connect(drag, &QObject::destroyed, this, &DragEnder::Release);
            });
        }
        return false;
    }

private:
    void Release()
    {
        const QPointF at = viewport_->mapFromGlobal(QCursor::pos());
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport_->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport_, &release);
    }

    QWidget* viewport_;
};

} // namespace

void EndTextDragsCleanly(QAbstractScrollArea* area)
{
    QWidget* viewport = area->viewport();
    viewport->installEventFilter(new DragEnder(viewport));
}

namespace platform {

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

} // namespace

void WithoutTitleBarButtons(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle()) return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const xcb_atom_t hintsAtom = Atom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE) return;
    // Motif hints: flags (functions, decorations), functions (move only), decorations (border,
    // title), input mode, status. The title bar is kept, so that the window can be moved and
    // named; window managers that honour the functions show no buttons on it.
    enum : std::uint32_t { kFunctions = 1, kDecorations = 2, kFuncMove = 4, kDecorBorder = 2, kDecorTitle = 8 };
    const std::uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove, kDecorBorder | kDecorTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), hintsAtom,
                        hintsAtom, 32, 5, hints);
    xcb_flush(connection);
}

} // namespace platform

} // namespace tarnwick
