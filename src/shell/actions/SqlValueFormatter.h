#pragma once
// One control's current value in SQL form, for the three places the runtime
// writes values into statements. The modes differ on purpose:
//  - Save: a complete literal for INSERT/UPDATE (NULL, a number, or a quoted
//    and escaped text).
//  - SqlAction: the text that replaces "{Name}" in a button's SQL; the
//    statement supplies any quotes, so texts are escaped but not quoted.
//  - Report: the same for a report button's query; an edit's REAL or
//    CURRENCY text is read as a number, trees give their selected id, and a
//    date picker counts as set only when ticked.

#include <QList>
#include <QString>

#include <optional>

class QObject;

namespace kestro {

enum class SqlValueMode { Save, SqlAction, Report };

// Why a value could not be formed (Save mode only).
enum class SqlValueError { None, NotANumber };

struct SqlValue {
    // Empty optional: the control's class takes no part in this mode.
    std::optional<QString> text;
    SqlValueError error = SqlValueError::None;
};

SqlValue sqlValueOf(QObject* control, SqlValueMode mode);

// Numbers in statements: "." as decimal separator, up to 15 significant
// digits, no thousands separator, whatever the user's settings.
QString sqlNumber(double v);

// Replaces "{Name}" (any letter case) of every listed control by its value
// and, when `id` is not -1, "$id" (any letter case) by the id, in one pass
// over the statement: an inserted value is never scanned again, so typed
// text cannot change the statement. Controls whose class has no value in
// this mode leave their placeholders as written.
QString substitutePlaceholders(const QString& sql, const QList<QObject*>& controls, SqlValueMode mode, int id);

} // namespace kestro
