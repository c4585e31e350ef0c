#pragma once
// What in tables.ini the program takes as written but a person should hear
// of, each with its section and line: a missing or empty file, a section
// opened twice, a field declared twice or named like the table's own key,
// a field without a type or with one the schema does not know (it goes
// into CREATE TABLE unchanged). Said on standard error when the schema is
// read, and named by the box of a CREATE TABLE that fails.

#include <QString>
#include <QVector>

namespace kestro {

class TablesIni;

struct TablesIniNote {
    QString section; // empty for the file as a whole
    int line = 0;    // 0: no one line
    QString text;
};

// `exists`: whether the file is there at all.
QVector<TablesIniNote> CheckTablesIni(const TablesIni& ini, bool exists);
// "file:line: [section] text", the parts a note lacks left out.
QString TablesIniNoteText(const QString& fileName, const TablesIniNote& note);
// Where a failing CREATE TABLE of `table` comes from: "file, section [table],
// line N", the line of the section's first note or else of its header.
QString TablesIniPlace(const QString& fileName, const TablesIni& ini, const QString& table);

} // namespace kestro
