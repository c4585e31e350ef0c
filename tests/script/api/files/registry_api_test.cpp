// TRegistry as a project script uses it: typed values written and read back
// (also by a second engine run), the error texts of a wrong type and of a
// missing value, RootKey and Access as unsigned numbers, relative and
// absolute key paths, the runtime's own key shared with the settings code,
// key and value names that ini lines would otherwise misread, and the files'
// modes.

#include "../../HostFixture.h"

#include "database/Registry.h"
#include "database/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// The script keeps one TRegistry in the global R, which Reg creates on first use, so the open key,
// RootKey and Access carry over from one Op call to the next until 'Free' sets R back to nil. Op
// answers 'done' for procedures and turns any exception into 'ClassName: Message', so tests
// compare errors as plain strings.
const char* kScript = R"(
var R: TRegistry;

function Reg: TRegistry;
begin
  if R = nil then R := TRegistry.Create;
  Result := R;
end;

function Op(Name, A, B: string): string;
begin
  Result := 'done';
  try
    if Name = 'Open' then Result := BoolToStr(Reg.OpenKey(A, B = 'create'), True)
    else if Name = 'Close' then Reg.CloseKey
    else if Name = 'KeyExists' then Result := BoolToStr(Reg.KeyExists(A), True)
    else if Name = 'ValueExists' then Result := BoolToStr(Reg.ValueExists(A), True)
    else if Name = 'DeleteKey' then Result := BoolToStr(Reg.DeleteKey(A), True)
    else if Name = 'DeleteValue' then Result := BoolToStr(Reg.DeleteValue(A), True)
    else if Name = 'Rename' then Reg.RenameValue(A, B)
    else if Name = 'RootKey' then Result := IntToStr(Reg.RootKey)
    else if Name = 'SetRootKey' then Reg.RootKey := StrToInt(A)
    else if Name = 'Access' then Result := IntToStr(Reg.Access)
    else if Name = 'SetAccess' then Reg.Access := StrToInt(A)
    else if Name = 'WriteString' then Reg.WriteString(A, B)
    else if Name = 'WriteInteger' then Reg.WriteInteger(A, StrToInt(B))
    else if Name = 'WriteBool' then Reg.WriteBool(A, B = 'True')
    else if Name = 'WriteFloat' then Reg.WriteFloat(A, StrToFloat(B))
    else if Name = 'WriteDate' then Reg.WriteDate(A, StrToFloat(B))
    else if Name = 'WriteTime' then Reg.WriteTime(A, StrToFloat(B))
    else if Name = 'WriteDateTime' then Reg.WriteDateTime(A, StrToFloat(B))
    else if Name = 'WriteCurrency' then Reg.WriteCurrency(A, StrToFloat(B))
    else if Name = 'ReadString' then Result := Reg.ReadString(A)
    else if Name = 'ReadInteger' then Result := IntToStr(Reg.ReadInteger(A))
    else if Name = 'ReadBool' then Result := BoolToStr(Reg.ReadBool(A), True)
    else if Name = 'ReadFloat' then Result := FloatToStr(Reg.ReadFloat(A))
    else if Name = 'ReadDate' then Result := FloatToStr(Reg.ReadDate(A))
    else if Name = 'ReadTime' then Result := FloatToStr(Reg.ReadTime(A))
    else if Name = 'ReadDateTime' then Result := FloatToStr(Reg.ReadDateTime(A))
    else if Name = 'ReadCurrency' then Result := CurrToStr(Reg.ReadCurrency(A))
    else if Name = 'Free' then begin Reg.Free; R := nil; end
    else Result := 'unknown ' + Name;
  except
    on E: Exception do Result := E.ClassName + ': ' + E.Message;
  end;
end;

procedure CrLf;
begin
  Reg.WriteString('Lines', 'one'#13#10'two ');
end;

function LinesKept: Boolean;
begin
  Result := Reg.ReadString('Lines') = 'one'#13#10'two ';
end;

begin
end.
)";

class RegistryApi : public ScriptApiTest {
protected:
    RegistryApi() : ScriptApiTest(kMainWindowOnly, kScript) {}

    // Every registry action goes through the script's Op with two string arguments; empty defaults
    // stand for an unused argument.
    QString op(const QString& name, const QString& a = {}, const QString& b = {})
    {
        return run(QStringLiteral("Op"), {Variant(name), Variant(a), Variant(b)}).toString();
    }
    // The file name of the running executable, used to build the path of the runtime's own key.
    static QString exeName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }
    static int modeOf(const QString& file)
    {
        struct stat st {};
        // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
        // sticky bits, so a private file compares equal to 0600; -1 means stat failed.
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
};

