// TWord as scripts use it: documents opened, made, edited, saved and closed,
// placeholders replaced by text and pictures, and changed documents handed
// to the desktop while Visible is set. Fixtures are made by an outside
// writer (python3-docx) and results read back by outside readers.

#include "../../HostFixture.h"

#include "platform/docx/Package.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

using namespace kestro;
using namespace kestro::test;

namespace {

// Drives a TWord object through one script function, Act. Act maps an operation name, two texts
// and two integers to a single TWord call, and returns that call's result, an empty string, or
// "error: " followed by the exception message. Before each test, started points PATH at a stub
// xdg-open that appends every path it receives to a log, points TMPDIR at a private directory, and
// creates the TWord. TearDown restores both variables. Documents come from python3-docx through
// made, and text shows the active document with carriage returns as "|" and character 7 as "#".
// Saved files are checked with docx::Package, python3, unzip or pdftotext, and opened reads the
// stub's log to see what was handed to the desktop.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Word" Width="300" Height="200" ScriptEnabled="True"/>
</main>
)";

// W is a script-level variable, so a TWord made by "create" lasts across Act calls until "free".
// Each branch makes one call, and the handler turns any exception into the returned text, so tests
// compare error messages as plain strings.
const char* kScript = R"(
var W: TWord;

function Act(Op, A, B: string; N1, N2: Integer): string;
begin
  Result := '';
  try
    if Op = 'create' then W := TWord.Create
    else if Op = 'free' then W.Free
    else if Op = 'visible' then W.Visible := A = 'on'
    else if Op = 'open' then W.Open(A)
    else if Op = 'openro' then W.Open(A, True)
    else if Op = 'all' then Result := BoolToStr(W.FindAndReplace(A, B), True)
    else if Op = 'one' then Result := BoolToStr(W.FindAndReplace(A, B, False), True)
    else if Op = 'picture' then Result := BoolToStr(W.FindAndInsertPicture(A, B, True, N1, N2), True)
    else if Op = 'picture1' then Result := BoolToStr(W.FindAndInsertPicture(A, B, False), True)
    else if Op = 'add' then W.AddDocument
    else if Op = 'template' then W.AddTemplate(A)
    else if Op = 'count' then Result := IntToStr(W.DocumentsCount)
    else if Op = 'name' then Result := W.GetDocumentName(N1)
    else if Op = 'activate' then W.ActivateDocument(N1)
    else if Op = 'text' then Result := W.ActiveDocumentText
    else if Op = 'insert' then W.Insert(A, N1)
    else if Op = 'before' then W.InsertBefore(A)
    else if Op = 'after' then W.InsertAfter(A)
    else if Op = 'file' then W.InsertFile(A)
    else if Op = 'range' then W.SetRange(N1, N2)
    else if Op = 'rangebefore' then W.RangeInsertBefore(A)
    else if Op = 'rangeafter' then W.RangeInsertAfter(A)
    else if Op = 'save' then W.SaveAs(A)
    else if Op = 'close' then W.ActiveDocumentClose
    else if Op = 'quit' then W.Quit;
  except
    on E: Exception do Result := 'error: ' + E.Message;
  end;
end;

begin
end.
)";

// Makes control characters visible in expected strings: each carriage return becomes "|" and
// character 7 becomes "#".
QString shown(QString s)
{
    s.replace(u'\r', u'|');
    s.replace(QChar(7), u'#');
    return s;
}

class WordApi : public ScriptApiTest {
protected:
    WordApi() : ScriptApiTest(kForms, kScript) {}

