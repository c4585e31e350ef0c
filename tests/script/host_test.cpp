// Running the project script at start-up: source or compiled cache, compile
// errors, run-time errors of the main block, calls by name, shutdown.

#include "HostFixture.h"

#include "database/Lang.h"
#include "shell/TfrmMainKestro.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Tests the start-up path of the project script: the host compiles Script/script.pas or, when
// there is no source, loads Script/script.dcu, runs the main block, and then lets code call the
// script's procedures by name. Each ScriptProject is its own project folder. start() runs it
// normally, and rerunAsTestRun() runs it again as a test run, which is the only kind seen here to
// write the cache and to hand errors to the builder. Tests judge each run by the lines the script
// saves to the output file and by the boxes shown. kCounter appends one "ran" per run, so the line
// count gives the number of runs; the empty except lets the first run start from no file.
const char* kCounter =
    "var L: TStringList;\n"
    "begin\n"
    "  L := TStringList.Create;\n"
    "  try L.LoadFromFile(%1); except end;\n"
    "  L.Add('ran');\n"
    "  L.SaveToFile(%1);\n"
    "  L.Free;\n"
    "end.\n";

// QString::arg fills both %1 placeholders with the same quoted output path.
QString counterScript(const ScriptProject& p) { return QString::fromLatin1(kCounter).arg(p.outPath()); }

// What a test run hands to the builder, recorded instead of sent: the real
// channel is one per machine and the shell's tests use it.
struct BuilderError {
    // Only the message; in the compile-error test it equals the box text before its last " at ".
    QString msg;
    // Split from the position by SplitErrorPos, with -1 for a part that is missing or not a
    // number.
    int line, column;
};
// Shared by every RecordBuilder; at file scope, the lambda reaches it without capturing anything.
QList<BuilderError> builderErrors;

// Scope guard: while one lives, builder errors land in builderErrors, and its destructor removes
// the hook so later tests record nothing.
class RecordBuilder {
public:
    RecordBuilder()
    {
        // Cleared on construction so a test sees only the errors of its own runs.
        builderErrors.clear();
        setBuilderErrorsForTests([](const QString& m, int l, int c) { builderErrors.append({m, l, c}); });
    }
    ~RecordBuilder() { setBuilderErrorsForTests(nullptr); }
};

} // namespace

TEST(ScriptHost, ErrorPositionsSplitIntoLineAndColumn)
{
    struct Case { QString pos; int line, column; };
    // A lone number is a column ("7" gives -1, 7); a part that is not a number becomes -1 ("4:y"
    // gives 4, -1); with "1:2:3" the rest after the first colon, "2:3", is no number, so the
    // column is -1.
    const Case cases[] = {
        {"12:5", 12, 5}, {"7", -1, 7}, {"", -1, -1}, {"x:3", -1, 3}, {"4:y", 4, -1}, {"1:2:3", 1, -1},
    };
    for (const Case& c : cases) {
        int line = 0, column = 0;
        SplitErrorPos(c.pos, line, column);
        EXPECT_EQ(line, c.line) << c.pos.toStdString();
        EXPECT_EQ(column, c.column) << c.pos.toStdString();
    }
}

TEST(ScriptHost, MainBlockRunsAtStartUpWithoutAnyBox)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script(counterScript(p));
    p.start();
    // A single "ran": the main block ran once.
    EXPECT_EQ(p.output(), "ran");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    // not a test run: no cache is written
    EXPECT_FALSE(QFile::exists(p.dir + "Script/script.dcu"));
}

TEST(ScriptHost, ScriptsOffOrNoScriptFolderRunNothing)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    // No Script folder: nothing runs and no box appears.
    p.start();
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();

    ScriptProject off;
    // An empty attribute string leaves out ScriptEnabled, so the script is not run even though it
    // is there.
    off.setMainForm(QString());
    off.script(counterScript(off));
    off.start();
    EXPECT_EQ(off.output(), "");
}

