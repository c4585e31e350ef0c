/*
 * Holds the three process-wide script objects and a modal show for any window. Each object is made
 * and named on first request. showModal runs a local event loop until the window is hidden or
 * destroyed.
 */
#include "script/api/ScriptObjects.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace kestro {

namespace {
// Each T has its own static, so the name given on the first call is the one kept.
template <class T> T* processObject(const char* name)
{
    // parentless and never freed: scripts may hold their handles to the end
    static T* o = [name] {
        auto* p = new T;
        p->setObjectName(QString::fromLatin1(name));
        return p;
    }();
    return o;
}

class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide) loop_.quit();
        return false;
    }
private:
    QEventLoop& loop_;
};
} // namespace

TScreen* screenObject() { return processObject<TScreen>("Screen"); }
TApplication* applicationObject() { return processObject<TApplication>("Application"); }
graphics::TPrinter* printerObject() { return processObject<graphics::TPrinter>("Printer"); }

void showModal(QWidget* w)
{
    if (!w) return;
    QPointer<QWidget> guard(w);
    const Qt::WindowModality before = w->windowModality();
    const bool wasVisible = w->isVisible();
    // A visible window is hidden first, because Qt applies a modality change only when the window
    // is shown again.
    if (wasVisible) w->hide();
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(loop);
    w->installEventFilter(&watcher);
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    // The loop runs only if show left the window visible.
    if (w->isVisible()) loop.exec();
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->setWindowModality(before);
    }
}

} // namespace kestro
