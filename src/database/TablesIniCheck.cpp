/*
 * Runs the checks that the header lists over a parsed tables.ini and turns their results into
 * text. CheckTablesIni walks each section name once (TablesIni has already merged repeated
 * headers), skips the roles section, and lets checkSection append notes for the repeated headers
 * and then for the keys in file order. TablesIniNoteText renders one note. TablesIniPlace runs the
 * whole check again only to borrow the line of a table's first note.
 */
#include "database/TablesIniCheck.h"

#include "database/Schema.h"
#include "database/TablesIni.h"

#include <QHash>

namespace kestro {

namespace {

// Compared without regard to case; every other section is taken as a table.
const QString kRolesSection = QStringLiteral("_pxn_roles");

bool isTable(const QString& section) { return section.compare(kRolesSection, Qt::CaseInsensitive) != 0; }

// The columns a key makes: a field, a foreign key or the counter.
bool makesColumn(const QString& key) { return !key.isEmpty() && QStringView(u"_->+^~*").contains(key[0]); }

// Lists every FieldType value from Integer through File in enum order, for the message about an
// unknown type.
QString typeNames()
{
    QStringList names;
    for (int t = int(FieldType::Integer); t <= int(FieldType::File); ++t)
        names << QString::fromLatin1(fieldTypeTraits(FieldType(t)).name);
    return names.join(QStringLiteral(", "));
}

// Notes are appended to `notes` rather than returned, so the caller keeps one list across all
// tables.
void checkSection(const TablesIni& ini, const QString& table, QVector<TablesIniNote>& notes)
{
    for (int line : ini.repeatedHeaderLines(table))
        notes.append({table, line,
                      QStringLiteral("the section is opened again (first at line %1); its keys are read as part of "
                                     "the first")
                          .arg(ini.sectionLine(table))});
    QHash<QString, int> columns{{QStringLiteral("id"), 0}}; // lower-case name -> line
    const QStringList keys = ini.keys(table);
    for (int i = 0; i < keys.size(); ++i) {
        const QString& key = keys[i];
        // Keys without one of the column prefix characters make no column and are not checked at
        // all.
        if (!makesColumn(key))
            continue;
        const int line = ini.keyLine(table, i);
        // The field name is the key without its one prefix character, so "_Name" gives "Name".
        const QString field = key.mid(1);
        // Looked up in lower case, so "_Name" and "-name" collide; a duplicate is not inserted,
        // which keeps the first line for later messages.
        const auto seen = columns.constFind(field.toLower());
        if (seen != columns.cend())
            notes.append({table, line,
                          *seen ? QStringLiteral("the field \"%1\" is declared again (first at line %2)").arg(field).arg(*seen)
                                : QStringLiteral("the field \"%1\" is the table's own key, which the program adds").arg(field)});
        else
            columns.insert(field.toLower(), line);
        // Only "_" and "-" keys carry a type as their value; the other column keys are checked for
        // name clashes alone.
        if (key[0] != u'_' && key[0] != u'-')
            continue;
        const QString type = ini.keyValue(table, i);
        if (type.isEmpty())
            notes.append({table, line, QStringLiteral("the field \"%1\" has no type").arg(field)});
        else if (fieldTypeNamed(type) == FieldType::Unknown)
            notes.append({table, line,
                          QStringLiteral("the type \"%1\" of the field \"%2\" is none of %3; it goes into CREATE TABLE "
                                         "as written")
                              .arg(type, field, typeNames())});
    }
}

} // namespace

// When `exists` is false the ini is not looked at and the one note is returned.
QVector<TablesIniNote> CheckTablesIni(const TablesIni& ini, bool exists)
{
    QVector<TablesIniNote> notes;
    if (!exists) {
        notes.append({QString(), 0, QStringLiteral("the file does not exist: no table is known")});
        return notes;
    }
    bool anyTable = false;
    for (const QString& section : ini.sections()) {
        if (!isTable(section))
            continue;
        anyTable = true;
        checkSection(ini, section, notes);
    }
    // A file holding only the roles section also counts as declaring no table.
    if (!anyTable)
        notes.append({QString(), 0, QStringLiteral("the file declares no table")});
    return notes;
}

QString TablesIniNoteText(const QString& fileName, const TablesIniNote& note)
{
    QString text = fileName;
    if (note.line > 0)
        text += u':' + QString::number(note.line);
    text += QStringLiteral(": ");
    if (!note.section.isEmpty())
        text += u'[' + note.section + QStringLiteral("] ");
    return text + note.text;
}

// The first matching note in list order wins, so a repeated header comes before any key note; with
// no note it falls back to the header line, which is 0 for a section not in the file.
QString TablesIniPlace(const QString& fileName, const TablesIni& ini, const QString& table)
{
    int line = ini.sectionLine(table);
    for (const TablesIniNote& note : CheckTablesIni(ini, true))
        if (note.line > 0 && note.section.compare(table, Qt::CaseInsensitive) == 0) {
            line = note.line;
            break;
        }
    return QStringLiteral("%1, section [%2], line %3").arg(fileName, table).arg(line);
}

} // namespace kestro
