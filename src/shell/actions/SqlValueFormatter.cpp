/*
 * Turns controls into statement text: sqlValueOf asks a data control for its value in a mode, and
 * substitutePlaceholders copies the statement one character at a time, splicing in control values
 * for braced names and the id for $id.
 */
#include "shell/actions/SqlValueFormatter.h"

#include "controls/DbControl.h"

#include <QObject>

namespace kestro {

SqlValue sqlValueOf(QObject* control, SqlValueMode mode)
{
    DbControl* c = control ? dbControl(control) : nullptr;
    return c ? c->sqlValueFor(mode) : SqlValue{};
}

QString substitutePlaceholders(const QString& sql, const QList<QObject*>& controls, SqlValueMode mode, int id,
                               QString* refused)
{
    if (refused)
        refused->clear();
    static const QString dollarId = QStringLiteral("$id");
    QString out;
    out.reserve(sql.size());
    int i = 0;
    while (i < sql.size()) {
        // With id 7, "WHERE id=$ID" becomes "WHERE id=7"; with id -1, $id is copied as written.
        if (id != -1 && sql.mid(i, 3).compare(dollarId, Qt::CaseInsensitive) == 0) {
            out += QString::number(id);
            i += 3;
            continue;
        }
        if (sql[i] == u'{') {
            const int close = sql.indexOf(u'}', i + 1);
            // A "{" with no closing brace is copied as a plain character.
            if (close > i) {
                const QString name = sql.mid(i + 1, close - i - 1);
                std::optional<QString> value;
                for (QObject* c : controls) {
                    if (c->objectName().compare(name, Qt::CaseInsensitive) != 0)
                        continue;
                    const SqlValue v = sqlValueOf(c, mode);
                    if (v.error != SqlValueError::None) {
                        if (refused)
                            *refused = v.refused;
                        // One refusal empties the whole result, even after earlier placeholders
                        // were filled.
                        return {};
                    }
                    value = v.text;
                    // A control with no text in this mode lets a later control of the same name
                    // answer.
                    if (value)
                        break;
                }
                if (value) {
                    out += *value;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += sql[i];
        ++i;
    }
    return out;
}

} // namespace kestro
