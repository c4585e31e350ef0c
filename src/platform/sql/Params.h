#pragma once
// Values for the parameters of one statement: by name (":name" in the SQL
// text) and by position ("?" in the SQL text, in order).

#include "platform/core/Variant.h"

#include <QString>
#include <QStringView>
#include <QVector>
#include <initializer_list>
#include <utility>

namespace kestro::sql {

class Params {
public:
    Params() = default;
    // Params{{u"id"_s, 5}, {u"name"_s, text}}: named values.
    Params(std::initializer_list<std::pair<QString, Variant>> named);

    // Named value; the name may be given with or without its leading ':'.
    // Setting a name again replaces its value.
    Params& set(const QString& name, Variant value);
    // Value of the next "?" placeholder.
    Params& add(Variant value);
    // Room for `count` "?" values, for a caller that adds them one by one.
    void reserve(qsizetype count) { positional_.reserve(count); }

    bool isEmpty() const noexcept { return named_.isEmpty() && positional_.isEmpty(); }
    // The value of a name (without ':'), compared ignoring case; nullptr when not given.
    const Variant* find(QStringView name) const;
    const QVector<std::pair<QString, Variant>>& named() const noexcept { return named_; }
    const QVector<Variant>& positional() const noexcept { return positional_; }

private:
    QVector<std::pair<QString, Variant>> named_;
    QVector<Variant> positional_;
};

// Rewrites the ":name" placeholders of a MySQL statement to "?" and lists the
// names in the order they appear (a name used twice appears twice). "?"
// placeholders stay and appear as empty names. Text inside string literals,
// quoted identifiers and comments is left alone.
struct PositionalSql {
    QByteArray sql;          // UTF-8, ready for the server
    QVector<QString> names;  // one entry per "?" in sql
};
PositionalSql toPositional(const QString& sql);

} // namespace kestro::sql