    // The bin and tmp directories live inside the temporary directory, so they are removed with
    // it.
    void started() override
    {
        savedPath = qgetenv("PATH");
        savedTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        log = dir.filePath(QStringLiteral("opened.log"));
        QFile stub(dir.filePath(QStringLiteral("bin/xdg-open")));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        // The stub writes its first argument as one line of the log; opened later counts these
        // lines.
        stub.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(log).toUtf8());
        stub.close();
        // Without the owner execute bit, the stub could not be run as the opener.
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // the stub opener, and no office converter
        qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8() + ":/usr/bin:/bin");
        // TMPDIR is redirected so the copies handed to the desktop land under dir/tmp, where
        // VisibleHandsChangedDocumentsToTheDesktop looks for them.
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
        // Each test starts with a fresh TWord in W.
        act("create");
    }
    // Both variables are restored even when a test has changed PATH again, as
    // SavesPdfThroughTheConverterWhereItIsInstalled does.
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        qputenv("TMPDIR", savedTmp);
    }

    QString act(const char* op, const QString& a = {}, const QString& b = {}, int n1 = 0, int n2 = 0)
    {
        // Act always receives all five arguments. Omitted ones are empty texts and zeros, which
        // the operations that do not use them ignore.
        return run(QStringLiteral("Act"), {Variant(QString::fromLatin1(op)), Variant(a), Variant(b), Variant(n1), Variant(n2)}).toString();
    }
    QString text() { return shown(act("text")); }

    // A file written by python3-docx from `lines` of Python that fill `d`.
    QString made(const QString& name, const QString& lines)
    {
        const QString path = dir.filePath(name);
        QProcess py;
        // The Python program is the docx import, a new document in d, the given lines, and a save
        // to the path passed as sys.argv[1].
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import docx,sys\nd = docx.Document()\n") + lines + QStringLiteral("\nd.save(sys.argv[1])\n"), path});
        // The checks are non-fatal, so a failed run still returns the path, and the test then
        // fails where it opens the file.
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return path;
    }
    QString placeholders()
    {
        // "{name}" in the first paragraph spans a bold run and a plain run, so a search must match
        // across runs. The table cell and the header hold further copies, and the header text does
        // not appear in ActiveDocumentText.
        return made(QStringLiteral("letter.docx"), QStringLiteral("p = d.add_paragraph('Dear ')\n"
                                                                  "p.add_run('{na').bold = True\n"
                                                                  "p.add_run('me}, {name} and {NAME}')\n"
                                                                  "t = d.add_table(rows=1, cols=1)\n"
                                                                  "t.cell(0, 0).text = '{name}'\n"
                                                                  "d.sections[0].header.paragraphs[0].text = '{name}'"));
    }
    QString png(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // 3780 dots per metre is 96 dots per inch, so the picture's natural size is 100 × 50
        // pixels at 96 dpi.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        image.save(path);
        return path;
    }
    // The lines the stub opener logged, once `count` have come.
    QStringList opened(int count)
    {
        // Polls up to 200 times with 20 ms pauses, about four seconds, processing events in
        // between so the hand-over can run. On timeout it returns an empty list, which fails the
        // size checks of its callers.
        for (int i = 0; i < 200; ++i) {
            QCoreApplication::processEvents();
            QFile f(log);
            if (f.open(QIODevice::ReadOnly)) {
                const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
                if (lines.size() >= count) return lines;
            }
            QThread::msleep(20);
        }
        return {};
    }

    QTemporaryDir dir;
    QString log;
    QByteArray savedPath, savedTmp;
};

TEST_F(WordApi, FindAndReplaceGoesOnFromTheSelection)
{
    act("open", placeholders());
    // The opened document has no selection yet, so the first search starts at the top of the body.
    EXPECT_EQ(text(), QStringLiteral("Dear {name}, {name} and {NAME}|{name}|#"));
    struct Step {
        const char* op;
        const char* find;
        const char* replace;
        const char* result;
        const char* text;
    } steps[] = {
        {"one", "{Name}", "Ann", "True", "Dear Ann, {name} and {NAME}|{name}|#"},
        {"one", "{name}", "Bo", "True", "Dear Ann, Bo and {NAME}|{name}|#"},
        {"all", "{name}", "Cy", "True", "Dear Ann, Bo and Cy|Cy|#"},
        {"all", "{name}", "Di", "False", "Dear Ann, Bo and Cy|Cy|#"},
        {"all", "ann", "X", "False", "Dear Ann, Bo and Cy|Cy|#"},   // a replace-all goes on from the last replace-one
    };
    for (const Step& s : steps) {
        EXPECT_EQ(act(s.op, QString::fromUtf8(s.find), QString::fromUtf8(s.replace)), QString::fromLatin1(s.result)) << s.find;
        EXPECT_EQ(text(), QString::fromUtf8(s.text)) << s.find;
    }
}

