/*
 * Maps the CSV dialogs' list indexes to a separator and a line ending. It also hides the _user and
 * _role tables from CSV export, import and typed conditions whenever the current user's roles
 * apply.
 */
#include "shell/CsvChoices.h"

#include "database/CurrentUser.h"
#include "database/Schema.h"

#include <QRegularExpression>

namespace kestro {

namespace {

const QStringList& usersTables()
{
    static const QStringList names{QStringLiteral("_user"), QStringLiteral("_role")};
    return names;
}

} // namespace

QChar CsvSeparatorChoice(int index, const QString& custom)
{
    switch (index) {
    case 1: return u';';
    case 2: return u'\t';
    // Only the first typed character is used, so "|;" gives '|'. Any index outside 1 to 3 falls
    // back to a comma.
    case 3: return custom.isEmpty() ? QChar(u',') : custom.at(0);
    default: return u',';
    }
}

TCsvEndOfLine CsvEndOfLineChoice(int index)
{
    switch (index) {
    case 1: return ceCr;
    case 2: return ceLf;
    default: return ceCrLf;
    }
}

QString CsvRfcAddress()
{
    return QStringLiteral("https://www.rfc-editor.org/rfc/rfc4180");
}

bool CsvTableAllowed(const QString& table)
{
    // Matching is case-insensitive, so "_USER" is refused as well.
    return !CurrentUser().rolesApply() || !usersTables().contains(table, Qt::CaseInsensitive);
}

QStringList CsvTables()
{
    QStringList out;
    for (const QString& t : slTables) {
        if (CsvTableAllowed(t))
            out << t;
    }
    return out;
}

bool CsvTextNamesDeniedTable(const QString& text)
{
    if (!CurrentUser().rolesApply())
        return false;
    // A name inside quotes or brackets counts too: only letters, digits and
    // "_" may not stand next to it.
    static const QRegularExpression named(QStringLiteral("(?<![A-Za-z0-9_])_(user|role)(?![A-Za-z0-9_])"),
                                          QRegularExpression::CaseInsensitiveOption);
    // For example, "FROM [_User]" matches, while "my_user" and "_users" do not.
    return named.match(text).hasMatch();
}

} // namespace kestro
