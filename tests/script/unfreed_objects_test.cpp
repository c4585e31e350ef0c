// Files a script opened and never freed: written out in full when its engine
// is cleared, whether the project closes or the script runs again.

#include "HostFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <utility>

using namespace kestro;
using namespace kestro::test;

namespace {

// W and S are left open in globals, while Freed is closed inside Open. 'b,c' must come out quoted
// because it holds a comma, and no line break follows 'last'.
const char* kScript = R"(
var W, Freed: TCsvWriter;
    S: TFileStream;

procedure Open(Dir: string);
var L: TStringList;
begin
  W := TCsvWriter.Create(Dir + 'left.csv');
  W.Write('a');
  W.Write('b,c');
  W.NextLine;
  W.Write('last');
  Freed := TCsvWriter.Create(Dir + 'freed.csv');
  Freed.Write('x');
  Freed.Free;
  S := TFileStream.Create(Dir + 'left.txt', fmCreate);
  L := TStringList.Create;
  L.Add('one');
  L.Add('two');
  L.SaveToStream(S);
  L.Free;
end;

begin
end.
)";

QByteArray contents(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", so a failed check prints a readable
    // value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class UnfreedFiles : public ScriptApiTest {
protected:
    UnfreedFiles() : ScriptApiTest(kMainWindowOnly, kScript) {}
    // Open runs once right after start, so the first case finds the files already opened.
    void started() override { run("Open", {Variant(p.dir)}); }
};

TEST_F(UnfreedFiles, AreWrittenOutWhenTheEngineIsCleared)
{
    // still buffered while the script holds them
    EXPECT_NE(contents(p.dir + "left.csv"), "a,\"b,c\"\r\nlast");
    // A freed writer has already written its file.
    EXPECT_EQ(contents(p.dir + "freed.csv"), "x");

    const struct {
        const char* what;
        void (*clear)(ScriptProject&);
    } cases[] = {
        {"the script runs again", [](ScriptProject& project) { project.rerunAsTestRun(); }},
        {"the project closes", [](ScriptProject& project) { project.startup.reset(); }},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // std::exchange skips the first pass, which reuses the Open from started(). The second
        // pass opens the files anew, because the rerun cleared the old engine.
        if (!std::exchange(first, false)) run("Open", {Variant(p.dir)});
        c.clear(p);
        // Both clearings must produce the same full contents, with CR LF line ends.
        EXPECT_EQ(contents(p.dir + "left.csv"), "a,\"b,c\"\r\nlast");
        EXPECT_EQ(contents(p.dir + "left.txt"), "one\r\ntwo\r\n");
        EXPECT_EQ(contents(p.dir + "freed.csv"), "x");
    }
}

} // namespace
