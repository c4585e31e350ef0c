// The script's CSV documents and writers.

#include "../../HostFixture.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace kestro;
using namespace kestro::test;

namespace {

// Document runs one TCsv through loading, inserting a line, resizing a line, re-encoding with
// another separator and several failing inputs. Writer makes three writers: the first takes only a
// file name, the second passes a separator, a line end and two more arguments, and the third
// passes an empty separator, whose error is noted.
const char* kScript = R"(
function Shown(S: string): string;
begin
  Result := StringReplace(StringReplace(S, #13, '<CR>', [rfReplaceAll]), #10, '<LF>', [rfReplaceAll]);
end;

procedure Document;
var C: TCsv;
begin
  C := TCsv.Create;
  C.LoadString('a,"b,c"' + #13#10 + 'd');
  Note(IntToStr(C.LineCount) + ' ' + IntToStr(C.FieldCount[0]) + ' ' + C.Fields[0, 1] + ' ' + C.FieldSeparator + C.EnclosingChar);
  C.InsertLine(0);
  Note(IntToStr(C.LineCount) + ' [' + C.Fields[1, 0] + '] ' + IntToStr(C.FieldCount[0]));
  C.FieldCount[0] := 2;
  C.Fields[0, 1] := 'x"y';
  Note(Shown(C.ToString(ceLf)));
  C.FieldSeparator := ';,';
  Note(C.FieldSeparator + ' ' + Shown(C.ToString));
  try C.FieldSeparator := ''; except on E: Exception do Note(E.Message); end;
  try C.EnclosingChar := ''; except on E: Exception do Note(E.Message); end;
  Note(C.FieldSeparator + C.EnclosingChar);
  try C.LoadString('"open'); except on E: Exception do Note(E.ClassName + ': ' + E.Message); end;
  try Note(C.Fields[9, 0]); except on E: Exception do Note(E.ClassName); end;
  C.Free;
end;

procedure Writer(FileName: string);
var W: TCsvWriter;
begin
  W := TCsvWriter.Create(FileName);
  W.Write('a');
  W.Write('b,c');
  W.NextLine;
  W.Write('d');
  W.Free;
  W := TCsvWriter.Create(FileName + '2', ';', ceLf, False, '''');
  W.Write('a');
  W.Write('b');
  W.NextLine;
  W.Free;
  try TCsvWriter.Create(FileName + '3', ''); except on E: Exception do Note(E.Message); end;
end;

begin
end.
)";

class CsvDocuments : public ScriptApiTest {
protected:
    CsvDocuments() : ScriptApiTest(kMainWindowOnly, kScript) {}
    // Reads a file from the project directory; the "<missing>" value makes a file that was never
    // written fail the comparison with a readable result rather than an empty array.
    QByteArray bytes(const QString& name) const
    {
        QFile f(p.dir + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(CsvDocuments, DocumentMembers)
{
    EXPECT_EQ(call("Document"), "2 2 b,c ,\"\n"
                                "3 [a] 0\n"
                                ",\"x\"\"y\"<LF>a,\"b,c\"<LF>d\n"
                                // the lines are encoded again with the new separator
                                "; ;\"x\"\"y\"<CR><LF>a;b,c<CR><LF>d\n"
                                "FieldSeparator must not be empty\n"
                                "EnclosingChar must not be empty\n"
                                ";\"\n"
                                "ECsvError: Error at 1, 2: Terminating '\"' missing\n"
                                "ECsvError");
}

TEST_F(CsvDocuments, WriterDefaultsAndArguments)
{
    // Only the third writer notes anything: its constructor rejects the empty separator.
    EXPECT_EQ(call("Writer", {Variant(p.dir + "w.csv")}), "FieldSeparator must not be empty");
    // enclosed only where a field needs it
    EXPECT_EQ(bytes("w.csv"), "a,\"b,c\"\r\nd");
    // The last line ends with a line end only where NextLine was called: the first file has none
    // after "d", this one has LF after "a;b".
    EXPECT_EQ(bytes("w.csv2"), "a;b\n");
    // The writer that threw never created its file.
    EXPECT_FALSE(QFile::exists(p.dir + "w.csv3"));
}

} // namespace
