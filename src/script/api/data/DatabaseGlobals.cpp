// The global functions on the project database, records, forms and the
// script engine itself.

#include "script/api/GlobalFunctions.h"

#include "controls/AssignEvents.h"
#include "controls/Events.h"
#include "controls/ListRefresh.h"
#include "controls/TdbImageDataBase.h"
#include "database/DataComponents.h"
#include "database/CreateTable.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/desktop/Desktop.h"
#include "platform/core/ScriptCalls.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/Streams.h"
#include "platform/sql/Connection.h"
#include "script/api/FormMembers.h"
#include "script/api/charts/ChartMembers.h"
#include "script/api/data/CsvGlobals.h"
#include "script/api/data/DataSetMembers.h"
#include "script/api/data/DataSetXml.h"
#include "script/api/data/StringStreamMembers.h"
#include "script/InScript.h"

#include <QDir>
#include <QFile>
#include <QWidget>

namespace kestro::api {

namespace {

// Puts the function name after a carriage return in the label that identifies a script's
// statement.
constexpr QChar CR = u'\r';

// What the platform's data access reports for a statement without rows.
const QString kCursorNotReturned = QStringLiteral("Cursor not returned from Query");

using pascal::lib::int32;
using pascal::lib::text;
// Reads argument i of a script call as a handle in the shared table; each caller checks the object
// or class behind it.
Handle handle(const VariantArray& a, int i) { return pascal::lib::arg(a, i).toHandle(); }

// Raises a script error of class "Exception" with the given message and never returns.
[[noreturn]] void scriptError(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }

// An error of the database that no one catches reaches the script as its own.
template <class F>
Variant databaseErrorsToScript(F&& f)
{
    // Only sql::Error is turned into an EDatabaseError carrying the same message; any other
    // exception from f passes through unchanged.
    try {
        return f();
    } catch (const sql::Error& e) {
        throw pascal::ScriptError(QStringLiteral("EDatabaseError"), e.message());
    }
}

sql::Connection& projectConnection()
{
    // Every statement of the stored-file and SQLExecute/SQLQuery functions goes through the
    // current project's connection, made ready by ReadyConnection.
    return ReadyConnection(currentConnection());
}

sql::Connection& sqliteConnection()
{
    // Unlike projectConnection, this is only the global SQLite connection; a missing or closed one
    // is a layer error with the NotConnected text, which databaseErrorsToScript turns into
    // EDatabaseError.
    if (!SQLConnection || !SQLConnection->isOpen()) throw sql::Error(sql::Error::LayerError, FixedText::NotConnected());
    return *SQLConnection;
}

// The failure path of SQLExecute and SQLQuery: the script's hook, then the
// fixed English box naming the function; never a reconnect. A statement
// without result columns on SQLite is reported after it ran, to the hook only.
void runScriptStatement(const char* function, const QString& SQL, const std::function<void(sql::Connection&)>& run)
{
    SqlSource source;
    source.owner = shellServices().mainWindow();
    source.label = QStringLiteral("Script: ") + CR + QLatin1String(function);
    source.reconnect = false;
    source.fixedEnglish = true;
    // The quiet message is the same text that cursorNotReturned throws, so that exact failure is
    // the one kept out of the box.
    source.quietMessage = kCursorNotReturned;
    RunSql(source, SQL, nullptr, [&] { run(projectConnection()); });
}

[[noreturn]] void cursorNotReturned() { throw sql::Error(sql::Error::LayerError, kCursorNotReturned); }

Variant sqlExecute(VariantArray& a)
{
    const QString SQL = text(a, 0);
    Variant result;   // Empty, also after an error
    runScriptStatement("SQLExecute", SQL, [&](sql::Connection& c) {
        // SQLExecute returns only the first column of the first row: "SELECT COUNT(*) FROM t"
        // gives the count, and a statement that yields no row leaves the result empty.
        sql::ResultSet rs = c.query(SQL);
        // On SQLite a statement without columns, such as an UPDATE, has already run when this
        // reports it.
        if (rs.columnCount() == 0 && c.kind() == sql::Kind::SQLite) cursorNotReturned();
        if (rs.next()) result = rs.value(0);
    });
    return result;
}

Variant sqlQuery(VariantArray& a)
{
    const QString SQL = text(a, 0);
    runScriptStatement("SQLQuery", SQL, [&](sql::Connection& c) {
        // freed on any error, leaving Results as it was
        auto dataSet = std::make_unique<ScriptDataSet>(c, SQL);
        if (dataSet->columnCount() == 0 && c.kind() == sql::Kind::SQLite) cursorNotReturned();
        // adoptDataSet registers the rows under TMyQuery on MySQL, so the TMyQuery members (First,
        // Next, FieldByName, Eof) serve them; every other kind gets TCustomSQLDataSet.
        const Handle h = adoptDataSet(std::move(dataSet), c.kind() == sql::Kind::MySQL ? QStringLiteral("TMyQuery")
                                                                                       : QStringLiteral("TCustomSQLDataSet"));
        // Results is a var parameter and is written only when the script passed it and the data
        // set was made; the function's own result is 0.
        if (a.size() > 1) a[1] = Variant::object(h);
    });
    return Variant(0);
}

Variant lastInsertId(VariantArray&) { return Variant(int(Last_Insert_id())); }

Variant totalChanges(VariantArray&)
{
    // Counts changes on the global SQLite connection, not on the project connection.
    return databaseErrorsToScript([] { return Variant(int(Total_changes(sqliteConnection()))); });
}

Variant updateDatabase(VariantArray& a)
{
    FillDictionaries(text(a, 0), -1);
    return Variant(0);
}

// ---------------------------------------------------------------- stored files

// The blob column FieldName of record id, with its "_filename" companion
// when `withName`; only a single matching record counts.
struct StoredFile {
    // True only when exactly one record matched the id.
    bool found = false;
    // The column's raw value: bytes for a stored file, any other type for a linked one.
    Variant blob;
    // Empty when the name was not asked for or its column is NULL.
    QString name;
};

StoredFile readStoredFile(const QString& table, const QString& field, int id, bool withName)
{
    sql::Connection& c = projectConnection();
    const sql::Dialect& d = c.dialect();
    // Identifiers are quoted by the connection's dialect and the id goes in as a number; for
    // example table docs, field scan, id 7 with the name gives SELECT scan and scan_filename, each
    // quoted, FROM docs WHERE id=7.
    QString columns = d.quoteIdentifier(field);
    if (withName) columns += u',' + d.quoteIdentifier(field + QStringLiteral("_filename"));
    const QString SQL = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + d.quoteIdentifier(table) +
                        QStringLiteral(" WHERE id=") + QString::number(id);
    StoredFile f;
    sql::ResultSet rs = c.query(SQL);
    // No record leaves found false.
    if (!rs.next()) return f;
    f.blob = rs.value(0);
    if (withName) f.name = rs.isNull(1) ? QString() : rs.text(1);
    // A second matching row makes found false, so duplicate ids read as not found.
    f.found = !rs.next();
    return f;
}

// A stored file is held as bytes; any other type means the column names a linked file.
bool isBlob(const Variant& v) { return v.type() == Variant::Type::Bytes; }

// The stored name's last part, after "\" or "/"; empty when it is no plain name.
QString plainFileName(const QString& stored)
{
    // lastIndexOf gives -1 when a separator is absent, so max + 1 is 0 and the whole name is kept;
    // "C:\docs/a.pdf" gives "a.pdf", while "dir/" gives "" and "dir\.." gives "..", which is then
    // emptied.
    const QString part = stored.mid(std::max(stored.lastIndexOf(u'\\'), stored.lastIndexOf(u'/')) + 1);
    return part == u"." || part == u".." ? QString() : part;
}

Variant saveFileFromDataBase(VariantArray& a)
{
    return databaseErrorsToScript([&] {
        // DestFolder defaults to the desktop's temporary folder; a separator is added when
        // missing, so "C:\out" becomes "C:\out/".
        QString folder = text(a, 3);
        if (folder.isEmpty()) {
            folder = Desktop::tempFolder();
            if (folder.isEmpty()) scriptError(QStringLiteral("The temporary folder cannot be used"));
        }
        if (!folder.endsWith(u'/') && !folder.endsWith(u'\\')) folder += u'/';

        const StoredFile f = readStoredFile(text(a, 0), text(a, 1), int32(a, 2), true);
        // No record, a duplicate id or an empty stored name returns an empty string rather than
        // raising an error.
        if (!f.found || f.name.isEmpty()) return Variant(QString());
        if (!isBlob(f.blob)) {
            // a linked file: where it is, whether or not it exists
            return Variant(TdbImageDataBase::LinkedPicturePath(f.name, SQLiteDatabaseFile));
        }
        // Only the last part of the stored name is used, so the file lands directly in the folder.
        const QString name = plainFileName(f.name);
        if (name.isEmpty()) return Variant(QString());
        const QString path = folder + name;
        QFile out(path);
        const QByteArray& bytes = f.blob.rawBytes();
        // A short write counts as failure too; opening with Truncate replaces any existing file of
        // that name, and the error names the path with native separators and Qt's error text.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            throw pascal::ScriptError(QStringLiteral("EFCreateError"),
                                      QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), out.errorString()));
        // The full path written, folder plus name.
        return Variant(path);
    });
}

