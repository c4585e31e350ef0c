/*
 * Carries out a small set of Win32-style window calls for scripts on Qt widgets reached through
 * HandleTable handles. windowOf and windowHandle translate between handles and widgets.
 * findWindow, setParent, setWindowPos and the window-long functions change widgets directly, while
 * sendMessage and postMessage route a message number through act. act turns each message into a Qt
 * call or into a synthetic key, mouse or wheel event sent to the widget. Extended styles live
 * partly in Qt window flags and partly in dynamic properties, and window-flag changes go through
 * changeKeepingShown so a shown window stays shown.
 */
#include "script/api/system/WindowMessages.h"

#include "controls/TAForm.h"
#include "controls/VirtualKeys.h"
#include "shell/DeferredContents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace kestro::api {

namespace {

// Window placement and styles.
constexpr int HWND_TOP = 0, HWND_BOTTOM = 1, HWND_TOPMOST = -1, HWND_NOTOPMOST = -2;
constexpr unsigned SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOACTIVATE = 0x10,
                   SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80;
constexpr int GWL_EXSTYLE = -20;
constexpr int WS_EX_TOPMOST = 0x8, WS_EX_TOOLWINDOW = 0x80, WS_EX_APPWINDOW = 0x40000;
// These ex-style bits are derived from window flags and properties rather than stored; the other
// bits of a GWL_EXSTYLE value are stored as given.
constexpr int kMappedExStyles = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_APPWINDOW;

constexpr unsigned WM_SETFOCUS = 0x07, WM_ENABLE = 0x0A, WM_PAINT = 0x0F, WM_CLOSE = 0x10, WM_QUIT = 0x12,
                   WM_SHOWWINDOW = 0x18, WM_KEYDOWN = 0x100, WM_KEYUP = 0x101, WM_SYSCOMMAND = 0x112,
                   WM_MOUSEMOVE = 0x200, WM_MOUSEWHEEL = 0x20A;
constexpr int SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060,
              SC_RESTORE = 0xF120;
constexpr int MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10;

// The values a script keeps on a window under an index the window has no
// meaning for.
QByteArray longProperty(int index) { return "kestroWindowLong" + QByteArray::number(index); }

bool matches(const QString& wanted, const QString& actual)
{
    // An empty name or "0" acts as a wildcard; any other name must equal the actual one, ignoring
    // case.
    return wanted.isEmpty() || wanted == u"0" || wanted.compare(actual, Qt::CaseInsensitive) == 0;
}

// A change of window flags hides a window: it is shown again as it was,
// which is no new showing of it.
void setFlag(QWidget* w, Qt::WindowType flag, bool on)
{
    // Nothing happens when the flag already has the wanted state, which avoids a needless hide and
    // reshow.
    if (w->windowFlags().testFlag(flag) == on)
        return;
    changeKeepingShown(w, [&] { w->setWindowFlag(flag, on); });
}

void setType(QWidget* w, Qt::WindowType type)
{
    // Child widgets keep their type; only top-level windows switch between Window and Tool.
    if (!w->isWindow() || w->windowType() == type)
        return;
    // Only the type bits are replaced, so hints such as stays-on-top are kept.
    changeKeepingShown(w, [&] { w->setWindowFlags((w->windowFlags() & ~Qt::WindowType_Mask) | type); });
}

int exStyle(QWidget* w)
{
    // The stored value has the mapped bits masked out, and each mapped bit is then read from live
    // state: WS_EX_TOPMOST from the stays-on-top hint, WS_EX_TOOLWINDOW from the Tool type.
    int style = w->property(longProperty(GWL_EXSTYLE)).toInt() & ~kMappedExStyles;
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        style |= WS_EX_TOPMOST;
    if (w->isWindow() && w->windowType() == Qt::Tool)
        style |= WS_EX_TOOLWINDOW;
    const QVariant app = w->property("kestroAppWindow");
    // An explicit kestroAppWindow property wins. Without one, a plain top-level window reports
    // WS_EX_APPWINDOW.
    if (app.isValid() ? app.toBool() : w->isWindow() && w->windowType() == Qt::Window)
        style |= WS_EX_APPWINDOW;
    return style;
}

void setExStyle(QWidget* w, int style)
{
    w->setProperty(longProperty(GWL_EXSTYLE), style & ~kMappedExStyles);
    // Recorded for child widgets too, so GetWindowLong reads back what was set even though flags
    // are applied only to windows.
    w->setProperty("kestroAppWindow", bool(style & WS_EX_APPWINDOW));
    if (!w->isWindow())
        return;
    setFlag(w, Qt::WindowStaysOnTopHint, style & WS_EX_TOPMOST);
    // a taskbar button needs a plain window; a tool window has none
    if (style & WS_EX_TOOLWINDOW)
        setType(w, Qt::Tool);
    else if ((style & WS_EX_APPWINDOW) || w->windowType() == Qt::Tool)
        setType(w, Qt::Window);
}

Qt::KeyboardModifiers modifiersOf(int keys)
{
    Qt::KeyboardModifiers m;
    if (keys & MK_SHIFT) m |= Qt::ShiftModifier;
    if (keys & MK_CONTROL) m |= Qt::ControlModifier;
    return m;
}

Qt::MouseButtons buttonsOf(int keys)
{
    Qt::MouseButtons b;
    if (keys & MK_LBUTTON) b |= Qt::LeftButton;
    if (keys & MK_RBUTTON) b |= Qt::RightButton;
    if (keys & MK_MBUTTON) b |= Qt::MiddleButton;
    return b;
}

// lParam of a mouse message: y in the high word, x in the low one, both signed.
QPoint pointOf(int lParam) { return QPoint(qint16(lParam & 0xFFFF), qint16((unsigned(lParam) >> 16) & 0xFFFF)); }

int mouse(QWidget* w, unsigned msg, int wParam, int lParam)
{
    static const struct {
        QEvent::Type type;
        Qt::MouseButton button;
    } kinds[] = {
        {QEvent::MouseMove, Qt::NoButton},
        {QEvent::MouseButtonPress, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::LeftButton},
        {QEvent::MouseButtonDblClick, Qt::LeftButton},
        {QEvent::MouseButtonPress, Qt::RightButton}, {QEvent::MouseButtonRelease, Qt::RightButton},
        {QEvent::MouseButtonDblClick, Qt::RightButton},
        {QEvent::MouseButtonPress, Qt::MiddleButton}, {QEvent::MouseButtonRelease, Qt::MiddleButton},
        {QEvent::MouseButtonDblClick, Qt::MiddleButton},
    };
    // Messages from WM_MOUSEMOVE through 0x209 index the table in order: 0x201 left down, 0x202
    // left up, 0x203 left double-click, and so on. act passes only messages in that range.
    const auto& kind = kinds[msg - WM_MOUSEMOVE];
    // The held buttons come from wParam's MK_ bits. The event's own button is added for a press or
    // double-click and removed for a release, so WM_LBUTTONUP with MK_LBUTTON reports no left
    // button held.
    Qt::MouseButtons held = buttonsOf(wParam);
    if (kind.type == QEvent::MouseButtonRelease)
        held &= ~kind.button;
    else
        held |= kind.button;
    const QPoint p = pointOf(lParam);
    // lParam is in the widget's coordinates; it is mapped to the window and to the screen for the
    // event's other two positions.
    QMouseEvent e(kind.type, p, w->window()->mapFromGlobal(w->mapToGlobal(p)), w->mapToGlobal(p), kind.button, held,
                  modifiersOf(wParam));
    QCoreApplication::sendEvent(w, &e);
    return 0;
}

// wParam's high word is the signed delta, so 120 arrives as 0x00780000; its low word carries the
// MK_ bits for buttons and modifiers. The delta goes in y only, with no pixel delta.
int wheel(QWidget* w, int wParam, int lParam)
{
    // the delta is the high word of wParam; the point is on the screen
    const int delta = qint16((unsigned(wParam) >> 16) & 0xFFFF);
    const QPoint global = pointOf(lParam);
    QWheelEvent e(w->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), buttonsOf(wParam & 0xFFFF),
                  modifiersOf(wParam & 0xFFFF), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
    return 0;
}

QString keyText(int key)
{
    // Letters give lower-case text because the event carries no modifiers; Qt's codes for A–Z
    // equal their upper-case characters.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key)).toLower();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Space)
        return QString(QChar(key));
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Escape: return QString(QChar(27));
    default: return QString();
    }
}