TEST(ScriptHost, SourceWithByteOrderMarkAndUtf8Text)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    // The three byte-order-mark bytes come before the UTF-8 text; the output shows they are not
    // read as source and that the euro sign, outside Latin-1, arrives intact.
    p.write("Script/script.pas", "\xEF\xBB\xBF" + QStringLiteral(
        "var L: TStringList; begin L := TStringList.Create; L.Add('caf\u00e9 \u20ac'); L.SaveToFile(%1); end.").arg(p.outPath()).toUtf8());
    p.start();
    EXPECT_EQ(p.output(), QString::fromUtf8("caf\u00e9 \u20ac"));
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

// A form may bear a class's name: where the name stands for the type the
// class is meant, elsewhere the form.
TEST(ScriptHost, AFormNamedLikeAClassLeavesTheClassToTypes)
{
    // The second form is named TStringList: TStringList.Caption reaches the form, while the
    // declaration, Create, the is test and the cast still mean the class.
    ScriptProject p;
    p.write("forms.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                         "  <frmMain Caption=\"Main\" ScriptEnabled=\"True\"/>\n"
                         "  <TStringList Caption=\"A form\"/>\n</main>\n");
    p.script(QStringLiteral("var L: TStringList; O: TObject;\nbegin\n"
                            "  L := TStringList.Create;\n"
                            "  L.Add(TStringList.Caption);\n"
                            "  O := L;\n"
                            "  if O is TStringList then L.Add(TStringList(O).Strings[0] + ' again');\n"
                            "  L.SaveToFile(%1);\n  L.Free;\nend.")
                 .arg(p.outPath()));
    p.start();
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    EXPECT_EQ(p.output(), QStringLiteral("A form\nA form again"));
}

TEST(ScriptHost, CompileErrorShowsBoxAndReachesTheBuilder)
{
    RecordBuilder builder;
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script("begin\n  ShowMessage('a');\n  x := ;\nend.\n");
    p.start();
    // A normal start shows its box but tells the builder nothing.
    EXPECT_TRUE(builderErrors.isEmpty());
    p.rerunAsTestRun();

    // mid(1) drops the box of the first, normal start, leaving only the test run's box.
    const QList<Box> boxes = p.boxes().mid(1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, "Script error");
    EXPECT_EQ(boxes[0].icon, "error");
    // The box reads "message at line:column"; the last " at " is used so one inside the message
    // does not split it.
    const qsizetype at = boxes[0].text.lastIndexOf(" at ");
    ASSERT_GT(at, 0);
    const QString pos = boxes[0].text.mid(at + 4);
    EXPECT_TRUE(pos.startsWith("3:")) << pos.toStdString();

    // the builder hears of it first, with the position split
    ASSERT_EQ(builderErrors.size(), 1);
    EXPECT_EQ(builderErrors[0].line, 3);
    EXPECT_EQ(QString::number(builderErrors[0].line) + ':' + QString::number(builderErrors[0].column), pos);
    EXPECT_EQ(builderErrors[0].msg, boxes[0].text.left(at));
    // the failed compilation writes no cache
    EXPECT_FALSE(QFile::exists(p.dir + "Script/script.dcu"));
}

TEST(ScriptHost, CompileErrorOutsideTestRunStaysLocal)
{
    RecordBuilder builder;
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script("begin x := ; end.");
    // Upper-case /DEBUG is not the test-run switch, so the one box is all that happens.
    p.start({}, {"/DEBUG"});
    EXPECT_EQ(p.boxes().size(), 1);
    EXPECT_TRUE(builderErrors.isEmpty());
}

TEST(ScriptHost, RunTimeErrorInMainBlockGivesInitializationBox)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script("var a, b: Integer;\nbegin\n  a := 1; b := 0;\n  a := a div b;\nend.\n");
    Startup& s = p.start();
    // The run-time error leaves the program running.
    EXPECT_FALSE(s.programEnds());
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, Lang.Error);
    EXPECT_TRUE(boxes[0].text.startsWith("Initialization section\rEDivByZero error raised, with message : "))
        << boxes[0].text.toStdString();
}