TEST_F(RegistryApi, TypedValuesReadBackOnlyAsTheirType)
{
    // Each later write needs an open key, so the test stops here if the open fails.
    ASSERT_EQ(op("Open", "Software\\Kestro Test", "create"), "True");
    const struct {
        const char* write;
        const char* name;
        const char* value;
    } writes[] = {
        {"WriteString", "Text", "plain text"},  {"WriteString", "", "the default value"},
        {"WriteInteger", "Int", "-7"},          {"WriteBool", "Flag", "True"},
        {"WriteFloat", "Real", "2.5"},          {"WriteDate", "Day", "45351"},
        {"WriteTime", "Hour", "0.75"},          {"WriteDateTime", "When", "45351.5"},
        {"WriteCurrency", "Money", "12.3456"},
    };
    // ASSERT stops at the first failed write, so the read table never runs against a partly
    // written key.
    for (const auto& w : writes) ASSERT_EQ(op(w.write, w.name, w.value), "done") << w.write;

    const QString badType = QStringLiteral("ERegistryException: Invalid data type for '%1'");
    const QString missing = QStringLiteral("ERegistryException: Failed to get data for '%1'");
    const struct {
        const char* read;
        const char* name;
        QString expected;
    } reads[] = {
        {"ReadString", "Text", "plain text"},
        {"ReadString", "", "the default value"},
        {"ReadString", "text", "plain text"},   // names ignore case
        {"ReadString", "Nothing", ""},          // a missing text reads as ''
        {"ReadString", "Int", badType.arg("Int")},
        {"ReadInteger", "Int", "-7"},
        {"ReadInteger", "Flag", "1"},
        {"ReadInteger", "Text", badType.arg("Text")},
        {"ReadInteger", "Real", badType.arg("Real")},
        {"ReadInteger", "Nothing", missing.arg("Nothing")},
        {"ReadBool", "Flag", "True"},
        {"ReadBool", "Int", "True"},
        {"ReadBool", "Nothing", missing.arg("Nothing")},
        {"ReadFloat", "Real", "2.5"},
        {"ReadFloat", "Int", badType.arg("Int")},
        {"ReadFloat", "Nothing", missing.arg("Nothing")},
        {"ReadDate", "Day", "45351"},
        {"ReadTime", "Hour", "0.75"},
        {"ReadDateTime", "When", "45351.5"},
        {"ReadDateTime", "Text", badType.arg("Text")},
        {"ReadCurrency", "Money", "12.3456"},
        {"ReadCurrency", "Flag", badType.arg("Flag")},
    };
    // EXPECT is used here so every row is checked; the message names the read and the value that
    // failed.
    for (const auto& r : reads) EXPECT_EQ(op(r.read, r.name), r.expected) << r.read << " " << r.name;

    // the values are the files', not the object's or the engine's
    p.rerunAsTestRun();
    // Taking a fresh script host after the rerun means a new engine and a new TRegistry, so the
    // values can only have come from the files. The open path starts with a backslash, so it is
    // absolute and does not depend on any key left open.
    host = scriptHost();
    EXPECT_EQ(op("Open", "\\Software\\Kestro Test"), "True");
    EXPECT_EQ(op("ReadCurrency", "Money"), "12.3456");
    EXPECT_EQ(op("ReadInteger", "Int"), "-7");
    EXPECT_EQ(op("ReadString", ""), "the default value");

    // line breaks and blanks at the end survive the ini lines
    run(QStringLiteral("CrLf"));
    EXPECT_TRUE(run(QStringLiteral("LinesKept")).toBool());

    // The registry file may be read and written only by its owner, and its folder may be entered
    // only by its owner.
    EXPECT_EQ(modeOf(Registry::registryFile()), 0600);
    EXPECT_EQ(modeOf(QFileInfo(Registry::registryFile()).absolutePath()), 0700);
}