int keyboard(QWidget* w, unsigned msg, int wParam)
{
    // wParam is a virtual-key code mapped to a Qt key; an unmapped code sends nothing.
    const int key = qtKeyOf(wParam);
    if (!key)
        return 0;
    // Every event is sent without modifiers, whatever the keyboard state.
    QKeyEvent e(msg == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, keyText(key));
    QCoreApplication::sendEvent(w, &e);
    return 0;
}

int sysCommand(QWidget* w, int command)
{
    QWidget* window = w->window();
    // The low four bits of the command are ignored, so 0xF012 still moves the window.
    switch (command & 0xFFF0) {
    case SC_MINIMIZE: window->showMinimized(); break;
    case SC_MAXIMIZE: window->showMaximized(); break;
    case SC_RESTORE: window->showNormal(); break;
    case SC_CLOSE: window->close(); break;
    case SC_MOVE:
        // dragging a window by any part of it: the desktop moves it from here
        if (QWindow* handle = window->windowHandle())
            handle->startSystemMove();
        break;
    default: break;
    }
    return 0;
}

// One table from message to action; a message not listed does nothing.
int act(QWidget* w, unsigned msg, int wParam, int lParam)
{
    switch (msg) {
    case WM_CLOSE: w->close(); return 0;
    // wParam becomes the exit code of the event loop.
    case WM_QUIT: QCoreApplication::exit(wParam); return 0;
    case WM_SHOWWINDOW: w->setVisible(wParam != 0); return 0;
    case WM_ENABLE: w->setEnabled(wParam != 0); return 0;
    // A top-level window is activated first, so the focus request lands in the active window.
    case WM_SETFOCUS:
        if (w->isWindow())
            w->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        return 0;
    // repaint paints at once rather than scheduling a paint as update would.
    case WM_PAINT: w->repaint(); return 0;
    case WM_SYSCOMMAND: return sysCommand(w, wParam);
    case WM_KEYDOWN:
    case WM_KEYUP: return keyboard(w, msg, wParam);
    case WM_MOUSEWHEEL: return wheel(w, wParam, lParam);
    default:
        // The mouse range stops before WM_MOUSEWHEEL, which is handled above.
        if (msg >= WM_MOUSEMOVE && msg < WM_MOUSEWHEEL)
            return mouse(w, msg, wParam, lParam);
        return 0;
    }
}

} // namespace