TEST(ScriptHost, CacheWrittenUnderDebugRunsWithoutTheSource)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script(counterScript(p));
    p.start();
    p.rerunAsTestRun();
    // The normal start runs from source and writes no cache; the test run writes it.
    EXPECT_EQ(p.output(), "ran\nran");
    const QString dcu = p.dir + "Script/script.dcu";
    ASSERT_TRUE(QFile::exists(dcu));

    // With the source gone, the next runs can only load the cache; the four lines show both did.
    QFile::remove(p.dir + "Script/script.pas");
    QFile f(dcu);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray cached = f.readAll();
    f.close();
    p.start();
    p.rerunAsTestRun();
    EXPECT_EQ(p.output(), "ran\nran\nran\nran");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    // with the cache alone, a test run leaves it as it is
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), cached);
}

TEST(ScriptHost, DebugInOtherCaseIsNoTestRun)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script(counterScript(p));
    p.start({}, {"/DEBUG"});
    EXPECT_EQ(p.output(), "ran");
    EXPECT_FALSE(QFile::exists(p.dir + "Script/script.dcu"));
}

TEST(ScriptHost, UnusableCacheIsReportedNotRunEmpty)
{
    ScriptProject good;
    good.setMainForm("ScriptEnabled=\"True\"");
    good.script(counterScript(good));
    good.start();
    good.rerunAsTestRun();
    QFile f(good.dir + "Script/script.dcu");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray valid = f.readAll();
    ASSERT_GT(valid.size(), 16);

    QByteArray damaged = valid;
    // Flipping one byte near the end damages the content while keeping the length.
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x5A);
    QByteArray otherVersion = valid;
    otherVersion[4] = char(otherVersion[4] + 7); // the format version follows the magic
    struct Case { const char* name; QByteArray bytes; const char* says; };
    const Case cases[] = {
        {"garbage", QByteArray("not a compiled script at all"), "script.dcu"},
        {"damaged", damaged, "script.dcu"},
        {"truncated", valid.left(valid.size() / 2), "script.dcu"},
        {"other version", otherVersion, "version"},
        {"empty", QByteArray(), "script.dcu"},
    };
    RecordBuilder builder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builderErrors.clear();
        ScriptProject p;
        p.setMainForm("ScriptEnabled=\"True\"");
        p.write("Script/script.dcu", c.bytes);
        p.start();
        // As with compile errors, the normal start keeps the failure to itself.
        EXPECT_TRUE(builderErrors.isEmpty());
        p.rerunAsTestRun();
        const QList<Box> boxes = p.boxes();
        // One box from the normal start, one from the test run.
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[0].caption, "Script error");
        EXPECT_TRUE(boxes[0].text.contains(QLatin1String(c.says))) << boxes[0].text.toStdString();
        ASSERT_EQ(builderErrors.size(), 1);
        // A cache failure has no source position, so the line is -1.
        EXPECT_EQ(builderErrors[0].line, -1);
        // the cache is left as it was
        QFile kept(p.dir + "Script/script.dcu");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
    }
}

TEST(ScriptHost, CallByNameReadsBackEveryParameter)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script("var Runs: Integer;\n"
             "procedure Twice(var N: Integer; S: string; var Accept: Boolean);\n"
             "begin N := N * 2; S := S + '!'; Accept := False; end;\n"
             "function Add(A, B: Integer): Integer; begin Result := A + B; end;\n"
             "function RunCount: Integer; begin Result := Runs; end;\n"
             "begin Runs := Runs + 1; end.\n");
    p.start();
    TScript* host = scriptHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(scriptCalls(), host);

    VariantArray args{Variant(21), Variant(QStringLiteral("hi")), Variant(true)};
    // The name is given in lower case and still found; a procedure returns an empty value, and
    // every argument is written back, the value parameter S included.
    EXPECT_TRUE(host->CallFunction1("twice", args).isNullOrEmpty());
    EXPECT_EQ(args[0].toInt(), 42);
    EXPECT_EQ(args[1].toString(), "hi!");
    EXPECT_FALSE(args[2].toBool());

    EXPECT_EQ(scriptCalls()->callFunction("Add", {Variant(2), Variant(3)}).toInt(), 5);
    // a name the script does not declare: Null, and the library is not searched
    EXPECT_TRUE(host->CallFunction("NoSuchProcedure", {}).isNull());
    // IntToStr is a library routine, not declared by the script, so it gives Null too.
    EXPECT_TRUE(host->CallFunction("IntToStr", {Variant(1)}).isNull());

    // a second run in the same process registers again and runs the main block again
    host->RunScript();
    // 1, not 2: the new run starts Runs afresh before the main block adds one.
    EXPECT_EQ(host->CallFunction("RunCount", {}).toInt(), 1);
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST(ScriptHost, ErrorInsideCalledProcedureReachesTheCaller)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script("procedure Fails; begin raise Exception.Create('inside'); end;\nbegin end.\n");
    p.start();
    try {
        // Outside a running script the error comes back as ScriptRunError carrying the script's
        // class name and message.
        scriptCalls()->callFunction("Fails", {});
        ADD_FAILURE() << "no error";
    } catch (const ScriptRunError& e) {
        EXPECT_EQ(e.className(), "Exception");
        EXPECT_EQ(e.message(), "inside");
    }
    // called while a script runs (a member that runs script procedures): the
    // engine's own error, so the calling script can catch it by class
    InScript running;
    EXPECT_THROW(scriptCalls()->callFunction("Fails", {}), pascal::ScriptError);
}

