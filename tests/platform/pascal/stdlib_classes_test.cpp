// The library's classes: string lists (with files in UTF-8 and byte-order
// marks), TList, streams, ini files, components, dialogs through the Ui
// service, and the handle rules for library objects.

#include "harness.h"
#include "platform/handles/HandleTable.h"
#include "platform/ui/Ui.h"
#include "platform/pascal/stdlib/Library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

// Fixture for the library's classes: each test gets its own temporary folder and its own engine,
// with the library installed in SetUp. The engine is declared after the folder, so it is destroyed
// first.
struct Classes : ::testing::Test {
    QTemporaryDir dir;
    Engine e;
    void SetUp() override { installLibrary(e); }

    // Turns a bare file name into a path inside the test's temporary folder. read, write and the
    // existence checks all use it.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Wraps a script body in a whole program. The default declarations give bodies sl, sl2, l, i
    // and s; tests that need other variables pass their own decls. For example, body "WriteLn(1);"
    // becomes the decls, then "begin", the body and "end." on separate lines.
    Outcome run(const QString& body, const QString& decls = QStringLiteral("var sl, sl2: TStringList; l: TList; i: Integer; s: string;"))
    {
        QString src = decls + QStringLiteral("\nbegin\n") + body + QStringLiteral("\nend.");
        // Every $DIR in the source becomes the temporary folder's path, so scripts can name files
        // that the C++ side writes and reads.
        src.replace(QStringLiteral("$DIR"), dir.path());
        return runProgram(src, &e);
    }
    // Returns an empty array when the file cannot be opened. A test expecting contents then fails
    // on the comparison instead of on the open.
    QByteArray read(const char* name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ASSERT_TRUE here returns only from this helper. A failed open is recorded, but the calling
    // test goes on.
    void write(const char* name, const QByteArray& data) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
};

TEST_F(Classes, StringLists)
{
    // Each body runs against fresh sl and sl2 and must print exactly its output. Lookups ignore
    // case: after c,b,a, IndexOf('A') is 2. In a sorted list with the default duplicates, Add('B')
    // leaves a,b as they are.
    struct Case { const char* body; const char* output; };
    const Case cases[] = {
        {"sl.Add('b'); sl.Add('a'); sl.Insert(0, 'c'); WriteLn(sl.Count, sl[0], sl.Strings[2], sl.IndexOf('A'));", "3ca2\n"},
        {"sl.Sorted := True; sl.Add('b'); sl.Add('a'); sl.Add('B'); WriteLn(sl.CommaText, ' ', sl.IndexOf('b'));", "a,b 1\n"},
        {"sl.Duplicates := dupAccept; sl.Sorted := True; sl.Add('b'); sl.Add('a'); sl.Add('b'); WriteLn(sl.CommaText);", "a,b,b\n"},
        {"sl.CommaText := 'a,\"b c\",\"d\"\"e\"'; WriteLn(sl.Count, '|', sl[1], '|', sl[2], '|', sl.CommaText);", "3|b c|d\"e|a,\"b c\",\"d\"\"e\"\n"},
        {"sl.CommaText := 'a b,c'; WriteLn(sl.Count);", "3\n"},
        {"sl.Delimiter := ';'; sl.StrictDelimiter := True; sl.DelimitedText := 'a b;c;'; WriteLn(sl.Count, '|', sl[0], '|', sl[2], '|');", "3|a b||\n"},
        {"sl.Text := 'x=1'#13#10'y=2'#10'z'; WriteLn(sl.Count, sl.Names[1], sl.Values['Y'], sl.ValueFromIndex[0], sl.IndexOfName('z'));", "3y21-1\n"},
        {"sl.Values['k'] := 'v'; sl.Values['k'] := 'w'; WriteLn(sl.Text); sl.Values['k'] := ''; WriteLn(sl.Count);", "k=w\r\n\n0\n"},
        {"sl.Add('b'); sl.Add('A'); sl.Add('c'); sl.Sort; sl.Exchange(0, 2); WriteLn(sl.CommaText); sl.Delete(1); sl.Clear; WriteLn(sl.Count);", "c,b,A\n0\n"},
        {"sl.AddObject('x', sl2); WriteLn(Integer(sl.Objects[0]) = Integer(sl2)); sl2.Assign(sl); WriteLn(sl2[0]);", "TRUE\nx\n"},
        // a sorted list: Add of a line it has answers where that line is; Find searches it
        {"sl.Sorted := True; sl.Duplicates := dupIgnore; sl.Add('b'); sl.Add('a'); sl.Add('c'); WriteLn(sl.Add('b'), sl.Add('C'), sl.Count);", "123\n"},
        {"sl.Sorted := True; sl.Add('b'); sl.Add('a'); WriteLn(Ord(sl.Find('b', i)), i, ' ', Ord(sl.Find('bb', i)), i, ' ', Ord(sl.Find('B', i)), i, ' ', Ord(sl.Find('0', i)), i);",
         "11 02 11 00\n"},
        {"sl.Sorted := True; sl.Duplicates := dupError; sl.Add('a'); try sl.Add('A') except on E: EStringListError do WriteLn(E.Message) end;",
         "String list does not allow duplicates\n"},
        {"sl.Add('x'); sl.Add('y'); sl.Add('z'); sl.Move(0, 2); Write(sl.CommaText, ' '); sl.Move(2, 0); sl.Move(1, 1); WriteLn(sl.CommaText);",
         "y,z,x x,y,z\n"},
        {"sl.Add('x'); try sl.Move(0, 5) except on E: EStringListError do WriteLn(E.Message) end; WriteLn(sl.CommaText);",
         "List index out of bounds (5)\nx\n"},
        // refused before anything moves: no line is lost
        {"sl.Add('b'); sl.Add('a'); sl.Sorted := True; try sl.Move(0, 1) except on E: EStringListError do WriteLn(E.Message) end; WriteLn(sl.CommaText);",
         "Operation not allowed on sorted list\na,b\n"},
        {"sl.Add('x'); sl.AddObject('w', sl2); WriteLn(sl.IndexOfObject(sl2), sl.IndexOfObject(nil), sl.IndexOfObject(sl));", "10-1\n"},
    };
    // Every case runs on the same engine. Creating and freeing both lists around each body keeps
    // one case's lines out of the next.
    for (const Case& c : cases) {
        const Outcome r = run(QStringLiteral("sl := TStringList.Create; sl2 := TStringList.Create;\n%1\nsl.Free; sl2.Free;").arg(QString::fromUtf8(c.body)));
        EXPECT_EQ(r.error, QString()) << c.body;
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.body;
    }
    // Reading index 0 of an empty list raises EStringListError, and the message carries the index.
    const Outcome bad = run(QStringLiteral("sl := TStringList.Create; try WriteLn(sl[0]) except on E: EStringListError do WriteLn(E.Message) end; sl.Free;"));
    EXPECT_EQ(bad.output, QStringLiteral("List index out of bounds (0)\n"));
}

TEST_F(Classes, StringListFilesAreUtf8AndHonourAByteOrderMark)
{
    // Three encodings are read through LoadFromFile: plain UTF-8, UTF-8 behind a byte-order mark,
    // and UTF-16 little-endian behind its own mark.
    write("plain.txt", QStringLiteral("Grüße\nline 2").toUtf8());
    write("bom8.txt", "\xEF\xBB\xBF" + QStringLiteral("ä=1\r\n").toUtf8());
    QByteArray utf16("\xFF\xFE");
    // Each UTF-16 unit is written low byte first, to match the FF FE mark.
    for (QChar c : QStringLiteral("Ω\r\n")) { utf16.append(char(c.unicode() & 0xFF)); utf16.append(char(c.unicode() >> 8)); }
    write("bom16.txt", utf16);
    // After the BOM file, Length(sl[0]) is 3 for "ä=1". The mark is dropped and ä counts as one
    // character. The failed load of missing.txt leaves the two lines ü and x in place, so Count
    // prints 2.
    const Outcome r = run(QStringLiteral(
        "sl := TStringList.Create;\n"
        "sl.LoadFromFile('$DIR/plain.txt'); WriteLn(sl.Count, sl[0]);\n"
        "sl.LoadFromFile('$DIR/bom8.txt'); WriteLn(sl.Count, sl.Names[0], Length(sl[0]));\n"
        "sl.LoadFromFile('$DIR/bom16.txt'); WriteLn(sl.Count, sl[0]);\n"
        "sl.Text := 'ü'#13#10'x'; sl.SaveToFile('$DIR/out.txt');\n"
        "try sl.LoadFromFile('$DIR/missing.txt') except on E: EFOpenError do WriteLn('missing') end;\n"
        "WriteLn(sl.Count);\n"
        "sl.Free;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("2Grüße\n1ä3\n1Ω\nmissing\n2\n"));
    // Saving ends every line with CR LF, the last one included.
    EXPECT_EQ(read("out.txt"), QStringLiteral("ü\r\nx\r\n").toUtf8()) << "UTF-8 without a byte-order mark";
}

TEST_F(Classes, Lists)
{
    // Add 10, Add 'x', Insert 5 at 0 gives 5,10,x, so IndexOf(10) is 1. Exchange, Delete(2) and
    // Remove(5) leave just 10, which is both First and Last.
    const Outcome r = run(QStringLiteral(
        "l := TList.Create; l.Add(10); l.Add('x'); l.Insert(0, 5); WriteLn(l.Count, ' ', l[0], l.Items[2], ' ', l.IndexOf(10));\n"
        "l.Exchange(0, 1); l.Delete(2); l.Remove(5); WriteLn(l.Count, ' ', l.First, l.Last);\n"
        "try l[7] := 1 except on E: EListError do WriteLn(E.Message) end; l.Free;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("3 5x 1\n1 1010\nList index out of bounds (7)\n"));

    // Move(0,2) turns 1,0,2,nil into 0,2,1,nil. Extract(2) returns the 2, while Extract(9) returns
    // nil and leaves Count at 3. Pack then drops both the 0 and the nil, leaving only 1. A Move to
    // index 1 in that one-item list is out of bounds.
    const Outcome moved = run(QStringLiteral(
        "l := TList.Create; l.Add(1); l.Add(0); l.Add(2); l.Add(nil); l.Move(0, 2); WriteLn(l[0], l[1], l[2], ' ', l.Count);\n"
        "WriteLn(l.Extract(2), ' ', l.Count, ' ', l.Extract(9) = nil, ' ', l.Count);\n"
        "l.Pack; WriteLn(l.Count, ' ', l[0]);\n"
        "try l.Move(0, 1) except on E: EListError do WriteLn(E.Message) end; l.Free;"));
    EXPECT_EQ(moved.error, QString());
    EXPECT_EQ(moved.output, QStringLiteral("021 4\n2 3 TRUE 3\n1 1\nList index out of bounds (1)\n"));
}

TEST_F(Classes, Streams)
{
    write("in.bin", "hello world");
    // The 11-byte file is read at position 0. From position 6, CopyFrom copies the last 5 bytes
    // and returns 5. Seeking 2 before the end of that 5-byte copy answers 3. The string list
    // written to the memory stream comes back as two lines, and the same bytes go to lines.txt.
    const Outcome r = run(QStringLiteral(
        "m := TMemoryStream.Create; m.LoadFromFile('$DIR/in.bin'); WriteLn(m.Size, ' ', m.Position);\n"
        "m.Position := 6; f := TFileStream.Create('$DIR/copy.bin', fmCreate); WriteLn(f.CopyFrom(m, 5)); f.Free;\n"
        "f := TFileStream.Create('$DIR/copy.bin', fmOpenRead); WriteLn(f.Size, ' ', f.Seek(-2, soFromEnd)); f.Free;\n"
        "sl := TStringList.Create; sl.Text := 'a'#13#10'b'; m.Clear; sl.SaveToStream(m); m.Position := 0;\n"
        "sl.Clear; sl.LoadFromStream(m); WriteLn(sl.Count, sl[1]); m.SaveToFile('$DIR/lines.txt'); sl.Free; m.Free;\n"
        "try f := TFileStream.Create('$DIR/none.bin', fmOpenRead) except on E: EFOpenError do WriteLn('no file') end;"),
        QStringLiteral("var m: TMemoryStream; f: TFileStream; sl: TStringList;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("11 0\n5\n5 3\n2b\nno file\n"));
    EXPECT_EQ(read("copy.bin"), QByteArray("world"));
    EXPECT_EQ(read("lines.txt"), QByteArray("a\r\nb\r\n"));
}

TEST_F(Classes, IniFiles)
{
    // The file opens with a comment line and a key written with spaces around "=".
    write("app.ini", "; kept\n[Main]\nName = old\nCount=3\n");
    // Section and key names match without regard to case, and the spaces around "=" are trimmed,
    // so ReadString gives "old". ReadBool of an absent key returns its default.
    const Outcome r = run(QStringLiteral(
        "ini := TIniFile.Create('$DIR/app.ini'); WriteLn(ini.ReadString('main', 'name', '?'), ini.ReadInteger('Main', 'Count', 0), ini.ReadBool('Main', 'No', True));\n"
        "ini.WriteString('Main', 'Name', 'new'); ini.WriteFloat('Other', 'F', 1.5); ini.Free;\n"
        "mem := TMemIniFile.Create('$DIR/mem.ini'); mem.WriteInteger('S', 'K', 7); WriteLn(mem.ReadInteger('S', 'K', 0), mem.SectionExists('S'), mem.ValueExists('S', 'X'));\n"
        "sl := TStringList.Create; mem.ReadSections(sl); WriteLn(sl.CommaText); mem.Free;\n"
        "mem := TMemIniFile.Create('$DIR/mem2.ini'); mem.WriteString('A', 'B', 'C'); mem.UpdateFile; mem.ReadSectionValues('A', sl); WriteLn(sl.Text); mem.Free; sl.Free;"),
        QStringLiteral("var ini: TIniFile; mem: TMemIniFile; sl: TStringList;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("old3True\n7TrueFalse\nS\nB=C\r\n\n"));
    // Writing keeps the comment and rewrites the changed key as Name=new. The new section is
    // appended after a blank line.
    EXPECT_EQ(read("app.ini"), QByteArray("; kept\n[Main]\nName=new\nCount=3\n\n[Other]\nF=1.5\n"));
    // mem.ini was written to and freed, but UpdateFile was never called on it, so the file must
    // not exist.
    EXPECT_FALSE(QFile::exists(path("mem.ini"))) << "a TMemIniFile writes only on UpdateFile";
    EXPECT_EQ(read("mem2.ini"), QByteArray("[A]\nB=C\n"));
}

TEST_F(Classes, Components)
{
    // The child is found by a name in different case. Freeing the owner frees the child too, so
    // the later c.Name raises.
    const Outcome r = run(QStringLiteral(
        "owner := TComponent.Create(nil); owner.Name := 'Top';\n"
        "c := TComponent.Create(owner); c.Name := 'Child'; c.Tag := 5;\n"
        "WriteLn(owner.ComponentCount, ' ', owner.Components[0].Name, ' ', owner.FindComponent('child').Tag, ' ', c.Owner.Name);\n"
        "WriteLn(owner.FindComponent('none') = nil, ' ', c is TComponent, ' ', c.ClassName);\n"
        "owner.Free;\n"
        "try WriteLn(c.Name) except on E: Exception do WriteLn('freed with its owner') end;"),
        QStringLiteral("var owner, c: TComponent;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("1 Child 5 Top\nTRUE TRUE TComponent\nfreed with its owner\n"));
}

TEST_F(Classes, DialogsGoThroughTheUiService)
{
    const QString log = dir.filePath(QStringLiteral("ui.log"));
    // The answers are used in order, one per dialog: ok for ShowMessage; no for MessageDlg, which
    // makes it equal to mrNo; typed for InputQuery; cancel for InputBox, which then returns its
    // default 'def'; then the two open dialogs and the save dialog.
    Ui::setLogForTests(log, {QStringLiteral("ok"), QStringLiteral("no"), QStringLiteral("typed"), QStringLiteral("cancel"),
                             QStringLiteral("/tmp/a.txt"), QStringLiteral("cancel"), QStringLiteral("/tmp/out")});
    // The second Execute is cancelled: it answers False and FileName keeps /tmp/a.txt. The save
    // dialog's answer /tmp/out gets DefaultExt appended and becomes /tmp/out.csv.
    const Outcome r = run(QStringLiteral(
        "ShowMessage('hello');\n"
        "WriteLn(MessageDlg('Sure?', mtConfirmation, [mbYes, mbNo], 0) = mrNo);\n"
        "s := 'old'; WriteLn(InputQuery('Cap', 'Prompt', s), s, ' ', InputBox('Cap', 'Prompt', 'def'));\n"
        "d := TOpenDialog.Create(nil); d.Filter := 'Text|*.txt'; WriteLn(d.Execute, d.FileName, d.Files.Count); WriteLn(d.Execute, d.FileName); d.Free;\n"
        "sd := TSaveDialog.Create(nil); sd.DefaultExt := 'csv'; WriteLn(sd.Execute, sd.FileName); sd.Free;"),
        QStringLiteral("var s: string; d: TOpenDialog; sd: TSaveDialog;"));
    // Clears the log and the answer queue so that later tests' dialogs are not answered from it.
    Ui::setLogForTests({}, {});
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("TRUE\nTRUEtyped def\nTrue/tmp/a.txt1\nFalse/tmp/a.txt\nTrue/tmp/out.csv\n"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // Each dialog logs one line. The first line carries ShowMessage's text, and the second carries
    // the caption MessageDlg gives an mtConfirmation box.
    EXPECT_TRUE(lines[0].contains("\"text\":\"hello\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("\"caption\":\"Confirm\"")) << lines[1].toStdString();
}

TEST_F(Classes, LibraryObjectsFollowTheHandleRules)
{
    struct Case { const char* body; const char* error; };
    // Each misuse must fail with a message containing the given fragment: a freed object, a cast
    // to the wrong class, an integer cast to an object that no handle names, and a method called
    // on nil.
    const Case cases[] = {
        {"sl := TStringList.Create; sl.Free; sl.Add('x')", "is not valid"},
        {"l := TList.Create; try sl := TStringList(l) finally l.Free end", "Invalid class typecast: TList is not a TStringList"},
        {"sl := TStringList(424242); WriteLn(sl.Count)", "is not valid"},
        {"sl := nil; sl.Add('x')", "nil object"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(QString::fromUtf8(c.body));
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << c.body << " -> " << r.error.toStdString();
    }
    // The list is freed in the first pass. Setting Sorted in the second pass already fails, so
    // only one 0 is printed.
    const Outcome stale = run(QStringLiteral("sl := TStringList.Create; for i := 1 to 2 do begin sl.Sorted := False; WriteLn(sl.Count); if i = 1 then sl.Free end"));
    EXPECT_EQ(stale.output, QStringLiteral("0\n"));
    EXPECT_TRUE(stale.error.contains(QStringLiteral("is not valid"))) << stale.error.toStdString();
    // Fifty create/free cycles and a Free on nil must leave the handle table at its earlier size.
    // Free on nil raises no error.
    const std::size_t before = HandleTable::instance().size();
    const Outcome freed = run(QStringLiteral("for i := 1 to 50 do begin sl := TStringList.Create; sl.Free end; sl := nil; sl.Free;"));
    EXPECT_EQ(freed.error, QString());
    EXPECT_EQ(HandleTable::instance().size(), before) << "Free releases library objects";
}

} // namespace