QWidget* windowOf(Handle h)
{
    // Handle 0 gives null without a lookup, and an object that is not a widget gives null too.
    return h ? qobject_cast<QWidget*>(HandleTable::instance().object(h)) : nullptr;
}

Handle windowHandle(QWidget* w)
{
    // A null widget gives 0; otherwise the handle comes from the table's add.
    return w ? HandleTable::instance().add(w) : 0;
}

Handle findWindow(const QString& className, const QString& title)
{
    // Pairs sort visible windows (false) before hidden ones (true), then lower handles first, so
    // min_element picks the visible match with the lowest handle.
    std::vector<std::pair<bool, Handle>> found; // hidden ones after the shown, then in handle order
    // Titles are set when deferred contents are built, so those contents are made before any title
    // is compared.
    makeDeferredContents(); // a window's title comes with its contents
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Only plain windows, dialogs and tool windows count; popups, tooltips and other types are
        // skipped.
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
            continue;
        // Every candidate is added to the table, so it gets a handle even when it does not match.
        const Handle h = windowHandle(w);
        if (matches(className, HandleTable::instance().className(h)) && matches(title, w->windowTitle()))
            found.emplace_back(!w->isVisible(), h);
    }
    if (found.empty())
        return 0;
    return std::min_element(found.begin(), found.end())->second;
}

