#include "controls/TAForm.h"

#include "controls/Events.h"
#include "database/ShellServices.h"
#include "platform/ui/WindowStack.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

namespace {
quint64 nextCreationOrder()
{
    static quint64 next = 0;
    return ++next;
}
} // namespace

TAForm::TAForm(QWidget* parent) : QWidget(parent, Qt::Window), DbControl(this), creationOrder_(nextCreationOrder()) {}

// Key events go to the focused control; only the application sees them first.
void TAForm::setKeyPreview(bool v)
{
    if (v == keyPreview_)
        return;
    keyPreview_ = v;
    if (v)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TAForm::eventFilter(QObject* watched, QEvent* event)
{
    if (keyPreview_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && !kestro::isReplacedKey(event)) {
        // Once per key: at the focused control, not again as the key climbs to its parents.
        // A key aimed at the form itself reaches its handlers the ordinary way.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w != this && w->window() == this && w == QApplication::focusWidget())
            return kestro::relayKey(this, static_cast<QKeyEvent*>(event), w);
    }
    return QWidget::eventFilter(watched, event);
}

void TAForm::setMenuBar(QWidget* bar)
{
    const int client = ClientHeight();
    menuBar_ = bar;
    if (!client_) {
        // unnamed: an inner part, never one of the form's components
        client_ = new QWidget(this);
        translator()->setClientArea(client_);
    }
    setClientHeight(client);
}

int TAForm::menuHeight() const
{
    if (!menuBar_ || menuBar_->isHidden())
        return 0;
    if (auto* bar = qobject_cast<QMenuBar*>(menuBar_.data()); bar && bar->isNativeMenuBar())
        return 0;
    return menuBar_->sizeHint().height();
}

// Also while the form is hidden: its controls take their anchor places
// from the client area's size before the first resize event comes.
void TAForm::layoutClientArea()
{
    if (!client_)
        return;
    const int top = menuHeight();
    if (menuBar_)
        menuBar_->setGeometry(0, 0, width(), top);
    client_->setGeometry(0, top, width(), height() - top);
}

void TAForm::setClientWidth(int v)
{
    resize(v, height());
    layoutClientArea();
}

void TAForm::setClientHeight(int v)
{
    resize(width(), v + menuHeight());
    layoutClientArea();
}

void TAForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutClientArea();
}

void TAForm::ShowRecord(const QString& tableName, int id)
{
    kestro::eventSink()->showRecord(this, tableName, id, nullptr);
}

void TAForm::NewRecordPrepare(const QString& parentTable, int parentTableId)
{
    kestro::shellServices().NewRecordPrepare(this, parentTable, parentTableId);
}

namespace {

// Ends a modal run when its form hides.
class HideWatch : public QObject {
public:
    explicit HideWatch(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && !kestro::showingAgain(static_cast<QWidget*>(watched)))
            loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
};

} // namespace

int TAForm::ShowModal()
{
    QPointer<TAForm> f = this;
    setProperty("ModalResult", 0);
    const Qt::WindowModality before = windowModality();
    if (!isVisible())
        setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatch watch(loop);
    installEventFilter(&watch);
    QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // over the form it was opened from, so no other window comes between
    if (!isVisible())
        kestro::stackOverActive(this, calledForm_);
    show();
    if (isVisible())
        loop.exec();
    if (!f)
        return 0;
    removeEventFilter(&watch);
    setWindowModality(before);
    return property("ModalResult").toInt();
}

void TAForm::setVisible(bool visible)
{
    // Placed once: a form the user moved reopens where it was left.
    if (visible && !placed_ && isWindow() && !isVisible()) {
        placed_ = true;
        placeByPosition();
    }
    QWidget::setVisible(visible);
    // A form stays over the window it was opened from, as the user moves
    // between windows (after a file dialog, a click on the window behind).
    if (visible && isVisible())
        kestro::keepOverOpener(this);
}

// Centred forms open in the middle of the screen or of their main or
// calling form; designed and default positions are left as they are.
void TAForm::placeByPosition()
{
    QWidget* main = kestro::shellServices().mainWindow();
    if (main == this || (main && !main->isVisible()))
        main = nullptr;
    QWidget* around = nullptr;
    switch (Position()) {
    case ctl::poMainFormCenter: around = main; break;
    case ctl::poOwnerFormCenter: around = calledForm_ && calledForm_->isVisible() ? calledForm_.data() : main; break;
    case ctl::poScreenCenter:
    case ctl::poDesktopCenter: break;
    default: return;
    }
    QScreen* screen = around ? around->screen() : main ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = around ? around->frameGeometry()
                              : Position() == ctl::poDesktopCenter ? screen->availableVirtualGeometry()
                                                                   : screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    // A form larger than the screen keeps its title bar reachable.
    const QRect screenArea = screen->availableGeometry();
    move(qMax(frame.left(), screenArea.left()), qMax(frame.top(), screenArea.top()));
}

void TAForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous() && !kestro::showingAgain(this))
        fire(QStringLiteral("OnShow"));
}

// The handler may keep the form open by setting Action to caNone.
void TAForm::closeEvent(QCloseEvent* e)
{
    kestro::VariantArray args{int(ctl::caHide)};
    if (fire(QStringLiteral("OnClose"), args) && args.value(0).toInt() == ctl::caNone) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

ctl::TWindowState TAForm::WindowState() const
{
    if (windowState() & Qt::WindowMinimized)
        return ctl::wsMinimized;
    if (windowState() & Qt::WindowMaximized)
        return ctl::wsMaximized;
    return ctl::wsNormal;
}

void TAForm::setWindowStateValue(ctl::TWindowState v)
{
    setWindowState(v == ctl::wsMinimized ? Qt::WindowMinimized : v == ctl::wsMaximized ? Qt::WindowMaximized
                                                                                       : Qt::WindowNoState);
}

void TAForm::applyWindowFlags()
{
    using B = ctl::TFormBorderStyle;
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if (borderStyle_ == B::bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::WindowTitleHint;
        if (borderStyle_ == B::bsToolWindow || borderStyle_ == B::bsSizeToolWin)
            f |= Qt::Tool;
        if (borderIcons_ & ctl::biSystemMenu)
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((borderIcons_ & ctl::biMinimize) && borderStyle_ != B::bsDialog)
            f |= Qt::WindowMinimizeButtonHint;
        if ((borderIcons_ & ctl::biMaximize) && borderStyle_ != B::bsDialog)
            f |= Qt::WindowMaximizeButtonHint;
        if (borderIcons_ & ctl::biHelp)
            f |= Qt::WindowContextHelpButtonHint;
    }
    kestro::changeKeepingShown(this, [&] { setWindowFlags(f); });
}

namespace kestro {

QWidget* clientAreaOf(QWidget* w)
{
    auto* form = qobject_cast<TAForm*>(w);
    return form ? form->clientArea() : w;
}

namespace {
const QWidget* g_showingAgain = nullptr;
} // namespace

void changeKeepingShown(QWidget* w, const std::function<void()>& change)
{
    const bool shown = w->isVisible();
    const QWidget* outer = g_showingAgain;
    if (shown)
        g_showingAgain = w;
    change();
    if (shown)
        w->show();
    g_showingAgain = outer;
}

bool showingAgain(const QWidget* w) { return w && w == g_showingAgain; }

QWidget* parentForScripts(const QWidget* w)
{
    QWidget* p = w ? w->parentWidget() : nullptr;
    if (p && !p->isWindow())
        if (auto* form = qobject_cast<TAForm*>(p->parentWidget()); form && form->clientArea() == p)
            return form;
    return p;
}

} // namespace kestro