Variant saveFileFromDataBaseToStream(VariantArray& a)
{
    return databaseErrorsToScript([&] {
        const Handle stream = handle(a, 3);
        const StoredFile f = readStoredFile(text(a, 0), text(a, 1), int32(a, 2), false);
        // False also for a linked file (no bytes), a missing record or a duplicate id.
        if (!f.found || !isBlob(f.blob)) return Variant(false);
        // Matched by exact class name; every other stream class gets the raw bytes at its current
        // position, without a seek.
        if (HandleTable::instance().className(stream) == u"TStringStream") {
            // appended as text of the legacy code page, in the stream's own encoding
            pascal::lib::setStreamPosition(stream, pascal::lib::streamSize(stream));
            pascal::lib::writeStream(stream, ansiBytes(ansiText(f.blob.rawBytes())));
        } else {
            pascal::lib::writeStream(stream, f.blob.rawBytes());
        }
        return Variant(true);
    });
}

Variant dataSetToXml(VariantArray& a)
{
    // The handle is resolved outside databaseErrorsToScript, so only the open and the write have
    // their database errors converted.
    ScriptDataSet* ds = dataSetOf(handle(a, 0));
    return databaseErrorsToScript([&] {
        // A closed data set is opened first so that writeDataSetXml has rows to write.
        if (!ds->active()) ds->open();
        QString error;
        // A failed write becomes EFCreateError with writeDataSetXml's message; otherwise the
        // result is true, never false.
        if (!writeDataSetXml(*ds, text(a, 1), &error)) throw pascal::ScriptError(QStringLiteral("EFCreateError"), error);
        return Variant(true);
    });
}

