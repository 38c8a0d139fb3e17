#include "platform/FormControls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

namespace {

// Scrolls `area` so that `control`, when it is in the area's form, is seen whole (a line
// edit's own rule would show its caret only).
void ShowWhole(QScrollArea* area, QWidget* control)
{
    if (!control || !area->widget() || !area->widget()->isAncestorOf(control)) return;
    const QRect at(control->mapTo(area->widget(), QPoint()), control->size());
    area->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + 8, at.height() / 2 + 8);
}

// Shows the focused control again when the area's view changes size (the window manager
// resizes a window later than asked): the view must not leave it half out of sight.
class FocusInView : public QObject {
public:
    explicit FocusInView(QScrollArea* area) : QObject(area), area_(area) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the area has set its scroll bars' ranges for the new size.
        if (event->type() == QEvent::Resize)
            QTimer::singleShot(0, area_, [area = area_] {
                QWidget* focus = QApplication::focusWidget();
                ShowWhole(area, focus);
            });
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* area_;
};

} // namespace

QScrollArea* ScrollingClient(QWidget* window, QWidget* content)
{
    auto* area = new QScrollArea(window);
    area->setObjectName(QStringLiteral("scrollClient"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(false);
    area->setWidget(content);
    // Under what the window's layout already holds (a menu bar), else in a layout of its own.
    auto* layout = qobject_cast<QBoxLayout*>(window->layout());
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(area);
    // Wherever the focus goes in the form (a click, Tab, Compute's choice of a field, a
    // shortcut), the area shows it.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        ShowWhole(area, now);
    });
    area->viewport()->installEventFilter(new FocusInView(area));
    return area;
}

void FitToScreen(QWidget* window, QScrollArea* area)
{
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // The frame the window manager adds, once known; before that, room for a title bar.
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (!window->isVisible() || frame.isEmpty()) frame = QSize(8, 2 * window->fontMetrics().height() + 8);
    QSize extra; // what the window adds around its area (a menu bar)
    if (window->layout()) {
        const QMargins margins = window->layout()->contentsMargins();
        extra = QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
        if (QWidget* menu = window->layout()->menuBar()) extra.rheight() += menu->sizeHint().height();
    }
    const QSize content = area->widget()->size();
    const QSize most = room.size() - frame - extra;
    QSize shown = content;
    if (content.width() > most.width() || content.height() > most.height()) {
        // Scrolling in one direction takes a scroll bar's room in the other.
        const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
        const bool across = content.width() > most.width(), down = content.height() > most.height();
        shown = QSize(std::min(content.width() + (down ? bar : 0), most.width()),
                      std::min(content.height() + (across ? bar : 0), most.height()));
    }
    area->setHorizontalScrollBarPolicy(shown.width() < content.width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(shown.height() < content.height() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    window->setFixedSize(shown + extra);
    // Whole on the screen, title bar and all.
    QRect place(window->pos(), window->size() + frame);
    if (place.right() > room.right()) place.moveRight(room.right());
    if (place.bottom() > room.bottom()) place.moveBottom(room.bottom());
    if (place.left() < room.left()) place.moveLeft(room.left());
    if (place.top() < room.top()) place.moveTop(room.top());
    if (place.topLeft() != window->pos()) window->move(place.topLeft());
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
