#pragma once
// Dropped files: a control or form with a dbOnDropFiles procedure accepts
// files dragged onto it and hands the paths and the drop point to that
// procedure.

#include <QPoint>
#include <QStringList>

class QObject;
class QWidget;

namespace kestro {

// Accepts (or stops accepting) dropped files on a control or form.
void acceptDroppedFiles(QWidget* widget, bool accept);
// Calls the receiver's dbOnDropFiles procedure with the receiver, the paths
// and the drop point in its client coordinates; nothing when it names none.
void DispatchDropFiles(QObject* receiver, const QStringList& paths, const QPoint& pos);

} // namespace kestro
