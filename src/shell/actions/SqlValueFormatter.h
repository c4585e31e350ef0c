#pragma once
// Controls' values in the statements the runtime writes (the modes are in
// controls/RecordValues.h).

#include "controls/RecordValues.h"

#include <QList>
#include <QString>

class QObject;

namespace kestro {

// The control's value in the mode; none for an object that is no control.
SqlValue sqlValueOf(QObject* control, SqlValueMode mode);

// Replaces "{Name}" (any letter case) of every listed control by its value
// and, when `id` is not -1, "$id" (any letter case) by the id, in one pass
// over the statement: an inserted value is never scanned again, so typed
// text cannot change the statement. Controls that have no value in this
// mode leave their placeholders as written. A control that refuses its
// value (a number field holding text) stops the substitution: the result is
// empty and `refused` (when given) holds the refused text.
QString substitutePlaceholders(const QString& sql, const QList<QObject*>& controls, SqlValueMode mode, int id,
                               QString* refused = nullptr);

} // namespace kestro
