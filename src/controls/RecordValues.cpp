/*
 * Helpers a record-bound control uses when saving or showing a record. RecordSave collects the
 * columns and values of one INSERT or UPDATE, passing blobs as named parameters. applyCopyRule
 * copies a linked file into its storage folder. RecordRow reads typed values from the shown row's
 * result set. LinkedFilePath turns a stored linked name into a local path kept inside the database
 * folder.
 */
#include "controls/RecordValues.h"

#include "database/Globals.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"
#include "platform/sql/ResultSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestro {

QString RecordSave::keyColumn(const QString& name) const { return insert ? QuoteIdentifier(name) : name; }

void RecordSave::addStoredBlob(const QString& field, const QByteArray& bytes, const QString& fileName)
{
    // The value is the placeholder ":field", bound by the params entry set next, so the statement
    // text never holds the blob bytes.
    add(QuoteIdentifier(field), u':' + field);
    params.set(field, Variant(bytes));
    add(QuoteIdentifier(field + QStringLiteral("_filename")), QuotedSqlString(fileName));
}

void RecordSave::addStoredNulls(const QString& field)
{
    add(QuoteIdentifier(field), QStringLiteral("NULL"));
    add(QuoteIdentifier(field + QStringLiteral("_filename")), QStringLiteral("NULL"));
}

void RecordSave::addLinkedName(const QString& field, const QString& fileName)
{
    // An UPDATE with no name sets only the _filename column to NULL and leaves the blob column as
    // it is.
    if (insert && fileName.isEmpty()) {
        addStoredNulls(field);
        return;
    }
    add(QuoteIdentifier(field + QStringLiteral("_filename")),
        fileName.isEmpty() ? QStringLiteral("NULL") : QuotedSqlString(fileName));
}

QString applyCopyRule(const QString& fileName, const QString& copyTo, const QString& controlName)
{
    if (copyTo.isEmpty() || fileName.isEmpty())
        return fileName;
    const TCopyTo target = GetCopyToTarget(fileName, SQLiteDatabaseFile, copyTo, controlName);
    if (target.filenameReal.isEmpty())
        return fileName;
    // When the target is the file itself no copy is made. Otherwise an existing target is removed
    // first, because QFile::copy does not overwrite, and a failed copy keeps the original name.
    if (target.filenameReal.compare(fileName, Qt::CaseInsensitive) != 0) {
        QFile::remove(target.filenameReal);
        if (!QFile::copy(fileName, target.filenameReal))
            return fileName;
    }
    return target.filenameDB;
}

bool RecordRow::isNull(int i) const { return rs->isNull(i); }

Variant RecordRow::value(int i) const { return rs->value(i); }

QString RecordRow::text(int i) const { return rs->isNull(i) ? QString() : rs->value(i).toString(); }

int RecordRow::idValue(int i) const
{
    if (rs->isNull(i))
        return -1;
    std::int32_t n = -1;
    // Example: "42" gives 42, while "4.5" or "abc" gives -1, the same as NULL.
    return TryStrToInt(rs->value(i).toString(), n) ? n : -1;
}

bool RecordRow::matches(const QString& controlTable, const QString& field, int i) const
{
    if (controlTable.isEmpty() || field.isEmpty())
        return false;
    const QString& column = names[i];
    // Example: in a row of table orders, control table Orders with field Id matches column id. A
    // column named customers.name matches control table Customers with field Name, whatever the
    // row's table.
    return (controlTable.compare(table, Qt::CaseInsensitive) == 0 && field.compare(column, Qt::CaseInsensitive) == 0)
        || (controlTable + u'.' + field).compare(column, Qt::CaseInsensitive) == 0;
}

QString LinkedFilePath(const QString& stored, const QString& databaseFile)
{
    // Names of another machine or drive have no file here.
    const bool drive = stored.size() >= 2 && stored[1] == u':' && stored[0].isLetter();
    const bool unc = stored.startsWith(QStringLiteral("\\\\")) || stored.startsWith(QStringLiteral("//"));
    if (drive || unc)
        return QString();
    // Example: "\docs\a.pdf" with database /data/db.sqlite gives /data/docs/a.pdf. "\..\x" cleans
    // to /x, which lies outside /data, so the answer is empty.
    if (stored.size() >= 2 && stored[0] == u'\\' && stored[1] != u'\\' && !databaseFile.isEmpty()) {
        const QString folder = QDir::cleanPath(QFileInfo(databaseFile).absolutePath());
        const QString path = QDir::cleanPath(folder + QString(stored).replace(u'\\', u'/'));
        return path.startsWith(folder + u'/') ? path : QString();
    }
    // Any other name stays relative or absolute as stored; only its separators change.
    return QString(stored).replace(u'\\', u'/');
}

} // namespace kestro
