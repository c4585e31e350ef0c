#include "database/ScriptHook.h"

#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"

namespace kestro {

bool CallOnSQLException(QObject* Control, const QString& Message, const QString& SQL)
{
    const Handle control = Control ? HandleTable::instance().add(Control) : 0;
    const Variant result = scriptCalls()->callFunction(
        QStringLiteral("OnSQLException"),
        VariantArray{Variant(static_cast<int>(control)), Variant(Message), Variant(SQL)});
    if (result.isNullOrEmpty())
        return false;
    try {
        return result.toBool();
    } catch (const ConversionError&) {
        return false;   // a result that is no Boolean does not claim the error
    }
}

} // namespace kestro
