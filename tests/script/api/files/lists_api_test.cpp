// String lists in UTF-8 and the legacy code page, TList.Add2 and the UTF-8
// ini file written back with its comments, as a project script uses them.

#include "../../HostFixture.h"

#include "script/api/data/StringStreamMembers.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = kMainWindowOnly;

const char* kScript = R"(
procedure Load(Path: string; Ansi: Boolean);
var S: TStringList;
begin
  S := TStringList.Create;
  if Ansi then S.LoadFromFileAnsi(Path) else S.LoadFromFile(Path);
  Note(S.Text);
  S.Free;
end;

procedure Save(Path, Text: string; Ansi: Boolean);
var S: TStringList;
begin
  S := TStringList.Create;
  S.Text := Text;
  if Ansi then S.SaveToFileAnsi(Path) else S.SaveToFile(Path);
  S.Free;
end;

procedure Add2;
var L: TList;
begin
  L := TList.Create;
  Note(IntToStr(L.Add2(L)) + ' ' + IntToStr(L.Add2(nil)) + ' ' + IntToStr(L.Count));
  L.Free;
end;

procedure Ini(Path: string);
var F: TMemIniFile;
begin
  F := TMemIniFile.CreateUTF8(Path);
  Note(F.ReadString('Main', 'Name', '?'));
  F.WriteString('Main', 'City', 'Zürich');
  F.UpdateFile;
  F.Free;
end;

begin
end.
)";

class ListsApi : public ScriptApiTest {
protected:
    ListsApi() : ScriptApiTest(kForms, kScript) {}
    // Writes the given bytes unchanged under the test directory, so each case controls the exact
    // encoding and byte-order mark the script then reads.
    void put(const char* name, const QByteArray& bytes) { p.write(name, bytes); }
    QByteArray bytes(const char* name) const
    {
        // The name is joined straight onto the directory prefix, so the prefix must end in a
        // separator; a file that cannot be opened gives an empty array, which fails the later
        // comparison instead of throwing.
        QFile f(p.dir + QString::fromLatin1(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString load(const char* name, bool ansi)
    {
        // Passes a full path and the legacy-page switch to the script's Load, which notes the
        // list's Text; that noted text is what call hands back here.
        return call(QStringLiteral("Load"), {Variant(p.dir + QString::fromLatin1(name)), Variant(ansi)});
    }
};

TEST_F(ListsApi, ReadsUtf8AndTheLegacyPageAndHonoursAMark)
{
    const QByteArray utf8 = "caf\xC3\xA9\n\xD0\x96\n";
    put("plain.txt", utf8);
    put("marked.txt", "\xEF\xBB\xBF" + utf8);
    // The text literal is five UTF-16 code units ('c', 'a', 'f', 'é', line feed), so 10 bytes take
    // the text without the terminating zero; behind the FF FE little-endian mark this makes a
    // UTF-16 file.
    put("utf16.txt", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(u"caf\u00e9\n"), 10));
    EXPECT_EQ(load("plain.txt", false), QStringLiteral("café\nЖ"));
    EXPECT_EQ(load("marked.txt", false), QStringLiteral("café\nЖ"));
    // the same bytes without a mark are the legacy page's characters
    EXPECT_EQ(load("plain.txt", true), api::ansiText(utf8).trimmed());
    EXPECT_NE(load("plain.txt", true), QStringLiteral("café\nЖ"));
    // With a UTF-8 mark the file reads as UTF-8 even when the legacy page was asked for, so the
    // mark wins over the Ansi flag.
    EXPECT_EQ(load("marked.txt", true), QStringLiteral("café\nЖ"));
    EXPECT_EQ(load("utf16.txt", true), QStringLiteral("café"));
}

TEST_F(ListsApi, WritesUtf8AndTheLegacyPage)
{
    const QString text = QStringLiteral("a\u00e9\u0416");
    run(QStringLiteral("Save"), {Variant(p.dir + QStringLiteral("u.txt")), Variant(text), Variant(false)});
    run(QStringLiteral("Save"), {Variant(p.dir + QStringLiteral("a.txt")), Variant(text), Variant(true)});
    EXPECT_EQ(QString::fromUtf8(bytes("u.txt")).trimmed(), text);
    const QByteArray ansi = bytes("a.txt");
    // The list adds a line break after the text, so only the start is compared; on failure the hex
    // dump shows the bytes actually written.
    EXPECT_TRUE(ansi.startsWith(api::ansiBytes(text))) << ansi.toHex().toStdString();
    // After trimming the line break, exactly three characters come back, one for each character
    // written.
    EXPECT_EQ(api::ansiText(ansi).trimmed().size(), 3);
    // and back again
    EXPECT_EQ(load("a.txt", true), api::ansiText(api::ansiBytes(text)));
}

TEST_F(ListsApi, Add2AnswersTheIndex)
{
    // The first Add2 answers index 0 and the second answers 1, even though its item is nil; Count
    // is then 2.
    EXPECT_EQ(call(QStringLiteral("Add2")), QStringLiteral("0 1 2"));
}

TEST_F(ListsApi, Utf8IniFileKeepsItsCommentsWhenWrittenBack)
{
    // A comment line sits both before the section and inside it, next to a UTF-8 value, so the
    // written-back file can show whether comments in both places survive.
    put("app.ini", "; the settings\n[Main]\n; who\nName=J\xC3\xBCrgen\n");
    EXPECT_EQ(call(QStringLiteral("Ini"), {Variant(p.dir + QStringLiteral("app.ini"))}), QStringLiteral("Jürgen"));
    const QString back = QString::fromUtf8(bytes("app.ini"));
    EXPECT_TRUE(back.contains(QStringLiteral("; the settings"))) << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("; who"))) << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("Name=Jürgen"))) << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("City=Zürich"))) << back.toStdString();
}

} // namespace