TEST_F(WordApi, ReplaceAllAfterOpenCoversTheWholeBodyEachTime)
{
    act("open", made(QStringLiteral("t.docx"), QStringLiteral("d.add_paragraph('{b} {a} {b}')")));
    // Right after Open, each replace-all searches the whole body: "{b}" at the start is replaced
    // even though "{a}" was replaced after it.
    EXPECT_EQ(act("all", QStringLiteral("{a}"), QStringLiteral("1")), QStringLiteral("True"));
    EXPECT_EQ(act("all", QStringLiteral("{b}"), QStringLiteral("2")), QStringLiteral("True"));
    EXPECT_EQ(text(), QStringLiteral("2 1 2|"));
    // A carriage return in the replacement splits the paragraph: "2 x|y 2|" holds two paragraphs,
    // as python3-docx confirms after saving.
    EXPECT_EQ(act("all", QStringLiteral("1"), QStringLiteral("x\ry")), QStringLiteral("True"));
    EXPECT_EQ(text(), QStringLiteral("2 x|y 2|"));

    const QString saved = dir.filePath(QStringLiteral("out.docx"));
    EXPECT_EQ(act("save", saved), QString());
    // SaveAs renames the document to the saved file's name.
    EXPECT_EQ(act("name", {}, {}, 1), QStringLiteral("out.docx"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import docx,sys\nprint([p.text for p in docx.Document(sys.argv[1]).paragraphs])"), saved});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), QStringLiteral("['2 x', 'y 2']\n"));
}

TEST_F(WordApi, InsertsAtPositionsAndTheStoredRange)
{
    act("add");
    struct Step {
        const char* op;
        const char* text;
        int n1, n2;
        const char* result;
        const char* after;
    } steps[] = {
        {"rangebefore", "R", 0, 0, "", "R|"},   // before any SetRange: at 0
        {"insert", "abc", 1, 0, "", "Rabc|"},
        {"after", "Z", 0, 0, "", "RabcZ|"},
        {"before", "<", 0, 0, "", "<RabcZ|"},
        {"insert", "-", 7, 0, "", "<RabcZ-|"},   // the very end: before the last CR
        {"insert", "x", 9, 0, "error: Position 9 is outside the document text (0..8)", "<RabcZ-|"},
        {"insert", "x", -1, 0, "error: Position -1 is outside the document text (0..8)", "<RabcZ-|"},
        {"range", "", 1, 3, "", "<RabcZ-|"},
        {"rangeafter", "!", 0, 0, "", "<Ra!bcZ-|"},
        {"rangebefore", "?", 0, 0, "", "<?Ra!bcZ-|"},
        {"insert", "1\r\n2", 2, 0, "", "<?1|2Ra!bcZ-|"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(act(s.op, QString::fromUtf8(s.text), {}, s.n1, s.n2), QString::fromUtf8(s.result)) << s.op << " " << s.text;
        EXPECT_EQ(text(), QString::fromUtf8(s.after)) << s.op << " " << s.text;
    }
}

TEST_F(WordApi, DocumentList)
{
    // Turning the template into a real template needs only its content type changed in the
    // package, which the block below does.
    const QString dotx = made(QStringLiteral("form.dotx"), QStringLiteral("d.add_paragraph('from the template')"));
    {
        // python3-docx writes a document; make it a template as a word processor would
        auto p = docx::Package::fromFile(dotx);
        p.setPart(QStringLiteral("[Content_Types].xml"),
                  p.part(QStringLiteral("[Content_Types].xml")).replace("wordprocessingml.document.main+xml", "wordprocessingml.template.main+xml"));
        p.save(dotx);
    }
    const QString file = made(QStringLiteral("file.docx"), QStringLiteral("d.add_paragraph('the file')"));
    // With no document open, reading the text is an error and the count is 0.
    EXPECT_EQ(act("text"), QStringLiteral("error: There is no active document"));
    EXPECT_EQ(act("count"), QStringLiteral("0"));
    act("add");
    EXPECT_EQ(act("template", dotx), QString());
    act("open", file);
    EXPECT_EQ(act("count"), QStringLiteral("3"));
    // Indexes count from 1 in the order documents were added. New and template-based documents are
    // named Document1, Document2, and so on, and an opened file keeps its file name.
    EXPECT_EQ(act("name", {}, {}, 1) + u',' + act("name", {}, {}, 2) + u',' + act("name", {}, {}, 3), QStringLiteral("Document1,Document2,file.docx"));
    EXPECT_EQ(text(), QStringLiteral("the file|"));
    EXPECT_EQ(act("activate", {}, {}, 2), QString());
    EXPECT_EQ(text(), QStringLiteral("from the template|"));
    // Index 0 and one past the count are both refused, with a message that gives the valid range.
    for (int bad : {0, 4})
        EXPECT_EQ(act("name", {}, {}, bad), QStringLiteral("error: Document index %1 is out of range (1..3)").arg(bad));
    EXPECT_TRUE(act("activate", {}, {}, 4).startsWith(QStringLiteral("error: ")));

    // the template's copy saves as a document
    const QString saved = dir.filePath(QStringLiteral("fromTemplate.docx"));
    EXPECT_EQ(act("save", saved), QString());
    EXPECT_TRUE(docx::Package::fromFile(saved).part(QStringLiteral("[Content_Types].xml")).contains("wordprocessingml.document.main+xml"));

    // Closing the active template copy leaves two documents, and the one before it becomes active.
    act("close");
    EXPECT_EQ(act("count"), QStringLiteral("2"));
    EXPECT_EQ(act("name", {}, {}, 2), QStringLiteral("file.docx"));
    EXPECT_EQ(text(), QStringLiteral("the file|"));   // the previous one is active
    act("add");
    // Numbering goes on from the highest name used, so the next new document is Document3 rather
    // than a reused name.
    EXPECT_EQ(act("name", {}, {}, 3), QStringLiteral("Document3"));
    // Quit closes every document but keeps W, so count still answers 0 and close reports that
    // nothing is active.
    act("quit");
    EXPECT_EQ(act("count"), QStringLiteral("0"));
    EXPECT_EQ(act("close"), QStringLiteral("error: There is no active document"));
    EXPECT_EQ(act("open", dir.filePath(QStringLiteral("missing.docx"))),
              QStringLiteral("error: Cannot open file \"%1\". The file does not exist").arg(dir.filePath(QStringLiteral("missing.docx"))));
}

TEST_F(WordApi, PicturesGoIntoTheDocumentOfTheLastOpen)
{
    const QString logo = png(100, 50);
    // Picture insertion needs a document from Open, so it fails before any Open, even with a TWord
    // ready.
    EXPECT_TRUE(act("picture", QStringLiteral("{logo}"), logo, -1, -1).startsWith(QStringLiteral("error: No document is open")));
    act("open", made(QStringLiteral("p.docx"), QStringLiteral("d.add_paragraph('a {logo} b')\nd.add_paragraph('{LOGO}')\nd.add_paragraph('{logo}')")));
    act("add");   // active now, yet pictures go into the opened one
    // The replace-one call takes the first "{logo}". The sized replace-all then takes "{LOGO}" and
    // the last "{logo}" without regard to case, so a repeated call finds nothing and returns
    // False.
    EXPECT_EQ(act("picture1", QStringLiteral("{logo}"), logo), QStringLiteral("True"));
    EXPECT_EQ(act("picture", QStringLiteral("{logo}"), logo, 200, -1), QStringLiteral("True"));
    EXPECT_EQ(act("picture", QStringLiteral("{logo}"), logo, 200, -1), QStringLiteral("False"));
    EXPECT_EQ(text(), QStringLiteral("|"));
    act("activate", {}, {}, 1);
    EXPECT_EQ(text(), QStringLiteral("a | b|||||"));
    const QString saved = dir.filePath(QStringLiteral("pictures.docx"));
    EXPECT_EQ(act("save", saved), QString());
    // Width 200 is taken in points: 200 × 12700 = 2540000 EMU. The height follows the picture's
    // 2:1 ratio, giving 1270000. Both sized pictures carry this extent, and image1 is stored with
    // the PNG file's own size.
    const docx::Package out = docx::Package::fromFile(saved);
    EXPECT_EQ(out.part(QStringLiteral("word/media/image1.png")).size(), QFileInfo(logo).size());
    EXPECT_TRUE(out.has(QStringLiteral("word/media/image3.png")));
    // width given: the height in proportion (100x50 at 96 dpi)
    EXPECT_EQ(out.part(QStringLiteral("word/document.xml")).count("<wp:extent cx=\"2540000\" cy=\"1270000\"/>"), 2);
    // unzip -tq tests every entry of the saved package and exits with 0 only when all of them read
    // back.
    EXPECT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tq"), saved}), 0);

    act("close");
    // After the opened document is closed, picture calls fail with its name rather than falling
    // back to another document.
    EXPECT_EQ(act("picture", QStringLiteral("a"), logo, -1, -1), QStringLiteral("error: The document \"pictures.docx\" of the last Open has been closed"));
}

TEST_F(WordApi, InsertFileAtTheSelection)
{
    const QString other = made(QStringLiteral("other.docx"), QStringLiteral("d.add_paragraph('inserted')"));
    const QString txt = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("caf\xe9\r\nline");   // not UTF-8: the legacy code page
    f.close();
    act("open", made(QStringLiteral("base.docx"), QStringLiteral("d.add_paragraph('one {here} two')")));
    // Replacing "{here}" with "[" leaves the selection after the bracket, where InsertFile puts
    // its content.
    EXPECT_EQ(act("one", QStringLiteral("{here}"), QStringLiteral("[")), QStringLiteral("True"));
    EXPECT_EQ(act("file", txt), QString());
    // The byte 0xE9 is read as "é" from the legacy code page, and the carriage return plus line
    // feed becomes one paragraph break. The selection then moves past the inserted text, so the
    // .docx content follows it.
    EXPECT_EQ(text(), QStringLiteral("one [café|line two|"));
    EXPECT_EQ(act("file", other), QString());
    EXPECT_EQ(text(), QStringLiteral("one [café|line|inserted| two|"));
    // Only the start of the message is compared, as the rest depends on the path.
    EXPECT_EQ(act("file", dir.filePath(QStringLiteral("none.txt"))).left(25), QStringLiteral("error: Cannot open file \""));
}

TEST_F(WordApi, ConverterFormatsWithoutTheConverterSayWhatIsMissing)
{
    act("add");
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // PATH holds only the stub directory, /usr/bin and /bin, so soffice is taken as missing.
    // Saving as PDF is then refused without leaving a file.
    EXPECT_EQ(act("save", pdf), QStringLiteral("error: Cannot save \"%1\": the PDF format needs the office converter (soffice), which is not installed").arg(pdf));
    EXPECT_FALSE(QFile::exists(pdf));
    const QString doc = dir.filePath(QStringLiteral("old.doc"));
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // Opening a .doc and inserting one both go through the converter, so both give the same
    // message.
    EXPECT_EQ(act("open", doc), QStringLiteral("error: Cannot open \"%1\": the DOC format is read through the office converter (soffice), which is not installed").arg(doc));
    EXPECT_EQ(act("file", doc), QStringLiteral("error: Cannot open \"%1\": the DOC format is read through the office converter (soffice), which is not installed").arg(doc));
}

TEST_F(WordApi, SavesPdfThroughTheConverterWhereItIsInstalled)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")}).isEmpty())
        GTEST_SKIP() << "the office converter (soffice) is not installed";
    // The saved PATH is put back so soffice can be found. TearDown puts it back again afterwards.
    qputenv("PATH", savedPath);
    act("add");
    act("after", QStringLiteral("converted text"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    EXPECT_EQ(act("save", pdf), QString());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("converted text")));
    // After converting, the document takes the PDF's name.
    EXPECT_EQ(act("name", {}, {}, 1), QStringLiteral("out.pdf"));
}

TEST_F(WordApi, ReadOnlyDocumentIsNotSavedOverItsFile)
{
    const QString file = made(QStringLiteral("ro.docx"), QStringLiteral("d.add_paragraph('x')"));
    // the file's own bytes: a package written again carries the clock in its entries
    auto bytesOf = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf();
    ASSERT_FALSE(before.isEmpty());
    // Opening read-only still allows edits; only saving over the same file is refused, and the
    // file's bytes stay as they were.
    act("openro", file);
    act("after", QStringLiteral("y"));
    EXPECT_EQ(act("save", file), QStringLiteral("error: \"%1\" was opened read-only and cannot be saved over its own file").arg(file));
    EXPECT_EQ(bytesOf(), before);
    // Saving a read-only document to another path is allowed.
    EXPECT_EQ(act("save", dir.filePath(QStringLiteral("copy.docx"))), QString());
}

TEST_F(WordApi, VisibleHandsChangedDocumentsToTheDesktop)
{
    act("visible", QStringLiteral("on"));
    act("add");
    act("after", QStringLiteral("hello"));
    // Free runs the hand-over before W goes, and the changed Document1 is written as a .docx under
    // the redirected TMPDIR.
    act("free");   // the hand-over still happens
    const QStringList first = opened(1);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0].endsWith(QStringLiteral("/Document1.docx"))) << first[0].toStdString();
    EXPECT_TRUE(first[0].startsWith(dir.filePath(QStringLiteral("tmp/")))) << first[0].toStdString();
    EXPECT_TRUE(docx::Package::fromFile(first[0]).part(QStringLiteral("word/document.xml")).contains("hello"));

    // saved since the change: its own file
    act("create");
    act("visible", QStringLiteral("on"));
    act("add");
    const QString saved = dir.filePath(QStringLiteral("mine.docx"));
    // After its own save, the desktop is handed the saved file itself rather than a temporary
    // copy.
    act("save", saved);
    const QStringList second = opened(2);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[1], saved);

    // closed unsaved: handed over first
    act("after", QStringLiteral("more"));
    // A change made after saving is not lost on close: a copy named mine.docx, at another path, is
    // handed over with the new text.
    act("close");
    const QStringList third = opened(3);
    ASSERT_EQ(third.size(), 3);
    EXPECT_TRUE(third[2].endsWith(QStringLiteral("/mine.docx")) && third[2] != saved) << third[2].toStdString();
    EXPECT_TRUE(docx::Package::fromFile(third[2]).part(QStringLiteral("word/document.xml")).contains("more"));

    // not visible: nothing shows
    act("create");
    act("add");
    act("after", QStringLiteral("quiet"));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    QThread::msleep(200);
    EXPECT_EQ(opened(3).size(), 3);
}

} // namespace