TEST_F(RegistryApi, RootKeyAndAccessAreUnsignedAndRootKeyClosesTheKey)
{
    // The default root reads as the unsigned number 2147483649 (0x80000001), not as a negative
    // integer.
    EXPECT_EQ(op("RootKey"), "2147483649");
    // 0xF003F is the full-access mask, which the default Access reports.
    EXPECT_EQ(op("Access"), QString::number(0xF003F));
    ASSERT_EQ(op("Open", "Software\\Rooted", "create"), "True");
    ASSERT_EQ(op("WriteString", "v", "user"), "done");

    // A 32-bit -2147483646 reinterpreted as unsigned is 4294967296 - 2147483646 = 2147483650,
    // which RootKey reports back.
    EXPECT_EQ(op("SetRootKey", QString::number(-2147483646)), "done");   // HKEY_LOCAL_MACHINE
    EXPECT_EQ(op("RootKey"), "2147483650");
    EXPECT_EQ(op("ValueExists", "v"), "False");                           // the key was closed
    EXPECT_EQ(op("KeyExists", "\\Software\\Rooted"), "False");            // and each root is its own
    ASSERT_EQ(op("Open", "Software\\Rooted", "create"), "True");
    ASSERT_EQ(op("WriteString", "v", "machine"), "done");

    // A value of -2147483647 maps to 4294967296 - 2147483647 = 2147483649, the first root again.
    // There the key opens without create, and it still reads "user", so the write under the other
    // root did not reach it.
    EXPECT_EQ(op("SetRootKey", QString::number(-2147483647)), "done");
    ASSERT_EQ(op("Open", "Software\\Rooted"), "True");
    EXPECT_EQ(op("ReadString", "v"), "user");

    // no root: nothing opens
    EXPECT_EQ(op("SetRootKey", "5"), "done");
    EXPECT_EQ(op("Open", "Software", "create"), "False");
    EXPECT_EQ(op("KeyExists", "Software"), "False");

    EXPECT_EQ(op("SetAccess", "-1"), "done");
    // -1 stored into Access reads back as 2^32 - 1.
    EXPECT_EQ(op("Access"), "4294967295");
}

TEST_F(RegistryApi, AKeyOpenedToReadRefusesWrites)
{
    ASSERT_EQ(op("Open", "Software\\ReadOnly", "create"), "True");
    ASSERT_EQ(op("WriteInteger", "n", "1"), "done");
    // The key is closed before the access mask changes, so the next open is the one that uses the
    // read-only mask.
    op("Close");
    EXPECT_EQ(op("SetAccess", QString::number(0x20019)), "done");   // KEY_READ
    ASSERT_EQ(op("Open", "Software\\ReadOnly"), "True");
    EXPECT_EQ(op("ReadInteger", "n"), "1");
    // A write through a read-only key raises an ERegistryException.
    EXPECT_EQ(op("WriteInteger", "n", "2"), "ERegistryException: Failed to set data for 'n'");
    // DeleteValue returns False and does not raise; the next read shows the value is still there.
    EXPECT_EQ(op("DeleteValue", "n"), "False");
    EXPECT_EQ(op("ReadInteger", "n"), "1");
}

TEST_F(RegistryApi, PathsAreRelativeToTheOpenKeyUnlessTheyStartAtTheRoot)
{
    ASSERT_EQ(op("Open", "Software", "create"), "True");
    // The path has no leading backslash, so it is created below the key opened just before it.
    ASSERT_EQ(op("Open", "Tree\\Leaf", "create"), "True");   // below Software
    ASSERT_EQ(op("WriteString", "at", "leaf"), "done");
    const struct {
        const char* op;
        const char* a;
        const char* b;
        const char* expected;
    } steps[] = {
        {"KeyExists", "\\Software\\Tree\\Leaf", "", "True"},
        {"KeyExists", "\\Tree", "", "False"},
        {"KeyExists", "Leaf", "", "False"},            // below the open key
        {"Open", "\\Software\\Tree", "", "True"},
        {"KeyExists", "Leaf", "", "True"},
        {"ValueExists", "at", "", "False"},
        {"Open", "Leaf", "", "True"},
        {"ValueExists", "at", "", "True"},
        {"Rename", "at", "where", "done"},
        {"ValueExists", "at", "", "False"},
        {"ReadString", "where", "", "leaf"},
        {"DeleteValue", "where", "", "True"},
        {"DeleteValue", "where", "", "False"},
        {"Open", "Missing", "", "False"},
        {"ValueExists", "at", "", "False"},            // a failed open keeps the open key
        {"Open", "\\Software\\Tree\\Leaf\\Deeper", "create", "True"},
        {"DeleteKey", "\\Software\\Tree", "", "True"}, // with everything below it
        {"KeyExists", "\\Software\\Tree\\Leaf\\Deeper", "", "False"},
        {"KeyExists", "\\Software", "", "True"},
        {"DeleteKey", "\\Software\\Tree", "", "False"},
        {"DeleteKey", "\\", "", "False"},              // never a root
        {"Free", "", "", "done"},
    };
    // Each step depends on the ones before it (open key, renamed or deleted values), so the table
    // order matters. EXPECT lets the remaining steps run after a mismatch.
    for (const auto& s : steps) EXPECT_EQ(op(s.op, s.a, s.b), s.expected) << s.op << " " << s.a;
}

