/*
 * Lets a widget take files dragged onto it and hand them to a script procedure. acceptDroppedFiles
 * installs at most one DropFilter per widget, finding an existing one again by its object name,
 * and switches the widget's drop acceptance. The filter accepts drags that carry URLs, gathers the
 * local file paths on a drop and passes them, with the drop point mapped into the client area, to
 * DispatchDropFiles. DispatchDropFiles calls the receiver's dbOnDropFiles procedure through the
 * script calls.
 */
#include "controls/DropFiles.h"
#include "controls/TAForm.h"

#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace kestro {

namespace {

class DropFilter : public QObject {
    Q_OBJECT
public:
    explicit DropFilter(QWidget* w) : QObject(w) { setObjectName(QStringLiteral("kestroDropFilter")); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = static_cast<QWidget*>(parent());
        // Only events of the widget the filter was made for are handled; events of any other
        // watched object pass on untouched.
        if (watched != w)
            return false;
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            QStringList paths;
            for (const QUrl& u : e->mimeData()->urls())
                if (u.isLocalFile())
                    paths << u.toLocalFile();
            // The drop is accepted and eaten even when none of its URLs is a local file; only the
            // dispatch is skipped then.
            e->acceptProposedAction();
            if (!paths.isEmpty())
                DispatchDropFiles(w, paths, clientAreaOf(w)->mapFrom(w, e->position().toPoint()));
            return true;
        }
        return false;
    }
};

} // namespace

void acceptDroppedFiles(QWidget* widget, bool accept)
{
    auto* filter = widget->findChild<DropFilter*>(QStringLiteral("kestroDropFilter"), Qt::FindDirectChildrenOnly);
    // Repeated calls find the filter by name and reuse it, so a widget never gets two; turning
    // acceptance off only clears setAcceptDrops.
    if (accept && !filter)
        widget->installEventFilter(new DropFilter(widget));
    widget->setAcceptDrops(accept);
}

void DispatchDropFiles(QObject* receiver, const QStringList& paths, const QPoint& pos)
{
    // Exactly the classes that publish dbOnDropFiles receive files.
    if (receiver->metaObject()->indexOfProperty("dbOnDropFiles") < 0)
        return;
    const QString procedure = receiver->property("dbOnDropFiles").toString();
    if (procedure.isEmpty())
        return;
    VariantArray list;
    for (const QString& p : paths)
        list.append(Variant(p));
    // Arguments in order: the receiver's handle, the path array, x, y; two files dropped at (10,
    // 20) give [handle, [p1, p2], 10, 20].
    const VariantArray args{Variant::object(HandleTable::instance().add(receiver)), Variant(list), pos.x(), pos.y()};
    scriptCalls()->callFunction(procedure, args);
}

} // namespace kestro

#include "DropFiles.moc"