// A macro document saved as .docx keeps nothing of its macro project: a
// file that still declares one is refused by the word processors (and
// taken for a macro document by those that open it).
TEST_F(WordApi, SavedAsDocxTheMacroProjectLeavesNoTrace)
{
    // The Python program saves a plain document, marks its main part as macro-enabled, and adds a
    // macro project part, its relationship and its data part, writing the result as a .docm.
    const QString docm = dir.filePath(QStringLiteral("macros.docm"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(import docx, re, sys, zipfile
d = docx.Document()
d.add_paragraph('with macros')
d.save(sys.argv[1] + '.plain')
parts = {i.filename: zipfile.ZipFile(sys.argv[1] + '.plain').read(i.filename) for i in zipfile.ZipFile(sys.argv[1] + '.plain').infolist()}
types = parts['[Content_Types].xml'].decode()
types = types.replace('wordprocessingml.document.main+xml', 'PLACEHOLDER')
types = types.replace('application/vnd.openxmlformats-officedocument.PLACEHOLDER', 'application/vnd.ms-word.document.macroEnabled.main+xml')
types = re.sub(r'(<Types[^>]*>)', r'\1<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/>', types, count=1)
types = types.replace('</Types>', '<Override PartName="/word/vbaData.xml" ContentType="application/vnd.ms-word.vbaData+xml"/></Types>')
parts['[Content_Types].xml'] = types.encode()
rels = parts['word/_rels/document.xml.rels'].decode()
parts['word/_rels/document.xml.rels'] = rels.replace('</Relationships>', '<Relationship Id="rIdVba" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>').encode()
parts['word/vbaProject.bin'] = b'MACROS'
parts['word/_rels/vbaProject.bin.rels'] = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2006/relationships/wordVbaData" Target="vbaData.xml"/></Relationships>'
parts['word/vbaData.xml'] = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><wne:vbaSuppData xmlns:wne="http://schemas.microsoft.com/office/word/2006/wordml"/>'
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data)
)"), docm});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    const QString saved = dir.filePath(QStringLiteral("plain.docx"));
    // The macro document opens and takes an edit like any other, then is saved under a .docx name.
    EXPECT_EQ(act("open", docm), QString());
    EXPECT_EQ(act("after", QStringLiteral(" and more")), QString());
    EXPECT_EQ(act("save", saved), QString());

    const docx::Package back = docx::Package::fromFile(saved);
    // Every part name and every XML or relationship part is checked for any trace of the macro
    // project or the macro-enabled content type.
    for (const QString& name : back.names()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.contains(QStringLiteral("vba"), Qt::CaseInsensitive));
        const QByteArray part = back.part(name);
        if (name.endsWith(QStringLiteral(".xml")) || name.endsWith(QStringLiteral(".rels")))
            for (const char* trace : {"vbaProject", "vbaData", "macroEnabled"})
                EXPECT_FALSE(part.contains(trace)) << trace;
    }
    // an outside reader takes it for a plain document
    QProcess read;
    read.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral("import docx,sys\nprint('|'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))"), saved});
    ASSERT_TRUE(read.waitForFinished(60000));
    const QString text = QString::fromUtf8(read.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("with macros"))) << text.toStdString() << read.readAllStandardError().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("and more"))) << text.toStdString();
}