TEST_F(RegistryApi, NamesIniLinesGiveAMeaningStayWholeAndConfined)
{
    const QString folder = QFileInfo(Registry::registryFile()).absolutePath();
    // Each name contains something an ini line or a file path could misread: =, brackets, a
    // comment sign, %, surrounding blanks, @, separators going up out of the folder, an absolute
    // path and non-ASCII letters.
    const QStringList names = {"a=b", "[section]", "; comment", "100%", " blank ", "@", "..\\..\\..\\escape",
                               "../../escape", "/etc/passwd", "brackets]and[", "Ünïcödé"};
    for (const QString& name : names) {
        // Each name is used both as a key below Software and as a value name inside that key, with
        // the name as its own data.
        ASSERT_EQ(op("Open", "\\Software\\" + name, "create"), "True") << name.toStdString();
        ASSERT_EQ(op("WriteString", name, name), "done") << name.toStdString();
    }
    p.rerunAsTestRun();
    host = scriptHost();
    for (const QString& name : names) {
        ASSERT_EQ(op("Open", "\\Software\\" + name), "True") << name.toStdString();
        EXPECT_EQ(op("ReadString", name), name);
        // A value named "@" exists only in the key where it was written; in every other key, "@"
        // names nothing.
        EXPECT_EQ(op("ValueExists", "@"), name == "@" ? "True" : "False") << name.toStdString();
    }
    // a key is a section of the registry's file, never a path
    const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Only the registry file itself is in its folder, so no name became a separate file or folder.
    EXPECT_EQ(files, QStringList{QFileInfo(Registry::registryFile()).fileName()});
    // Names that climb out of the folder never created anything in the test directory.
    EXPECT_FALSE(QFileInfo::exists(p.dir + "escape"));
}

TEST_F(RegistryApi, TheRuntimesOwnKeyIsTheSettingsStore)
{
    // The runtime's own key is derived from the executable's file name below ZenthraConfigs.
    const QString key = "\\Software\\ZenthraConfigs\\" + exeName();
    EXPECT_EQ(op("KeyExists", key), "False");
    // Before the key exists, the settings code reads the flag as false.
    EXPECT_FALSE(ReadSettingsInAppData());

    ASSERT_EQ(op("Open", key, "create"), "True");
    ASSERT_EQ(op("WriteBool", "SettingsInAppData", "True"), "done");
    // A Boolean written through the registry is what the settings code reads, so both use the same
    // store.
    EXPECT_TRUE(ReadSettingsInAppData());
    // Creating the runtime's key creates the per-user store file with owner-only permissions.
    EXPECT_EQ(modeOf(PerUserStoreFile()), 0600);

    ASSERT_TRUE(WriteSettingsInAppData(false));
    // The settings code writes false, and the registry reads it as the integer 0.
    EXPECT_EQ(op("ReadInteger", "SettingsInAppData"), "0");

    // the password the settings saved, as its scrambled text
    ScrambleMySQLPassword(QStringLiteral("sécret"), false);
    // The settings code stores the scrambled text under the value name "fordata", as ScrambleText
    // produces it with ScrambleKey.
    EXPECT_EQ(op("ReadString", "fordata"), ScrambleText(QStringLiteral("sécret"), ScrambleKey(), false));
    ASSERT_EQ(op("WriteString", "fordata", ScrambleText(QStringLiteral("other"), ScrambleKey(), false)), "done");
    // Scrambled text written through the registry is unscrambled by the settings code.
    EXPECT_EQ(ScrambleMySQLPassword(QString(), true), "other");

    // a value of another type keeps its type and reads as false
    ASSERT_EQ(op("WriteString", "SettingsInAppData", "1"), "done");
    EXPECT_FALSE(ReadSettingsInAppData());
    EXPECT_EQ(op("ReadString", "SettingsInAppData"), "1");

    // other values of the key live beside them
    ASSERT_EQ(op("WriteInteger", "Extra", "42"), "done");
    EXPECT_EQ(op("ReadInteger", "Extra"), "42");
    // Creating the key also created its parent key.
    EXPECT_EQ(op("KeyExists", "\\Software\\ZenthraConfigs"), "True");
    EXPECT_EQ(op("DeleteKey", key), "True");
    // Deleting the runtime's key removes the per-user store file itself.
    EXPECT_FALSE(QFileInfo::exists(PerUserStoreFile()));
}

} // namespace