TEST(ScriptHost, LinesRunFeedTheScriptPosition)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script("procedure P;\nbegin\n  ShowMessage('x');\nend;\nbegin end.\n");
    Startup& s = p.start();
    scriptCalls()->callFunction("P", {});
    EXPECT_EQ(s.mainWindow()->scriptPosition(), "3:3");
}

TEST(ScriptHost, CloseRunsDbOnCloseWithTheMainWindowAndItsAction)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\" dbOnClose=\"MainClose\"");
    p.script(QStringLiteral(
        "procedure MainClose(Sender: TAForm; Action: string);\n"
        "var L: TStringList;\n"
        "begin L := TStringList.Create; L.Add(Sender.Name + ' ' + Action); L.SaveToFile(%1); L.Free; end;\n"
        "begin end.\n").arg(p.outPath()));
    Startup& s = p.start();
    s.mainWindow()->close();
    // Sender is the main window, and the action passed on this close is "Start".
    EXPECT_EQ(p.output(), "frmMain Start");
}

TEST(ScriptHost, IncludedFilesAreFoundInTheScriptFolder)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    // The include names only the file, so it is looked up in the Script folder.
    p.write("Script/helpers.pas", "function Greeting: string; begin Result := 'from helpers'; end;\n");
    p.script(QStringLiteral(
        "{$I helpers.pas}\n"
        "var L: TStringList;\n"
        "begin L := TStringList.Create; L.Add(Greeting); L.SaveToFile(%1); end.\n").arg(p.outPath()));
    p.start();
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    EXPECT_EQ(p.output(), "from helpers");
}

TEST(ScriptHost, CacheThatCannotBeWrittenStopsTheMainBlock)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script(counterScript(p));
    // a folder where the cache file should be: it cannot be created
    QDir().mkpath(p.dir + "Script/script.dcu");
    p.start();
    // The normal start writes no cache, so the folder in the way does not stop it.
    EXPECT_EQ(p.output(), "ran");
    try {
        p.rerunAsTestRun();
        ADD_FAILURE() << "no error";
    } catch (const ScriptRunError& e) {
        EXPECT_EQ(e.className(), "EFCreateError");
        EXPECT_TRUE(e.message().contains("script.dcu")) << e.message().toStdString();
    }
    // Still one "ran": the test run failed on the cache before running the main block.
    EXPECT_EQ(p.output(), "ran");
}

TEST(ScriptHost, SourceWinsOverCacheAndRewritesItUnderDebug)
{
    ScriptProject p;
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script(counterScript(p));
    // The source is there, so the stale cache is neither loaded nor reported.
    p.write("Script/script.dcu", "stale cache of an older program");
    p.start();
    EXPECT_EQ(p.output(), "ran");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();

    p.rerunAsTestRun();
    // This test run compiles the source and writes the cache over the stale one.
    EXPECT_EQ(p.output(), "ran\nran");
    QFile::remove(p.dir + "Script/script.pas");
    p.start();
    // With the source removed, the third run comes from the rewritten cache.
    EXPECT_EQ(p.output(), "ran\nran\nran");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}
