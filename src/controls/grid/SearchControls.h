#pragma once
// Reads the search controls a statement names (a grid's search, a report's
// query) into the plain values the statement builders take.

#include "controls/grid/SearchStatement.h"

#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace kestro {

// The controls named in the comma-separated `names`, in that order, found
// through `find`; names that find nothing and controls of other classes are
// skipped.
QVector<SearchControl> readSearchControls(const QString& names, const std::function<QObject*(const QString&)>& find);

// Applies what building a statement did to the controls: the not-a-number
// box (owned by `owner`), the emptied edit, the reduced date values.
void applySearchChanges(const QList<SearchChange>& changes, const std::function<QObject*(const QString&)>& find,
                        QWidget* owner);

} // namespace kestro
