/*
 * Builds the list of global functions that report scripts are offered and wires a report's
 * callbacks to the project script. The list comes from a static category table. Only names that
 * match a built-in global function are registered on the report. A report script's call is routed
 * to the script host as an instance-less method, or straight to the global function table when no
 * host exists. Before each printed object, the object gets a handle for the length of the
 * project's before-print procedure and loses it on return or throw. installReportFunctions only
 * stores a hook, so registration waits until the shell runs it for the main window's report.
 */
#include "script/ReportFunctions.h"

#include "platform/handles/ClassRegistry.h"
#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"
#include "platform/pascal/Engine.h"
#include "platform/report/Report.h"
#include "script/TScript.h"
#include "script/api/GlobalFunctions.h"
#include "shell/ReportComponents.h"
#include "shell/ShellPieces.h"

namespace kestro {

namespace {

// One table: a category, then its functions in the designer's order.
struct Category {
    // The category name passed to the report with each of its functions.
    const char* category;
    // Function names as the global function table knows them, before upper-casing.
    std::vector<const char*> names;
};

// The order here fixes the order of reportFunctionList: categories first to last, names left to
// right.
const Category categories[] = {
    {"Database",
     {"SQLExecute", "SQLQuery", "DataSetToXML", "Last_Insert_id", "Total_changes", "escape_special_characters",
      "BeginSQLiteTransaction", "CommitSQLiteTransaction", "SaveStreamToDatabase"}},
    {"Files",
     {"SaveFileFromDataBase", "SaveFileFromDataBaseToStream", "OpenFile", "FileExists", "DirectoryExists",
      "GetFilesList", "GetDirectories", "RemoveDir", "CopyFile", "DeleteFile", "RenameFile", "ExtractFilePath",
      "ExtractFileDir", "ExtractFileDrive", "ExtractFileName", "ExtractFileExt", "SelectDirectory", "WriteLnToFile",
      "ChangeFileExt", "GetTempFileName", "CreatedFileTime", "ModifiedFileTime", "AccessedFileTime", "DirectoryCopy",
      "DirectoryMove", "CreateDir", "ForceDirectories", "CompressDirectory", "CompressFile", "DecompressFiles",
      "GetFileSize", "GetFileCreationTime", "GetFileLastWriteTime", "GetFileLastAccessTime", "CompressZipDirectory",
      "CompressZipFile", "ExtractZipFile", "JpegResize", "PictureResizeToJpg"}},
    {"Security",
     {"EncryptFileRC5", "DecryptFileRC5", "EncryptStreamRC5", "DecryptStreamRC5", "EncryptRC5", "DecryptRC5",
      "EncodeString", "DecodeString", "StrToMD5"}},
    {"Internet",
     {"OpenURL", "HTTPGet", "HTTPGetFile", "HTTPPost", "SendMail", "HTTPEncode", "GetAdaptersInfo",
      "GetFirstMacAddress", "Ping", "PingEx", "GetIPAddress"}},
    {"ctDate",
     {"WeekOfTheYear", "WeekOfTheYear2", "YearsBetween", "MonthsBetween", "WeeksBetween", "DaysBetween",
      "HoursBetween", "MinutesBetween", "SecondsBetween", "MilliSecondsBetween", "IncMonth",
      "SQLDateTimeToDateTime"}},
    {"System",
     {"GetUserName", "GetComputerName", "ChangeKeyboardLayout", "GetHardDiskSerial", "ClipboardSet", "ClipboardGet",
      "Sleep", "GetTickCount", "FindWindow", "SetParent", "SetWindowPos", "ParamStr", "ParamCount", "PostMessage",
      "SendMessage", "KillTask", "GetCursorPos", "SetWindowLong", "GetWindowLong", "GetEnvironmentVariable"}},
    {"ctString", {"ReplaceStr", "SplitString", "PosEx"}},
    {"ctOther", {"DecimalSeparator", "MessageBeep", "Beep", "MessageDlgTimeOut", "PlaySound", "MessageBox",
                 "ChartPreview"}},
    {"ctMath", {"Calculator", "Power", "IntPower", "DecimalRoundExt"}},
    {"ctConv", {"IntToHex", "RGB", "ObjectToInt", "StrToCurrency", "ToWords", "ToWordsRu"}},
};

// Expects an upper-cased name. With a host, instance 0 makes TScript::CallMethod treat the call as
// a global function under an InScript marker; without one, the global function runs directly.
Variant userFunction(const QString& upperName, const VariantArray& args)
{
    // The copy is needed because CallMethod and callGlobalFunction take the parameters by mutable
    // reference.
    VariantArray params = args;
    TScript* host = scriptHost();
    return host ? host->CallMethod(0, QString(), upperName, params) : api::callGlobalFunction(upperName, params);
}

// The project procedure sees the printed object as its report class, for
// the length of the call. A report prints hundreds of thousands of objects:
// without the procedure nothing is prepared for it.
void beforePrint(report::Node& object)
{
    static const QString procedure = QStringLiteral("frxreportbeforeprint"); // as the engine looks names up
    ScriptCalls* calls = scriptCalls();
    if (!calls || !calls->hasFunction(procedure))
        return;
    // The handle exists only while the procedure runs, so the script must not keep it past the
    // call.
    HandleTable& handles = HandleTable::instance();
    // Objects of classes the scripts were not told about are still views.
    if (object.className.startsWith(QLatin1String("Tfrx")))
        ClassRegistry::add(object.className, QStringLiteral("TfrxView"));
    // The handle is registered under the object's own class name, which the step above made known
    // as a TfrxView subclass for Tfrx-prefixed names.
    const Handle h = handles.add(&object, object.className);
    // Releases the handle even when the script call throws, so handles do not pile up over a long
    // print.
    struct Release {
        Handle h;
        ~Release() { HandleTable::instance().release(h); }
    } release{h};
    // The procedure receives the handle as its single integer argument.
    calls->callFunction(procedure, VariantArray{Variant(int(h))});
}

} // namespace

const std::vector<ReportFunctionEntry>& reportFunctionList()
{
    // Built once, on the first call. For example, the nine Database names take entries 0 to 8, so
    // entry 9 is {"SaveFileFromDataBase", "Files"}.
    static const std::vector<ReportFunctionEntry> list = [] {
        std::vector<ReportFunctionEntry> out;
        for (const Category& c : categories)
            for (const char* name : c.names)
                out.push_back({name, c.category});
        return out;
    }();
    return list;
}

void RegisterReportFunctions(report::TfrxReport& report)
{
    // Lookup is by the upper-cased name. The report is given the matching row's text rather than
    // the list name, with an empty third argument.
    for (const ReportFunctionEntry& e : reportFunctionList()) {
        // A row not built into this program is not offered.
        if (const api::GlobalFunction* row = api::findGlobalFunction(QString::fromLatin1(e.name).toUpper()))
            report.AddFunction(QString::fromUtf8(row->text), QString::fromLatin1(e.category), QString());
    }
    // Report scripts' own function calls arrive here, together with the report's registered
    // functions.
    report.onUserFunction = userFunction;
    report.onBeforeObjectPrint = beforePrint;
    // Each engine the report hands over learns TfrxQRcode as a kind of TfrxView.
    report.onScriptEngine = [](pascal::Engine& e) { e.addClass(QStringLiteral("TfrxQRcode"), QStringLiteral("TfrxView")); };
}

void installReportFunctions()
{
    // Runs when the shell calls the hook. If there is no report at that time, nothing is
    // registered.
    shellPieces().RegisterReportFunctions = [] {
        if (report::TfrxReport* r = frxReport())
            RegisterReportFunctions(*r);
    };
}

} // namespace kestro
