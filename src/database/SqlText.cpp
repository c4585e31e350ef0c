/*
 * Builds the pieces of SQL text the runtime needs. Numbers are written with a dot as decimal
 * separator and names are quoted through the current dialect. Table and field names are split, and
 * date-times are encoded as day counts from a fixed day zero with the time of day as a fraction,
 * then converted from and to SQL text. Display formats map to SQLite or MySQL date patterns built
 * from the user's separators. GetCopyToTarget works out where a copied file goes on disk and how
 * that path is stored in the database.
 */
#include "database/SqlText.h"

#include "database/Globals.h"
#include "platform/core/Format.h"
#include "platform/sql/Connection.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace kestro {

QString sqlNumber(double v)
{
    // This is a copy of the global settings with a '.' decimal separator and no thousands
    // separator, so the user's separators do not enter the SQL.
    FormatSettings fs = FormatSettings::global();
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = QChar();
    return FloatToStr(v, fs);
}

const sql::Dialect& dialectOf(const sql::Connection* c)
{
    // A null connection falls back to the current dialect.
    return c ? c->dialect() : currentDialect();
}

QString escape_special_characters(const QString& Text)
{
    return currentDialect().escapeString(Text);
}

QString QuotedSqlString(const QString& Text)
{
    return currentDialect().quotedString(Text);
}

QString QuoteIdentifier(const QString& Name)
{
    return currentDialect().quoteIdentifier(Name);
}

QString QuoteFieldName(const QString& Name)
{
    return currentDialect().quoteQualified(Name);
}

QString StripTableName(const QString& TableField)
{
    // Only the first dot splits: "a.b.c" gives "b.c".
    const qsizetype dot = TableField.indexOf(u'.');
    return dot < 0 ? TableField : TableField.mid(dot + 1);
}

QString ExtractForeignKeyTable(const QString& TableField)
{
    const qsizetype dot = TableField.indexOf(u'.');
    if (dot < 0)
        return TableField;
    // "orders.id_customer2" gives "id_customer2", then "customer2", then "customer". At most two
    // trailing digits 1 to 9 are dropped, and '0' is never dropped.
    QString s = TableField.mid(dot + 1).mid(3);   // drop "table." and "id_"
    for (int i = 0; i < 2; ++i)
        if (!s.isEmpty() && s.back() >= u'1' && s.back() <= u'9')
            s.chop(1);
    return s;
}

namespace {

// Value 0 is this day at midnight, and 1.5 is the next day at noon.
const QDate kDayZero(1899, 12, 30);

double encode(const QDate& date, int msOfDay)
{
    const double days = double(kDayZero.daysTo(date));
    // The day before day zero at 06:00 encodes as -1 - 0.25 = -1.25.
    const double frac = msOfDay / 86400000.0;
    // Before day zero the fraction still counts forwards from midnight.
    return days < 0 ? days - frac : days + frac;
}

} // namespace

