#pragma once
// The body of an HTML form post (application/x-www-form-urlencoded).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kestro::net {

// A name or value: UTF-8, A-Z a-z 0-9 and * - . _ kept, a blank "+", every
// other byte "%XX" in upper case.
QByteArray encodeFormText(const QString& text);

// name=value pairs joined by "&".
QByteArray encodeForm(const QList<QPair<QString, QString>>& fields);

// Lines "name=value", each split at its first "="; a line without one is a
// name with an empty value.
QByteArray encodeFormLines(const QStringList& lines);

} // namespace kestro::net