// ---------------------------------------------------------------- transactions

struct SqliteTransaction {
    // The connection the transaction began on; the commit compares it with the current
    // SQLConnection pointer.
    sql::Connection* connection;
};
// The class name under which transaction handles are registered and looked up.
const QString kTransaction = QStringLiteral("TDBXSqliteTransaction");

Variant beginSqliteTransaction(VariantArray&)
{
    return databaseErrorsToScript([] {
        sql::Connection& c = sqliteConnection();
        // When begin throws, no handle is made; once made, the table's deleter frees the struct on
        // release.
        c.begin();
        return Variant::object(HandleTable::instance().add(new SqliteTransaction{&c}, kTransaction,
                                                           [](void* p) { delete static_cast<SqliteTransaction*>(p); }));
    });
}

Variant commitSqliteTransaction(VariantArray& a)
{
    const Handle h = handle(a, 0);
    // A stale handle or one of another class fails as EInvalidCast with the table's lookup text.
    auto* t = static_cast<SqliteTransaction*>(HandleTable::instance().pointer(h, kTransaction));
    if (!t) throw pascal::ScriptError(QStringLiteral("EInvalidCast"), HandleTable::instance().lookupError(h, kTransaction));
    return databaseErrorsToScript([&] {
        // When SQLConnection has been replaced since the begin, the commit is refused as not
        // connected even if the new connection is open, and the handle is kept.
        if (t->connection != SQLConnection) throw sql::Error(sql::Error::LayerError, FixedText::NotConnected());
        sqliteConnection().commit();
        // The handle is released only after a successful commit, so a failed commit leaves it for
        // another try.
        HandleTable::instance().release(h);
        return Variant(0);
    });
}