double SQLStrToDateTime(const QString& Text)
{
    static const QRegularExpression datePart(QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression timePart(
        QStringLiteral("^(\\d{1,2})([:.])(\\d{1,2})(?:\\2(\\d{1,2})(?:\\.(\\d{1,3}))?)?$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));

    // Accepts a date, a time, or a date and then a time, separated by blanks; anything else gives
    // 0.
    const QStringList parts = Text.split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return 0;
    const QRegularExpressionMatch d = datePart.match(parts[0]);
    const QRegularExpressionMatch t = timePart.match(parts.back());
    const bool hasDate = d.hasMatch();
    const bool hasTime = t.hasMatch() && (parts.size() == 2 || !hasDate);
    if ((parts.size() == 2 && !(hasDate && hasTime)) || (!hasDate && !hasTime))
        return 0;

    QDate date = kDayZero;
    if (hasDate) {
        int year = d.captured(1).toInt();
        // A year of one or two digits lands in the range from 50 years before the current year to
        // 49 after. With now-50 = 1980, "75" becomes 2075 and "85" becomes 1985.
        if (d.captured(1).size() <= 2) {
            // Two-digit years fall within the 50 years before this one and after.
            const int now = QDate::currentDate().year();
            const int century = now - 50;
            year += century / 100 * 100;
            if (year < century)
                year += 100;
        }
        date = QDate(year, d.captured(2).toInt(), d.captured(3).toInt());
        // An impossible date, such as month 2 day 30, returns 0, the same value as day zero at
        // midnight.
        if (!date.isValid())
            return 0;
    }
    int ms = 0;
    if (hasTime) {
        const QTime time(t.captured(1).toInt(), t.captured(3).toInt(), t.captured(4).toInt(),
                         t.captured(5).toInt());
        if (!time.isValid())
            return 0;
        ms = time.msecsSinceStartOfDay();
    }
    return encode(date, ms);
}

QString SQLDateTimeText(double DateTime)
{
    // -1.25 first splits as day -2 and fraction 0.75; ceil then gives day -1 and fraction 0.25,
    // which is 06:00, the inverse of encode.
    double days = std::floor(DateTime);
    double frac = DateTime - days;
    if (DateTime < 0 && frac > 0) {
        // Negative values keep the time as a positive fraction after the day.
        days = std::ceil(DateTime);
        frac = days - DateTime;
    }
    qint64 ms = std::llround(frac * 86400000.0);
    // A fraction that rounds up to a full day moves the value to midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += 1;
    }
    const QDate date = kDayZero.addDays(qint64(days));
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
    // The text holds whole seconds only, followed by a fixed ".000".
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral(".000");
}

QString SQLDateTimeLiteral(double DateTime)
{
    return u'\'' + SQLDateTimeText(DateTime) + u'\'';
}

namespace {

// The pattern pieces: D and T stand for the user's separators.
struct DatePattern {
    const char* display;
    const char* sqlite;
    const char* mysql;
};

// These apply to DATE and TIME fields whose display format matches no entry below.
const DatePattern kDateDefault{"", "%m D %d D %Y", "%m D %d D %Y"};
const DatePattern kTimeDefault{"", "%H T %M T %S", "%H T %i T %s"};

// The SQLite column always uses numeric, zero-padded fields with a four-digit year. The MySQL
// column follows the display format: %e and %c for unpadded day and month, %b and %M for month
// names, %y for two-digit years, %k, %l and %h with %p for the hour forms.
const DatePattern kPatterns[] = {
    {"dd/mm/yyyy", "%d D %m D %Y", "%d D %m D %Y"},
    {"dd/mm/yy", "%d D %m D %Y", "%d D %m D %y"},
    {"d/m/yy", "%d D %m D %Y", "%e D %c D %y"},
    {"d/m/yyyy", "%d D %m D %Y", "%e D %c D %Y"},
    {"d/mm/yy", "%d D %m D %Y", "%e D %m D %y"},
    {"dd/mmm/yy", "%d D %m D %Y", "%d D %b D %y"},
    {"dd/mmm/yyyy", "%d D %m D %Y", "%d D %b D %Y"},
    {"dd/mmmm/yyyy", "%d D %m D %Y", "%d D %M D %Y"},
    {"yyyy/mm/dd", "%Y D %m D %d", "%Y D %m D %d"},
    {"yy/mm/dd", "%Y D %m D %d", "%y D %m D %d"},
    {"m/d/yyyy", "%m D %d D %Y", "%c D %e D %Y"},
    {"m/d/yy", "%m D %d D %Y", "%c D %e D %y"},
    {"mm/dd/yy", "%m D %d D %Y", "%m D %d D %y"},
    {"mm/dd/yyyy", "%m D %d D %Y", "%m D %d D %Y"},
    {"h:mm:ss", "%H T %M T %S", "%k T %i T %S"},
    {"hh:mm:ss", "%H T %M T %S", "%H T %i T %S"},
    {"h:mm:ss ampm", "%H T %M T %S", "%l T %i T %S %p"},
    {"hh:mm:ss ampm", "%H T %M T %S", "%h T %i T %S %p"},
};

QString expandPattern(const char* pattern)
{
    QString p = QString::fromLatin1(pattern);
    // With '.' as the date separator, "%d D %m D %Y" becomes "%d.%m.%Y".
    p.replace(QStringLiteral(" D "), QString(FormatSettings::global().dateSeparator));
    p.replace(QStringLiteral(" T "), QString(FormatSettings::global().timeSeparator));
    return p;   // only the blank inside "%S %p" is left
}

QString dateFormat(const QString& DisplayFormat, const QString& FieldType, bool mysql)
{
    const DatePattern* chosen = nullptr;
    if (FieldType == QStringLiteral("DATE"))
        chosen = &kDateDefault;
    else if (FieldType == QStringLiteral("TIME"))
        chosen = &kTimeDefault;
    const QString lower = DisplayFormat.toLower();
    // The display format is compared without case, and a match overrides the field-type default.
    // With no match and a field type other than DATE or TIME, the result is empty.
    for (const DatePattern& p : kPatterns)
        if (lower == QLatin1String(p.display))
            chosen = &p;
    if (!chosen)
        return QString();
    return expandPattern(mysql ? chosen->mysql : chosen->sqlite);
}

} // namespace

QString GetSQLiteDateFormat(const QString& DisplayFormat, const QString& FieldType)
{
    return dateFormat(DisplayFormat, FieldType, false);
}

QString GetMySQLDateFormat(const QString& DisplayFormat, const QString& FieldType)
{
    return dateFormat(DisplayFormat, FieldType, true);
}

QString GetSQLDateFormat(const sql::Dialect& dialect, const QString& DisplayFormat, const QString& FieldType)
{
    return dateFormat(DisplayFormat, FieldType, dialect.isMySQL());
}

QString AddFileNameSuffix(const QString& FileName, const QString& Suffix)
{
    // lastIndexOf gives -1 when there is no separator. A dot counts only after the last separator:
    // "a/b.txt" gives "a/b(1).txt", while "dir.x/file" gives "dir.x/file(1)".
    const qsizetype sep = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    const qsizetype dot = FileName.lastIndexOf(u'.');
    if (dot <= sep)
        return FileName + Suffix;
    return FileName.left(dot) + Suffix + FileName.mid(dot);
}

TCopyTo GetCopyToTarget(const QString& FileName, const QString& DatabaseFile, const QString& CopyTo,
                        const QString& ControlName)
{
    TCopyTo result;
    const QString name = QFileInfo(FileName).fileName();
    const QString control = ControlName.isEmpty() ? QString() : QStringLiteral(" of %1").arg(ControlName);

    // Folders written on Windows (a disk letter or a network share) name
    // nothing on this system.
    if (CopyTo.startsWith(QStringLiteral("\\\\")) || (CopyTo.size() > 1 && CopyTo[1] == u':')) {
        result.error = QStringLiteral("The storage folder \"%1\"%2 is a Windows folder; the file was not copied.")
                           .arg(CopyTo, control);
        return result;
    }

    QString folder;   // where the copy goes on disk, ending in "/"
    QString stored;   // the folder as stored in the database
    // An absolute folder is used and stored as given, ending in '/'. A lone "/" has size 1 and so
    // takes the relative branch, meaning the database file's own folder.
    if (CopyTo.size() > 1 && CopyTo.startsWith(u'/')) {
        stored = CopyTo.endsWith(u'/') ? CopyTo : CopyTo + u'/';
        folder = stored;
    } else {
        // Relative to the database file's folder, stored as "\folder\".
        stored = CopyTo;
        if (stored == QStringLiteral("/"))
            stored = QStringLiteral("\\");
        if (stored.endsWith(u'/'))
            stored.back() = u'\\';
        else if (!stored.endsWith(u'\\'))
            stored += u'\\';
        if (!stored.startsWith(u'\\'))
            stored.prepend(u'\\');
        const QString base = QDir::cleanPath(QFileInfo(DatabaseFile).absolutePath());
        QString relative = stored;
        relative.replace(u'\\', u'/');
        folder = QDir::cleanPath(base + relative) + u'/';
        const QString root = base.endsWith(u'/') ? base : base + u'/';
        // cleanPath resolves "..", so a path like "..\other" ends outside the database folder and
        // is refused.
        if (!folder.startsWith(root)) {
            result.error = QStringLiteral("The storage folder \"%1\"%2 leaves the database folder; the file was not copied.")
                               .arg(CopyTo, control);
            return result;
        }
    }

    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("Can't create the storage folder \"%1\"%2.").arg(folder, control);
        return result;
    }

    const QString first = folder + name;
    QString real = first;
    // A file already at the target path keeps its name. Otherwise "(1)", "(2)" and so on are added
    // until the name is free: "a.png" becomes "a(1).png".
    if (FileName != real)
        for (int i = 1; QFileInfo::exists(real); ++i)
            real = AddFileNameSuffix(first, QStringLiteral("(%1)").arg(i));
    result.filenameReal = real;
    // The stored name joins the stored folder with the final file name, e.g.
    // "\files\img\a(1).png".
    result.filenameDB = stored + QFileInfo(real).fileName();
    return result;
}

} // namespace kestro
