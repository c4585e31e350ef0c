#include "script/ScriptWatch.h"

#include "database/Settings.h"
#include "platform/ui/Ui.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/pascal/Engine.h"
#include "shell/ShellGlobals.h"
#include "shell/TfrmMainKestro.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestro {

namespace {

using pascal::ScriptPause;

// A script that held the event loop this long is paused and looked at; so
// is it again at every turn of the watchdog while it keeps it.
constexpr std::int64_t kLookAfterMs = 1000;

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Watch {
    // the last time the event loop ran outside a pause
    std::atomic<std::int64_t> loopSeen{0};
    std::atomic<int> offerSeconds{ScriptSettings{}.stopOfferSeconds};
    std::int64_t nextOffer = 0;       // GUI thread: no offer before this time
    std::int64_t offeredRun = 0;      // the run the offer times were counted for

    std::mutex lock;
    std::condition_variable wake;
    bool quit = false;
    std::thread thread;

    ~Watch()
    {
        {
            std::lock_guard<std::mutex> l(lock);
            quit = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    // since when the script under way has kept the event loop waiting; 0: none runs
    std::int64_t stuckSince() const
    {
        const std::int64_t run = ScriptPause::runningSince();
        return run ? std::max(run, loopSeen.load(std::memory_order_relaxed)) : 0;
    }

    void watch()
    {
        std::unique_lock<std::mutex> l(lock);
        while (!wake.wait_for(l, std::chrono::milliseconds(100), [this] { return quit; })) {
            const std::int64_t since = stuckSince();
            if (since && nowMs() - since >= kLookAfterMs) ScriptPause::request();
        }
    }
};

Watch& watch()
{
    static Watch w;
    return w;
}

// What the events of a pause may do. The window system's own (paints,
// moves, a lost display) run. The user's input is dropped: delivered now it
// would act in the middle of the script, and after it on what the script has
// changed since. A close request is noted and held back from its window,
// which is closed once the stopped script has ended and its error box is gone.
// The pause's own box (the offer to stop) takes its input and its close.
class PauseEvents : public QObject {
public:
    PauseEvents() : modalBefore_(QApplication::activeModalWidget()) { qApp->installEventFilter(this); }
    ~PauseEvents() override { qApp->removeEventFilter(this); }
    QPointer<QWidget> closing;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (inOwnBox(watched)) return false;
        switch (e->type()) {
        case QEvent::Close:
            if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) return false;
            closing = static_cast<QWidget*>(watched);
            e->ignore();
            return true;
        case QEvent::ShortcutOverride:
            // taken here, so no shortcut fires either
            e->accept();
            return true;
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: case QEvent::NonClientAreaMouseButtonPress: case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick: case QEvent::NonClientAreaMouseMove: case QEvent::KeyPress:
        case QEvent::KeyRelease: case QEvent::Shortcut: case QEvent::Wheel: case QEvent::ContextMenu:
        case QEvent::InputMethod: case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd:
        case QEvent::TouchCancel: case QEvent::TabletPress: case QEvent::TabletRelease: case QEvent::TabletMove:
        case QEvent::DragEnter: case QEvent::DragMove: case QEvent::DragLeave: case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    // No script runs in a pause, so a window made modal since it began is
    // a box of the pause itself.
    bool inOwnBox(QObject* watched) const
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == modalBefore_) return false;
        if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window() == box;
        return watched == box->windowHandle();
    }

    QPointer<QWidget> modalBefore_;
};

void closeAfterTheScript(QPointer<QWidget> window)
{
    QTimer::singleShot(100, qApp, [window] {
        if (!window) return;
        if (QApplication::activeModalWidget() || ScriptPause::runningSince()) {
            closeAfterTheScript(window);
            return;
        }
        window->close();
    });
}

QString pauseHook()
{
    Watch& w = watch();
    {
        PauseEvents events;
        // the window system counts a close request among the user's input
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        if (events.closing) {
            closeAfterTheScript(events.closing);
            return QStringLiteral("The script was stopped because its window was closed");
        }
    }
    const int seconds = w.offerSeconds.load();
    const std::int64_t since = w.stuckSince();
    if (seconds <= 0 || !since) return {};
    if (w.offeredRun != ScriptPause::runningSince()) {
        w.offeredRun = ScriptPause::runningSince();
        w.nextOffer = 0;
    }
    const std::int64_t now = nowMs();
    if (now - since < std::int64_t(seconds) * 1000 || now < w.nextOffer) return {};
    const QString running = QString::number((now - since) / 1000);
    // Asked without the pause's filter: the box takes the user's clicks and
    // keys and closes itself through a close event. Being modal, it keeps
    // them from the script's windows while it is up.
    QWidget* owner = frmMainKestro && frmMainKestro->isVisible() ? frmMainKestro : nullptr;
    const MsgButton answer = Ui::message(QStringLiteral("Script"),
                                         QStringLiteral("The script has been running for %1 seconds without letting the "
                                                        "program answer.\rStop the script?")
                                             .arg(running),
                                         MsgIcon::Question, MsgYes | MsgNo, owner, MsgNo);
    if (answer == MsgYes) return QStringLiteral("The script was stopped after running %1 seconds without a pause").arg(running);
    w.nextOffer = nowMs() + std::int64_t(seconds) * 1000;
    return {};
}

} // namespace

void installScriptWatch()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    Watch& w = watch();
    w.loopSeen = nowMs();
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] {
            if (!ScriptPause::paused()) watch().loopSeen.store(nowMs(), std::memory_order_relaxed);
        });
    }
    ScriptPause::setHook(&pauseHook);
    // a script waiting in a transfer is not at a jump: the transfer asks
    net::setTransferCheck(&ScriptPause::poll);
    w.thread = std::thread([&w] { w.watch(); });
}

void applyScriptSettings()
{
    const ScriptSettings s = ReadScriptSettings();
    watch().offerSeconds = s.stopOfferSeconds;
    pascal::Engine::setLimits(pascal::ScriptLimits{s.callMemoryMB << 20});
}

} // namespace kestro