// ---------------------------------------------------------------- forms and records

QWidget* formArg(const VariantArray& a, int i)
{
    const Handle h = handle(a, i);
    // The handle must resolve to a QWidget registered under TForm; otherwise the call fails with
    // the lookup message.
    auto* w = qobject_cast<QWidget*>(HandleTable::instance().object(h, QStringLiteral("TForm")));
    if (!w) scriptError(HandleTable::instance().lookupError(h, QStringLiteral("TForm")));
    return w;
}

Variant newRecord(VariantArray& a)
{
    // The optional arguments default to '' and -1, matching the declared signature.
    const QString parentTable = a.size() > 1 ? text(a, 1) : QString();
    const int parentId = a.size() > 2 ? int32(a, 2) : -1;
    return Variant(NewRecordOnForm(formArg(a, 0), parentTable, parentId));
}

// The connection behind a script's TMyConnection handle: the data access
// classes keep the connection itself under that class name.
sql::Connection* mySqlConnectionArg(const VariantArray& a, int i)
{
    const Handle h = handle(a, i);
    // A nil handle means no connection, the same as what ShowRecord passes.
    if (!h) return nullptr;
    const QString cls = QStringLiteral("TMyConnection");
    // A TMyConnection component is tried first; failing that, a raw connection pointer registered
    // under the class name.
    if (auto* component = HandleTable::instance().object<TMyConnection>(h)) return &component->connection();
    auto* c = static_cast<sql::Connection*>(HandleTable::instance().pointer(h, cls));
    if (!c) scriptError(HandleTable::instance().lookupError(h, cls));
    return c;
}

// The record display of the actions, reached through the controls' event sink.
Variant showRecord(VariantArray& a)
{
    eventSink()->showRecord(formArg(a, 0), text(a, 1), int32(a, 2), nullptr);
    return Variant(0);
}

Variant showRecordEx(VariantArray& a)
{
    eventSink()->showRecord(formArg(a, 0), text(a, 1), int32(a, 2), mySqlConnectionArg(a, 3));
    return Variant(0);
}

// ---------------------------------------------------------------- the rest

Variant escapeSpecialCharacters(VariantArray& a) { return Variant(escape_special_characters(text(a, 0))); }

Variant translate(VariantArray& a)
{
    Translate(text(a, 0), text(a, 1));
    return Variant(0);
}

// The handle's own number, as an integer.
Variant objectToInt(VariantArray& a) { return Variant(int(handle(a, 0))); }

Variant createDatabaseTablesMySQL(VariantArray&) { return Variant(CreateDatabaseTablesMySQL()); }

Variant callFunction(VariantArray& a)
{
    // An array is spread into arguments, an empty value gives none, and anything else is one
    // argument; CallFunction('F', [1, 2]) calls F(1, 2), and CallFunction('F', 5) calls F(5).
    const Variant params = a.size() > 1 ? a[1] : Variant();
    VariantArray args;
    if (params.type() == Variant::Type::Array) args = params.toArray();
    else if (!params.isEmpty()) args.push_back(params);   // a single value is one argument
    return scriptCalls()->callFunction(text(a, 0), args);
}

Variant assignEvents(VariantArray& a)
{
    QObject* o = HandleTable::instance().object(handle(a, 0));
    // Any object in the table qualifies; a handle naming no QObject gives false.
    return Variant(o ? AssignEvents(o) : false);
}

// The standard library's functions of text, numbers, dates and variants, and
// the rows without side effects.
bool calculatorMayCall(const QString& lowerName)
{
    // A static engine is built on the first call with only the standard functions and serves as a
    // name lookup for the life of the program.
    static const auto standard = [] {
        auto e = std::make_unique<pascal::Engine>();
        pascal::installStandardFunctions(*e);
        return e;
    }();
    // The name arrives in lowercase for the engine and is uppercased for the global table; rows
    // flagged GlobalPure here include escape_special_characters and ObjectToInt.
    if (standard->hasFunction(lowerName)) return true;
    const GlobalFunction* row = findGlobalFunction(lowerName.toUpper());
    return row && (row->flags & GlobalPure);
}

