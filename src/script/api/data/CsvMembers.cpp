/*
 * Registers the script members of TCsv and TCsvWriter. Each handler fetches its object from the
 * call's instance by class name, and most run their operation inside csvErrors, which turns
 * ECsvError and EFileError into script errors. Create adopts a new TCsv as a handle, and Free
 * releases the handle. The writer is also passed to holdUntilCleared. Character settings take text
 * and use its first character, and empty text raises an error.
 */
#include "script/api/data/CsvMembers.h"

#include "database/Settings.h"
#include "platform/csv/Csv.h"
#include "platform/csv/CsvWriter.h"
#include "platform/files/FileUtils.h"
#include "platform/pascal/Held.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/Members.h"

namespace kestro::api {

namespace {

const QString kCsv = QStringLiteral("TCsv");
const QString kWriter = QStringLiteral("TCsvWriter");

// Both look up the call's instance as the named class through the library's object helper.
TCsv* csv(const ApiCall& c) { return pascal::lib::object<TCsv>(c.instance, kCsv); }
TCsvWriter* writer(const ApiCall& c) { return pascal::lib::object<TCsvWriter>(c.instance, kWriter); }

// The document's own errors reach the script with their texts.
template <class F>
void csvErrors(F&& f)
{
    // Only these two exception types are translated; any other exception passes through unchanged.
    try {
        f();
    } catch (const ECsvError& e) {
        pascal::lib::fail(QStringLiteral("ECsvError"), e.message());
    } catch (const EFileError& e) {
        pascal::lib::fail(QStringLiteral("Exception"), e.message());
    }
}

// A character setting given as text; an empty one would leave nothing to use.
QChar firstChar(const Variant& v, const char* what)
{
    const QString s = v.toString();
    // Empty text is reported as an Exception naming the setting, for example "EnclosingChar must
    // not be empty".
    if (s.isEmpty()) pascal::lib::fail(QStringLiteral("Exception"), QStringLiteral("%1 must not be empty").arg(QLatin1String(what)));
    return s.at(0);
}

TCsvEndOfLine endOfLine(const ApiCall& c, int i)
{
    // A missing argument and any value other than ceCr or ceLf both give ceCrLf.
    if (i >= c.params.size()) return ceCrLf;
    const int v = c.arg(i).toInt();
    return v == ceCr ? ceCr : v == ceLf ? ceLf : ceCrLf;
}

void release(ApiCall& c) { HandleTable::instance().release(c.instance); }

void create(ApiCall& c) { c.result = Variant::object(pascal::lib::adopt(new TCsv, kCsv)); }
void deleteField(ApiCall& c) { csvErrors([&] { csv(c)->DeleteField(c.arg(0).toInt(), c.arg(1).toInt()); }); }
void deleteLine(ApiCall& c) { csvErrors([&] { csv(c)->DeleteLine(c.arg(0).toInt()); }); }
void insertField(ApiCall& c) { csvErrors([&] { csv(c)->InsertField(c.arg(0).toInt(), c.arg(1).toInt()); }); }
void insertLine(ApiCall& c) { csvErrors([&] { csv(c)->InsertLine(c.arg(0).toInt()); }); }
void loadString(ApiCall& c) { csvErrors([&] { csv(c)->LoadString(c.arg(0).toString()); }); }
void loadUtf8File(ApiCall& c) { csvErrors([&] { csv(c)->LoadUtf8File(c.arg(0).toString()); }); }
void loadAnsiFile(ApiCall& c) { csvErrors([&] { csv(c)->LoadAnsiFile(c.arg(0).toString(), AnsiCodePage()); }); }
void toString(ApiCall& c) { csvErrors([&] { c.result = Variant(csv(c)->ToString(endOfLine(c, 0))); }); }
void toUtf8File(ApiCall& c) { csvErrors([&] { csv(c)->ToUtf8File(c.arg(0).toString(), endOfLine(c, 1)); }); }
void fieldCount(ApiCall& c) { csvErrors([&] { c.result = Variant(csv(c)->GetFieldCount(c.arg(0).toInt())); }); }
void setFieldCount(ApiCall& c) { csvErrors([&] { csv(c)->SetFieldCount(c.arg(0).toInt(), c.arg(1).toInt()); }); }
void field(ApiCall& c) { csvErrors([&] { c.result = Variant(csv(c)->GetField(c.arg(0).toInt(), c.arg(1).toInt())); }); }
void setField(ApiCall& c) { csvErrors([&] { csv(c)->SetField(c.arg(0).toInt(), c.arg(1).toInt(), c.arg(2).toString()); }); }
void lineCount(ApiCall& c) { c.result = Variant(csv(c)->LineCount()); }
void setLineCount(ApiCall& c) { csvErrors([&] { csv(c)->SetLineCount(c.arg(0).toInt()); }); }
void enclosing(ApiCall& c) { c.result = Variant(csv(c)->Enclosing()); }
void setEnclosing(ApiCall& c) { csvErrors([&] { csv(c)->SetEnclosing(c.arg(0).toBool()); }); }
void enclosingChar(ApiCall& c) { c.result = Variant(QString(csv(c)->EnclosingChar())); }
void setEnclosingChar(ApiCall& c)
{
    // The character is checked before csvErrors runs, since firstChar raises its own script error.
    const QChar ch = firstChar(c.arg(0), "EnclosingChar");
    csvErrors([&] { csv(c)->SetEnclosingChar(ch); });
}
void fieldSeparator(ApiCall& c) { c.result = Variant(QString(csv(c)->FieldSeparator())); }
void setFieldSeparator(ApiCall& c)
{
    const QChar ch = firstChar(c.arg(0), "FieldSeparator");
    csvErrors([&] { csv(c)->SetFieldSeparator(ch); });
}

void writerCreate(ApiCall& c)
{
    const int n = int(c.params.size());
    // Positions: 0 file name, 1 separator, 2 end of line, 3 enclosing, 4 enclosing char.
    // Create('a.csv', ';') thus gives ';', CrLf, enclosing on and '"'.
    const QChar separator = n > 1 ? firstChar(c.arg(1), "FieldSeparator") : QChar(u',');
    const bool enclose = n > 3 ? c.arg(3).toBool() : true;
    const QChar enclosingChar = n > 4 ? firstChar(c.arg(4), "EnclosingChar") : QChar(u'"');
    csvErrors([&] {
        auto w = std::make_unique<TCsvWriter>(c.arg(0).toString(), separator, endOfLine(c, 2), enclose, enclosingChar);
        c.result = Variant::object(pascal::holdUntilCleared(pascal::lib::adopt(w.release(), kWriter)));
    });
}
void write(ApiCall& c) { csvErrors([&] { writer(c)->Write(c.arg(0).toString()); }); }
void nextLine(ApiCall& c) { csvErrors([&] { writer(c)->NextLine(); }); }

} // namespace

void csvMembers(Members& c)
{
    // Free uses the same release as TCsvWriter, which gives back the instance's handle in the
    // handle table.
    c.constructor("constructor Create", create);
    c.method("procedure Free", release);
    c.method("procedure DeleteField(LineIndex, FieldIndex: Integer)", deleteField);
    c.method("procedure DeleteLine(LineIndex: Integer)", deleteLine);
    c.method("procedure InsertField(LineIndex, FieldIndex: Integer)", insertField);
    c.method("procedure InsertLine(LineIndex: Integer)", insertLine);
    c.method("procedure LoadString(const Text: string)", loadString);
    c.method("procedure LoadUtf8File(const FileName: string)", loadUtf8File);
    c.method("procedure LoadAnsiFile(const FileName: string)", loadAnsiFile);
    c.method("function ToString(EndOfLine: TCsvEndOfLine = ceCrLf): string", toString);
    c.method("procedure ToUtf8File(const FileName: string; EndOfLine: TCsvEndOfLine = ceCrLf)", toUtf8File);
    // FieldCount is indexed by line; Fields is indexed by line and then field.
    c.indexProperty("FieldCount", "Integer", "Integer", fieldCount, setFieldCount);
    c.indexProperty("Fields", "Integer,Integer", "string", field, setField);
    c.property("LineCount", "Integer", lineCount, setLineCount);
    c.property("Enclosing", "Boolean", enclosing, setEnclosing);
    c.property("EnclosingChar", "Char", enclosingChar, setEnclosingChar);
    c.property("FieldSeparator", "Char", fieldSeparator, setFieldSeparator);
}

void csvWriterMembers(Members& c)
{
    c.constructor("constructor Create(const FileName: string; FieldSeparator: Char = ','; EndOfLine: TCsvEndOfLine = ceCrLf; "
                  "Enclosing: Boolean = True; EnclosingChar: Char = '\"')",
                  writerCreate);
    c.method("procedure Free", release);
    c.method("procedure NextLine", nextLine);
    c.method("procedure Write(const Field: string)", write);
}

} // namespace kestro::api