Handle setParent(Handle child, Handle newParent)
{
    QWidget* c = windowOf(child);
    QWidget* p = windowOf(newParent);
    // Fails for an unknown child, an unknown non-zero parent, or a parent that is the child itself
    // or one of its descendants.
    if (!c || (newParent && !p) || (p && (p == c || c->isAncestorOf(p))))
        return 0;
    // A top-level window reports 0 as its former parent; a child reports its parent as scripts see
    // it.
    const Handle former = c->isWindow() ? 0 : windowHandle(parentForScripts(c));
    // The geometry is saved and restored after reparenting. The same numbers are then read in the
    // new parent's coordinates, so the widget's place on screen can change.
    const QRect geometry = c->geometry();
    changeKeepingShown(c, [&] {
        if (p) {
            // The child is put into the parent's client area as a plain widget, with its other
            // flags kept.
            c->setParent(clientAreaOf(p), (c->windowFlags() & ~Qt::WindowType_Mask) | Qt::Widget);
        } else {
            // Parent 0 makes the child a top-level window.
            c->setParent(nullptr, (c->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
        }
        c->setGeometry(geometry);
    });
    return former;
}

bool setWindowPos(Handle h, int insertAfter, int x, int y, int cx, int cy, unsigned flags)
{
    QWidget* w = windowOf(h);
    if (!w)
        return false;
    if (!(flags & SWP_NOZORDER)) {
        switch (insertAfter) {
        case HWND_TOPMOST:
        case HWND_NOTOPMOST:
            // The stays-on-top hint is applied only to windows; a child is just raised.
            if (w->isWindow())
                setFlag(w, Qt::WindowStaysOnTopHint, insertAfter == HWND_TOPMOST);
            w->raise();
            break;
        case HWND_TOP: w->raise(); break;
        case HWND_BOTTOM: w->lower(); break;
        default:
            // Any other value is a handle, and the widget goes under that widget only when the two
            // are siblings.
            if (QWidget* above = windowOf(Handle(insertAfter)); above && above != w
                && above->parentWidget() == w->parentWidget())
                w->stackUnder(above);
            break;
        }
    }
    // shown first: a form placed on its first showing still ends where asked
    if (flags & SWP_HIDEWINDOW) {
        w->hide();
    } else if (flags & SWP_SHOWWINDOW) {
        // WA_ShowWithoutActivating follows SWP_NOACTIVATE on every show, so a later show without
        // that flag activates again.
        w->setAttribute(Qt::WA_ShowWithoutActivating, flags & SWP_NOACTIVATE);
        w->show();
    }
    if (!(flags & SWP_NOMOVE))
        w->move(x, y);
    if (!(flags & SWP_NOSIZE))
        w->resize(cx, cy);
    // Activated unless SWP_NOACTIVATE or SWP_HIDEWINDOW is given, and only when the widget is a
    // visible top-level window.
    if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && w->isWindow() && w->isVisible())
        w->activateWindow();
    return true;
}

int getWindowLong(Handle h, int index)
{
    QWidget* w = windowOf(h);
    if (!w)
        return 0;
    // Any index other than GWL_EXSTYLE reads a stored property, which gives 0 when it was never
    // set.
    return index == GWL_EXSTYLE ? exStyle(w) : w->property(longProperty(index)).toInt();
}

int setWindowLong(Handle h, int index, int value)
{
    QWidget* w = windowOf(h);
    if (!w)
        return 0;
    // The former value is read before the change, through the same path a script's GetWindowLong
    // takes.
    const int former = getWindowLong(h, index);
    if (index == GWL_EXSTYLE)
        setExStyle(w, value);
    else
        w->setProperty(longProperty(index), value);
    return former;
}

bool postMessage(Handle h, unsigned msg, int wParam, int lParam)
{
    // Handle 0 addresses the thread and returns true for any message. Only WM_QUIT queues an exit,
    // which runs after control returns to the event loop.
    if (h == 0) {
        // a message for the thread: only the quit message means something
        if (msg == WM_QUIT)
            QMetaObject::invokeMethod(qApp, [wParam] { QCoreApplication::exit(wParam); }, Qt::QueuedConnection);
        return true;
    }
    QWidget* w = windowOf(h);
    if (!w)
        return false;
    // the window as context: a window gone before the loop turns gets nothing
    QMetaObject::invokeMethod(w, [w, msg, wParam, lParam] { act(w, msg, wParam, lParam); }, Qt::QueuedConnection);
    return true;
}

int sendMessage(Handle h, unsigned msg, int wParam, int lParam)
{
    QWidget* w = windowOf(h);
    // Runs act at once and returns its result; an unknown handle gives 0.
    return w ? act(w, msg, wParam, lParam) : 0;
}

bool releaseCapture()
{
    // Releases whichever widget holds the mouse grab, and returns true even when none did.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    return true;
}

} // namespace kestro::api