Variant calculator(VariantArray& a)
{
    pascal::Engine* engine = projectEngine();
    if (!engine) scriptError(QStringLiteral("No project script is running"));
    // The expression runs in the project's engine but may call only what calculatorMayCall allows,
    // so SQLExecute and the other GlobalNone rows are refused.
    return engine->evaluate(text(a, 0), calculatorMayCall);
}

// Each row holds the script declaration, its handler, its flags and a category, which is nullptr
// for some rows.
const GlobalFunction rows[] = {
    {"function SQLExecute(s: String): Variant", sqlExecute, GlobalNone, "Database"},
    {"function SQLQuery(SQL: String; var Results: TDataSet): integer", sqlQuery, GlobalNone, "Database"},
    {"function Last_Insert_id: integer", lastInsertId, GlobalNone, "Database"},
    {"function Total_changes: integer", totalChanges, GlobalNone, "Database"},
    {"procedure UpdateDatabase(TableName: string)", updateDatabase, GlobalNone, nullptr},
    {"function SaveFileFromDataBase (TableName, FieldName: string; id: integer; DestFolder: string='): string)",
     saveFileFromDataBase, GlobalNone, "Files"},
    {"function SaveFileFromDataBaseToStream (TableName, FieldName: string; id: integer; Stream: TStream): Boolean)",
     saveFileFromDataBaseToStream, GlobalNone, "Files"},
    {"function DataSetToXML(DataSet: TDataSet; const FileName: string): boolean", dataSetToXml, GlobalNone, "Database"},
    {"function Calculator(const Expression: string): variant", calculator, GlobalNone, "ctMath"},
    {"function escape_special_characters(Str: string): string", escapeSpecialCharacters, GlobalPure, "Database"},
    {"function BeginSQLiteTransaction: TDBXSqliteTransaction", beginSqliteTransaction, GlobalNone, "Database"},
    {"procedure CommitSQLiteTransaction(Transaction: TDBXSqliteTransaction)", commitSqliteTransaction, GlobalNone, "Database"},
    {"procedure ChartPreview(AOwner: TComponent; TeePanel: TCustomTeePanel)", chartPreview, GlobalNone, "ctOther"},
    {"function NewRecord(Form: TForm; ParentTable: string = '; ParentTableID: integer = -1): integer", newRecord, GlobalNone, nullptr},
    {"procedure ShowRecord(Form: TForm; TableName: string; id: integer)", showRecord, GlobalNone, nullptr},
    {"procedure ShowRecordEx(Form: TForm; TableName: string; id: integer; MySQLConnection: TMyConnection = nil)", showRecordEx,
     GlobalNone, nullptr},
    {"procedure Translate(NameMessage: string; Value: string)", translate, GlobalNone, nullptr},
    {"function ObjectToInt(Object: TObject): integer", objectToInt, GlobalPure, "ctConv"},
    {"function CreateDatabaseTablesMySQL: boolean", createDatabaseTablesMySQL, GlobalNone, nullptr},
    {"function ExportAllToCSV(Path: string; OverwriteIfExists: boolean = True; ShowProgress: boolean = False; "
     "FirstRowFieldsName: boolean = True; Separator: string = ','; Enclosing: boolean = True; EndOfLine: TCsvEndOfLine = ceCrLf): boolean",
     exportAllToCsvGlobal, GlobalNone, nullptr},
    {"function ExportToCSV(FileName: string; SQL: string; ShowProgress: boolean = False; FirstRowFieldsName: boolean = True; "
     "Separator: string = ','; Enclosing: boolean = True; EndOfLine: TCsvEndOfLine = ceCrLf): Integer",
     exportToCsvGlobal, GlobalNone, nullptr},
    {"function CallFunction(Name: string; Params: Variant): Variant", callFunction, GlobalNone, nullptr},
    {"function AssignEvents(Component: TControl): boolean", assignEvents, GlobalNone, nullptr},
    // listed for reports only; nothing serves it
    {"function SaveStreamToDatabase(Stream: TStream; TableName, FieldName: string; id: integer)", nullptr, GlobalReportOnly, "Database"},
};

} // namespace

// A span over the static array, valid for the life of the program.
std::span<const GlobalFunction> databaseGlobals() { return rows; }

} // namespace kestro::api
