#pragma once
// The project script's error hook: OnSQLException(Control, Message, SQL).

#include <QString>

class QObject;

namespace kestro {

// Calls the script function when the project script has one; True only when
// it returned True (a missing function or a Null result count as False).
// Errors raised inside the script pass to the caller.
bool CallOnSQLException(QObject* Control, const QString& Message, const QString& SQL);

} // namespace kestro
