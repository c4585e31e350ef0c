/*
 * Tests TframeRichView, a rich text frame, through its public methods, its named properties and
 * actions, and synthetic input events. Text, selection and find results count each paragraph break
 * as the two characters of "\r\n". Boxes, file dialogs and print dialogs go through Ui's test log,
 * which takes a file path and a list of canned answers consumed in order. A test can then count or
 * read the boxes asked as lines of that file. Printing is pointed at a temporary directory with
 * Printing::setTestDirectory, and link opening is replaced through setUrlOpenerForTests; each test
 * resets what it sets.
 */
#include "platform/ui/Printing.h"
#include "platform/ui/Ui.h"
#include "platform/rtf/PlainText.h"
#include "platform/rtf/TframeRichView.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QUrl>

using kestro::Ui;

namespace {

// The names the form loader sets visibility by.
const char* const kEntries[] = {
    "tbNew", "tbOpen", "tbExport", "tbSeparator1_1", "tbPageSetup", "tbPrintPreview", "tbQuickPrint",
    "tbSeparator1_2", "tbFind", "tbReplace", "tbSeparator1_3", "tbCut", "tbCopy", "tbPaste", "tbSeparator1_4",
    "tbUndo", "tbRedo", "tbSeparator1_5", "tbInsertPicture", "tbInsertTable", "tbInsertHyperLink",
    "tbInsertSymbol", "tbInsertLine", "tbSeparator1_6", "tbStyleTemplates", "tbShowSpecialCharacters",
    "tbFontBold", "tbFontItalic", "tbFontUnderline", "tbFontStrikeout", "tbFontOverline", "tbSubscript",
    "tbSuperscript", "tbSeparator2_1", "tbHide", "tbSeparator2_2", "tbFontGrowOnePoint", "tbFontShrinkOnePoint",
    "tbSeparator2_3", "tbFontColor", "tbFontBackColor", "tbSeparator2_4", "tbAlignLeft", "tbAlignCenter",
    "tbAlignRight", "tbAlignJustify", "tbAlignDistribute", "tbSeparator2_5", "tbParaBullets", "tbParaNumbering",
    "tbSeparator2_6", "tbIndentDec", "tbIndentInc", "tbSeparator2_7", "tbParaColor", "cmbStyles", "cmbFont",
    "cmbFontSize"};

// Sends press and release straight to the widget with sendEvent, so the key is handled at once,
// even on a widget that was never shown.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

// The character travels in the event's text; the key code is Key_Space for spaces and Key_A for
// every other character.
void type(QWidget* w, const QString& s)
{
    for (QChar c : s)
        key(w, c == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
}

// Finds `needle` in the frame's CRLF-counted text, then maps that index to a document position
// with documentPosition.
QTextCharFormat formatOf(TframeRichView& f, const QString& needle)
{
    QTextDocument* doc = f.editor()->document();
    const int pos = f.text().indexOf(needle);
    EXPECT_GE(pos, 0) << needle.toStdString();
    QTextCursor c(doc);
    // QTextCursor::charFormat gives the format of the character before the cursor, so the +1 reads
    // the needle's first character; for a needle at index 0 the cursor sits at document position
    // 1. A missing needle fails the test but still reads at -1.
    c.setPosition(kestro::rtf::documentPosition(doc, pos) + 1);
    return c.charFormat();
}

// Scoped routing of Ui boxes to a log file with canned answers; the destructor switches the log
// off again.
struct UiLog {
    QTemporaryDir dir;
    // Initialised from `dir`, which works only because `dir` is declared first and so is
    // constructed first.
    QString path = dir.filePath(QStringLiteral("ui.log"));
    explicit UiLog(const QStringList& answers) { Ui::setLogForTests(path, answers); }
    ~UiLog() { Ui::setLogForTests(QString(), {}); }
    // One line per box asked. A log file that was never written counts as zero boxes.
    int boxes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
};

} // namespace

// Each listed entry must exist as a widget and hide and show through its "visible" property.
// setProperty returns true only for a declared property.
TEST(RichViewFrame, ToolBarEntriesAreSwitchedByName)
{
    TframeRichView frame;
    frame.show();
    for (const char* name : kEntries) {
        QObject* part = frame.findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(part, nullptr) << name;
        auto* w = qobject_cast<QWidget*>(part);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisible()) << name;
        ASSERT_TRUE(part->setProperty("visible", false)) << name;
        EXPECT_FALSE(w->isVisible()) << name;
        part->setProperty("visible", true);
    }
    // The text-box button has no switch and stays hidden.
    EXPECT_FALSE(frame.findChild<QWidget*>(QStringLiteral("tbInsertTextBox"))->isVisible());
    // These parts are only checked to exist by name; their kind is not checked.
    for (const char* n : {"RichViewEdit", "RVRuler", "tbToolBar1", "tbToolBar2", "tbToolBar3", "PrintSetup",
                          "HtmlImporter", "rvActionFontEx1", "RVAPopupMenu1", "pmFakeDropDown"})
        EXPECT_NE(frame.findChild<QObject*>(QString::fromLatin1(n)), nullptr) << n;

    // A button shown inside a hidden bar stays invisible with it.
    frame.setToolBarVisible(1, false);
    auto* tbNew = frame.findChild<QWidget*>(QStringLiteral("tbNew"));
    EXPECT_FALSE(tbNew->isVisible());
    EXPECT_FALSE(frame.isToolBarVisible(1));
    frame.setToolBarVisible(1, true);
    EXPECT_TRUE(tbNew->isVisible());
    frame.setRulerVisible(false);
    EXPECT_FALSE(frame.isRulerVisible());
}

// A project file names every bar and the ruler shown; a frame not yet on
// screen takes that as it is, without polishing its bars' many buttons
// ahead of its first show, and shows them when it shows.
TEST(RichViewFrame, BarsShownBeforeTheFrameIsOnScreenWaitForItsFirstShow)
{
    // The frame is a child of a window that is not shown yet. Its bar visibility must be stored
    // without polishing the widgets.
    QWidget window;
    auto* frame = new TframeRichView(&window);
    auto* bar = frame->findChild<QWidget*>(QStringLiteral("tbToolBar1"));
    auto* ruler = frame->findChild<QWidget*>(QStringLiteral("RVRuler"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(ruler, nullptr);
    frame->setToolBarVisible(1, true);
    frame->setRulerVisible(true);
    frame->setToolBarVisible(2, false);
    EXPECT_FALSE(bar->testAttribute(Qt::WA_WState_Polished));
    EXPECT_FALSE(ruler->testAttribute(Qt::WA_WState_Polished));
    EXPECT_TRUE(frame->isToolBarVisible(1));
    EXPECT_FALSE(frame->isToolBarVisible(2));

    // Only now do the bars take the visibility set earlier.
    window.show();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(ruler->isVisible());
    EXPECT_FALSE(frame->findChild<QWidget*>(QStringLiteral("tbToolBar2"))->isVisible());
    frame->setToolBarVisible(2, true);
    EXPECT_TRUE(frame->findChild<QWidget*>(QStringLiteral("tbToolBar2"))->isVisible());
}

// Drives the frame through the meta-object by property and method names, without its C++ setters.
TEST(RichViewFrame, PropertiesByName)
{
    TframeRichView frame;
    EXPECT_STREQ(frame.metaObject()->className(), "TframeRichView");
    ASSERT_TRUE(frame.setProperty("Text", QStringLiteral("a\r\nb")));
    EXPECT_EQ(frame.property("Text").toString(), QStringLiteral("a\r\nb"));
    EXPECT_TRUE(frame.property("TextRTF").toString().startsWith(QLatin1String("{\\rtf1")));
    // In "a\r\nb" the break takes indices 1 and 2, so start 3 with length 1 selects "b".
    frame.setProperty("SelStart", 3);
    frame.setProperty("SelLength", 1);
    EXPECT_EQ(frame.editor()->textCursor().selectedText(), QStringLiteral("b"));
    frame.setProperty("ReadOnly", true);
    EXPECT_TRUE(frame.editor()->isReadOnly());
    frame.setProperty("ToolBar2", false);
    EXPECT_FALSE(frame.property("ToolBar2").toBool());
    // AddHyperlink appends at the end with no separator, which gives "a\r\nbx".
    EXPECT_TRUE(QMetaObject::invokeMethod(&frame, "AddHyperlink", Q_ARG(QString, QStringLiteral("x")),
                                          Q_ARG(QString, QStringLiteral("https://x.example"))));
    EXPECT_EQ(frame.text(), QStringLiteral("a\r\nbx"));
    frame.show();
    EXPECT_TRUE(frame.CanFocus());
    frame.setEnabled(false);
    EXPECT_FALSE(frame.CanFocus());
}

// The factory is handed the frame as parent. Its result becomes the editor and is renamed
// RichViewEdit.
TEST(RichViewFrame, SubclassGivesItsOwnEditor)
{
    struct OwnEditor : QTextEdit {
        using QTextEdit::QTextEdit;
    };
    QTextEdit* made = nullptr;
    TframeRichView frame(nullptr, [&](QWidget* parent) { return made = new OwnEditor(parent); });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(frame.editor(), made);
    EXPECT_EQ(made->parent(), &frame);
    EXPECT_EQ(made->objectName(), QStringLiteral("RichViewEdit"));
    frame.setText(QStringLiteral("x"));
    EXPECT_EQ(made->toPlainText(), QStringLiteral("x"));
}

// Both the form's font and the frame's own font change, yet the document keeps Arial at 10 points.
TEST(RichViewFrame, FormFontsDoNotChangeTheDocumentFont)
{
    QWidget form;
    TframeRichView* frame = new TframeRichView(&form);
    form.setFont(QFont(QStringLiteral("Courier New"), 14));
    frame->setFont(QFont(QStringLiteral("Courier New"), 14)); // as the loader's font scaling does
    EXPECT_EQ(frame->editor()->document()->defaultFont().pointSize(), 10);
    EXPECT_EQ(frame->editor()->document()->defaultFont().family(), QStringLiteral("Arial"));
}

TEST(RichViewFrame, ActionsStartWithoutShortcuts)
{
    TframeRichView frame;
    for (const char* n : {"rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1", "rvActionNew1",
                          "rvActionFind1", "rvActionReplace1", "rvActionCut1", "rvActionCopy1", "rvActionPaste1",
                          "rvActionSelectAll1", "rvActionUndo1", "rvActionRedo1"}) {
        QAction* a = frame.action(QString::fromLatin1(n));
        ASSERT_NE(a, nullptr) << n;
        EXPECT_TRUE(a->shortcut().isEmpty()) << n;
    }
}

// Hiding the copy button leaves the action visible and enabled, and still in the popup menu.
TEST(RichViewFrame, HiddenCopyButtonLeavesCopyInTheMenuAndOnTheKeyboard)
{
    TframeRichView frame;
    frame.show();
    frame.findChild<QObject*>(QStringLiteral("tbCopy"))->setProperty("visible", false);
    frame.setText(QStringLiteral("hello world"));
    frame.setSelStart(6);
    frame.setSelLength(5);
    QAction* copy = frame.action(QStringLiteral("rvActionCopy1"));
    EXPECT_TRUE(frame.popupMenu()->actions().contains(copy));
    EXPECT_TRUE(copy->isVisible());
    EXPECT_TRUE(copy->isEnabled());

    QApplication::clipboard()->clear();
    // The action has no shortcut, so Ctrl+C here is handled by the editor itself.
    key(frame.editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("world"));

    // With the shortcut the focus relay gives it, the action copies too.
    copy->setShortcut(QKeySequence::Copy);
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("world"));
}

// "first\r\n" is 7 characters, so "second" starts at 7. "line\r\nthi" spans a break and has length
// 9.
TEST(RichViewFrame, TextAndSelectionCountParagraphBreaksAsTwoCharacters)
{
    TframeRichView frame;
    frame.setText(QStringLiteral("first\r\nsecond line\r\nthird"));
    EXPECT_EQ(frame.text(), QStringLiteral("first\r\nsecond line\r\nthird"));
    EXPECT_TRUE(frame.editor()->document()->isModified());
    for (const QString s : {QStringLiteral("second"), QStringLiteral("line\r\nthi"), QStringLiteral("third")}) {
        frame.setSelStart(int(frame.text().indexOf(s)));
        frame.setSelLength(int(s.size()));
        // selectedText marks breaks with U+2029, so they are turned back into CRLF before
        // comparing.
        EXPECT_EQ(frame.editor()->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1String("\r\n")),
                  s);
        EXPECT_EQ(frame.selStart(), frame.text().indexOf(s));
        EXPECT_EQ(frame.selLength(), s.size());
    }
    // Moving the start keeps the length; a zero length collapses at the start.
    frame.setSelStart(0);
    EXPECT_EQ(frame.selLength(), 5);
    EXPECT_EQ(frame.editor()->textCursor().selectedText(), QStringLiteral("first"));
    frame.setSelLength(0);
    EXPECT_FALSE(frame.editor()->textCursor().hasSelection());
    EXPECT_EQ(frame.selStart(), 0);

    // Table cells come in the order Text writes them.
    QTextCursor end(frame.editor()->document());
    end.movePosition(QTextCursor::End);
    QTextTable* t = end.insertTable(1, 2);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("c1"));
    t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("c2"));
    const int at = int(frame.text().indexOf(QStringLiteral("c2")));
    ASSERT_GT(at, 0);
    frame.setSelStart(at);
    frame.setSelLength(2);
    EXPECT_EQ(frame.editor()->textCursor().selectedText(), QStringLiteral("c2"));
}

TEST(RichViewFrame, TextRtfRoundTripAndUnicodeFromScripts)
{
    TframeRichView frame;
    // The RTF declares code page 1251 and bolds a Cyrillic word. Text reports the paragraph break
    // as CRLF.
    frame.setTextRtf(QStringLiteral("{\\rtf1\\ansi\\ansicpg1251 {\\b Жирный} Ω\\par two\\par}"));
    EXPECT_EQ(frame.text(), QStringLiteral("Жирный Ω\r\ntwo"));
    EXPECT_TRUE(frame.editor()->document()->isModified());
    const QString rtf = frame.textRtf();
    EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf1")));
    TframeRichView other;
    other.setTextRtf(rtf);
    EXPECT_EQ(other.text(), frame.text());
    EXPECT_TRUE(formatOf(other, QStringLiteral("Жирный")).fontWeight() >= QFont::Bold);
    // Writing, reading and writing again gives the same RTF, so the output is stable.
    EXPECT_EQ(other.textRtf(), rtf);
}

// Printing asks the print dialog; its copies and pages are the job's.
TEST(RichViewFrame, PrintingAsksThePrintDialog)
{
    // The first print dialog is answered with copies and a page range, and the second is
    // cancelled. Print output goes to the temporary directory as print.log.
    QTemporaryDir dir;
    TframeRichView frame;
    // far more lines than three pages hold
    frame.setTextRtf(QStringLiteral("{\\rtf1 ") + QStringLiteral("line\\par ").repeated(400) + u'}');
    kestro::Printing::setTestDirectory(dir.path());
    Ui::setLogForTests(dir.filePath(QStringLiteral("ui.jsonl")), {QStringLiteral("copies=2;pages=2-3"), QStringLiteral("cancel")});
    frame.action(QStringLiteral("rvActionQuickPrint1"))->trigger();
    frame.action(QStringLiteral("rvActionQuickPrint1"))->trigger();
    Ui::setLogForTests(QString(), {});
    kestro::Printing::setTestDirectory({});

    QFile ui(dir.filePath(QStringLiteral("ui.jsonl")));
    ASSERT_TRUE(ui.open(QIODevice::ReadOnly));
    // Both triggers asked the dialog, one log line each, even though only one job went out.
    const QList<QByteArray> asked = ui.readAll().trimmed().split('\n');
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains("\"kind\":\"print\"")) << asked[0].constData();
    QFile log(dir.filePath(QStringLiteral("print.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> jobs = log.readAll().trimmed().split('\n');
    ASSERT_EQ(jobs.size(), 1); // the cancelled one printed nothing
    EXPECT_TRUE(jobs[0].contains("\"copies\":2")) << jobs[0].constData();
    // The job records the copies and pages of the first answer.
    EXPECT_TRUE(jobs[0].contains("\"pages\":2")) << jobs[0].constData();
}

// Hyperlinks get an anchor, underline and pure blue. Removing one restores the palette's text
// colour and is undone in one step.
TEST(RichViewFrame, HyperlinkMethods)
{
    TframeRichView frame;
    frame.setText(QStringLiteral("one\r\ntwo three"));
    frame.AddHyperlink(QStringLiteral("site"), QStringLiteral("https://example.org"));
    EXPECT_EQ(frame.text(), QStringLiteral("one\r\ntwo threesite"));
    QTextCharFormat f = formatOf(frame, QStringLiteral("site"));
    EXPECT_EQ(f.anchorHref(), QStringLiteral("https://example.org"));
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_EQ(f.foreground().color(), QColor(0, 0, 255));

    // No selection: nothing changes.
    frame.setSelStart(0);
    frame.setSelLength(0);
    // With an empty selection the RTF must stay the same byte for byte.
    const QString before = frame.textRtf();
    frame.SelectionToHyperlink(QStringLiteral("https://a.example"));
    EXPECT_EQ(frame.textRtf(), before);

    frame.setSelStart(int(frame.text().indexOf(QStringLiteral("two"))));
    frame.setSelLength(3);
    frame.SelectionToHyperlink(QStringLiteral("https://a.example"));
    EXPECT_EQ(formatOf(frame, QStringLiteral("two")).anchorHref(), QStringLiteral("https://a.example"));
    EXPECT_FALSE(formatOf(frame, QStringLiteral("three")).isAnchor());
    // An empty URL removes the link rather than setting an empty one.
    frame.SelectionToHyperlink(QString());
    f = formatOf(frame, QStringLiteral("two"));
    EXPECT_FALSE(f.isAnchor());
    EXPECT_TRUE(f.anchorHref().isEmpty());
    EXPECT_FALSE(f.fontUnderline());
    EXPECT_EQ(f.foreground().color(), frame.palette().color(QPalette::WindowText));
    // The whole conversion is one undo step.
    frame.editor()->undo();
    EXPECT_EQ(formatOf(frame, QStringLiteral("two")).anchorHref(), QStringLiteral("https://a.example"));

    // Inserting at the caret, then typing goes on without the link.
    frame.setSelStart(3);
    frame.setSelLength(0);
    frame.InsertHyperlink(QStringLiteral("LINK"), QStringLiteral("mailto:a@b.example"));
    type(frame.editor(), QStringLiteral("x"));
    EXPECT_TRUE(frame.text().startsWith(QStringLiteral("oneLINKx\r\n")));
    EXPECT_EQ(formatOf(frame, QStringLiteral("LINK")).anchorHref(), QStringLiteral("mailto:a@b.example"));
    EXPECT_FALSE(formatOf(frame, QStringLiteral("x")).isAnchor());

    // Hypertext styles are found again, not added twice.
    const int h = frame.GetHypertextStyleNo(0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(frame.GetHypertextStyleNo(0), h);
    EXPECT_EQ(frame.textStyle(h).foreground().color(), QColor(0, 0, 255));
    EXPECT_FALSE(frame.textStyle(frame.GetNonHypertextStyleNo(h)).fontUnderline());
}

TEST(RichViewFrame, TypedWebAddressBecomesALinkUnlessKeysAreRewired)
{
    TframeRichView frame;
    frame.setText(QString());
    type(frame.editor(), QStringLiteral("see www.example.org now"));
    EXPECT_EQ(frame.text(), QStringLiteral("see www.example.org now"));
    EXPECT_EQ(formatOf(frame, QStringLiteral("www")).anchorHref(), QStringLiteral("http://www.example.org"));
    EXPECT_FALSE(formatOf(frame, QStringLiteral("now")).isAnchor());

    TframeRichView wired;
    wired.setAutoLinks(false);
    wired.setText(QString());
    type(wired.editor(), QStringLiteral("www.example.org "));
    EXPECT_FALSE(formatOf(wired, QStringLiteral("www")).isAnchor());
}

// Web and mail links open without a box. A local file asks first and opens only on "yes". An
// executable is refused after the question.
TEST(RichViewFrame, LinksOpenDirectlyOnlyForWebAndMail)
{
    QList<QUrl> opened;
    TframeRichView::setUrlOpenerForTests([&](const QUrl& u) {
        opened.append(u);
        return true;
    });
    TframeRichView frame;
    {
        UiLog log({});
        frame.followLink(QStringLiteral("https://example.org/x"));
        frame.followLink(QStringLiteral("mailto:a@b.example"));
        EXPECT_EQ(log.boxes(), 0);
        ASSERT_EQ(opened.size(), 2);
    }
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("note.txt"));
    // An empty file is enough; only its path and kind matter.
    QFile(doc).open(QIODevice::WriteOnly);
    const QString tool = dir.filePath(QStringLiteral("tool.sh"));
    {
        QFile f(tool);
        f.open(QIODevice::WriteOnly);
        // Marking the file executable is what makes the frame refuse it after the user says yes.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    opened.clear();
    {
        UiLog log({QStringLiteral("no")});
        frame.followLink(QUrl::fromLocalFile(doc).toString());
        EXPECT_EQ(log.boxes(), 1);
        EXPECT_TRUE(opened.isEmpty());
    }
    {
        UiLog log({QStringLiteral("yes")});
        frame.followLink(QUrl::fromLocalFile(doc).toString());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].toLocalFile(), doc);
    }
    opened.clear();
    {
        UiLog log({QStringLiteral("yes"), QStringLiteral("ok")});
        frame.followLink(tool);
        EXPECT_EQ(log.boxes(), 2); // the question, then the refusal
        EXPECT_TRUE(opened.isEmpty());
    }
    // Reset so later tests open links in the normal way.
    TframeRichView::setUrlOpenerForTests({});
}

// An unknown language falls back to English. Boxes the frame asks use the current language's
// texts.
TEST(RichViewFrame, LanguageTextsFallBackToEnglish)
{
    TframeRichView frame;
    EXPECT_EQ(frame.action(QStringLiteral("rvActionCopy1"))->text(), QStringLiteral("Copy"));
    frame.setLanguage(QStringLiteral("Russian"));
    EXPECT_EQ(frame.action(QStringLiteral("rvActionCopy1"))->text(), QStringLiteral("Копировать"));
    {
        // Boxes the frame asks with speak the language too.
        UiLog log({QStringLiteral("cancel")});
        frame.action(QStringLiteral("rvActionInsertHyperLink1"))->trigger();
        QFile l(log.path);
        ASSERT_TRUE(l.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(l.readAll()).contains(QStringLiteral("Адрес ссылки")));
    }
    // New text then falls back to the Cyrillic code page.
    frame.NewDocument();
    frame.setText(QStringLiteral("Я"));
    EXPECT_TRUE(frame.textRtf().contains(QLatin1String("\\ansicpg1251")));
    EXPECT_TRUE(frame.textRtf().contains(QLatin1String("\\u1071\\'df")));
    frame.setLanguage(QStringLiteral("Klingon"));
    EXPECT_EQ(frame.language(), QStringLiteral("English"));
    EXPECT_EQ(frame.action(QStringLiteral("rvActionCopy1"))->text(), QStringLiteral("Copy"));
}

// New documents start with a style sheet naming the templates, and heading 1 carries outline level
// 0.
TEST(RichViewFrame, NewDocumentHasTheStyleTemplates)
{
    TframeRichView frame;
    frame.setText(QStringLiteral("x"));
    frame.action(QStringLiteral("rvActionNew1"))->trigger();
    EXPECT_EQ(frame.text(), QString());
    const QString rtf = frame.textRtf();
    for (const char* s : {"Normal;", "heading 1;", "heading 2;", "heading 3;", "Hyperlink;"})
        EXPECT_TRUE(rtf.contains(QLatin1String(s))) << s << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QLatin1String("\\outlinelevel0\\keepn")));
}

// Export picks the format from the extension of the name answered to the save dialog. Open reads
// each format back, and bold survives in every format except plain text.
TEST(RichViewFrame, ExportAndOpenByFileKind)
{
    QTemporaryDir dir;
    TframeRichView frame;
    frame.setTextRtf(QStringLiteral("{\\rtf1 {\\b bold} text\\par}"));
    for (const char* name : {"out.rtf", "out.html", "out.txt"}) {
        UiLog log({dir.filePath(QString::fromLatin1(name))});
        frame.action(QStringLiteral("rvActionExport1"))->trigger();
    }
    QFile rtf(dir.filePath(QStringLiteral("out.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.readAll().startsWith("{\\rtf1"));
    QFile txt(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_EQ(txt.readAll(), QByteArray("bold text"));
    // After the last export, the print setup title is the name of the file last written.
    EXPECT_EQ(frame.findChild<QObject*>(QStringLiteral("PrintSetup"))->property("Title").toString(),
              QStringLiteral("out.txt"));

    for (const char* name : {"out.rtf", "out.html", "out.txt"}) {
        TframeRichView other;
        UiLog log({dir.filePath(QString::fromLatin1(name))});
        other.action(QStringLiteral("rvActionOpen1"))->trigger();
        EXPECT_EQ(other.text().trimmed(), QStringLiteral("bold text")) << name;
        if (QByteArray(name) != "out.txt")
            EXPECT_TRUE(formatOf(other, QStringLiteral("bold")).fontWeight() >= QFont::Bold) << name;
    }
    // Text files: Unicode by their mark or as UTF-8, else the language's legacy code page.
    struct TextCase {
        const char* file;
        QByteArray bytes;
        const char* language;
        QString text;
    };
    // Plain text files: a byte order mark or valid UTF-8 wins; otherwise the frame's language
    // picks the legacy code page.
    const TextCase texts[] = {
        {"utf8.txt", "\xd0\x9f\xd1\x80\xd0\xb8", "English", QStringLiteral("При")},
        {"utf16.txt", QByteArray("\xff\xfe\x1f\x04\x40\x04", 6), "English", QStringLiteral("Пр")},
        {"cp1251.txt", "\xcf\xf0\xe8", "Russian", QStringLiteral("При")},
        {"cp1252.txt", "caf\xe9", "English", QStringLiteral("café")},
    };
    for (const TextCase& t : texts) {
        const QString path = dir.filePath(QString::fromLatin1(t.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(t.bytes);
        f.close();
        TframeRichView other;
        other.setLanguage(QString::fromLatin1(t.language));
        UiLog log({path});
        other.action(QStringLiteral("rvActionOpen1"))->trigger();
        EXPECT_EQ(other.text(), t.text) << t.file;
    }

    // HTML without fonts of its own reads in the importer's default fonts.
    const QString html = dir.filePath(QStringLiteral("plain.html"));
    {
        QFile f(html);
        f.open(QIODevice::WriteOnly);
        // HTML with no fonts of its own: a paragraph reads in Times New Roman and pre text in
        // Courier New.
        f.write("<p>serif</p><pre>fixed</pre>");
    }
    {
        TframeRichView other;
        UiLog log({html});
        other.action(QStringLiteral("rvActionOpen1"))->trigger();
        EXPECT_EQ(formatOf(other, QStringLiteral("serif")).fontFamilies().toStringList().value(0),
                  QStringLiteral("Times New Roman"));
        EXPECT_EQ(formatOf(other, QStringLiteral("fixed")).fontFamilies().toStringList().value(0),
                  QStringLiteral("Courier New"));
    }
    // The default name offered is Untitled.rtf.
    UiLog log({});
    frame.action(QStringLiteral("rvActionExport1"))->trigger();
    QFile l(log.path);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    EXPECT_TRUE(l.readAll().contains("Untitled.rtf"));
}

// Hovering a link marks the whole link red as an extra selection, which leaves the document
// unmodified.
TEST(RichViewFrame, LinkUnderTheMouseShowsRedWithoutChangingTheDocument)
{
    TframeRichView frame;
    frame.resize(600, 400);
    frame.show();
    frame.setText(QStringLiteral("plain "));
    frame.AddHyperlink(QStringLiteral("linked words"), QStringLiteral("https://x.example"));
    // Lays out the text so that cursorRect gives real coordinates.
    frame.format();
    frame.editor()->document()->setModified(false);
    QTextCursor c(frame.editor()->document());
    c.setPosition(int(frame.text().indexOf(QStringLiteral("words"))) + 2);
    const QPoint over = frame.editor()->cursorRect(c).center();
    QMouseEvent move(QEvent::MouseMove, over, frame.editor()->viewport()->mapToGlobal(over), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame.editor()->viewport(), &move);
    const auto marks = frame.editor()->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].cursor.selectedText(), QStringLiteral("linked words"));
    EXPECT_EQ(marks[0].format.foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(frame.editor()->document()->isModified());

    // Position 1 lies inside "plain", away from any link, so the mark is cleared.
    c.setPosition(1);
    const QPoint away = frame.editor()->cursorRect(c).center();
    QMouseEvent leave(QEvent::MouseMove, away, frame.editor()->viewport()->mapToGlobal(away), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame.editor()->viewport(), &leave);
    EXPECT_TRUE(frame.editor()->extraSelections().isEmpty());
}

// In editing mode a plain click places the caret, and Ctrl+click follows the link. In read-only
// mode a plain click follows it.
TEST(RichViewFrame, ClickFollowsALinkWhenReadOnlyOrWithCtrl)
{
    QList<QUrl> opened;
    TframeRichView::setUrlOpenerForTests([&](const QUrl& u) {
        opened.append(u);
        return true;
    });
    TframeRichView frame;
    frame.resize(600, 400);
    frame.show();
    frame.setText(QStringLiteral("go "));
    frame.AddHyperlink(QStringLiteral("there"), QStringLiteral("https://x.example/"));
    frame.format();
    QTextCursor c(frame.editor()->document());
    // "go " takes positions 0 to 2, so position 5 falls inside "there".
    c.setPosition(5);
    const QPoint at = frame.editor()->cursorRect(c).center();
    auto click = [&](Qt::KeyboardModifiers mods) {
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, at, frame.editor()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
            QApplication::sendEvent(frame.editor()->viewport(), &e);
        }
    };
    click(Qt::NoModifier);
    EXPECT_TRUE(opened.isEmpty()); // editing: a click places the caret
    click(Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://x.example/")));
    frame.setReadOnly(true);
    click(Qt::NoModifier);
    EXPECT_EQ(opened.size(), 2);
    TframeRichView::setUrlOpenerForTests({});
}

// Replace asks for the search text and then the replacement, and changes all matches in one undo
// step. A failed find asks and then reports "not found".
TEST(RichViewFrame, FindAndReplaceAskThroughTheUiService)
{
    TframeRichView frame;
    frame.setText(QStringLiteral("one two one"));
    {
        UiLog log({QStringLiteral("one"), QStringLiteral("three")});
        frame.action(QStringLiteral("rvActionReplace1"))->trigger();
    }
    EXPECT_EQ(frame.text(), QStringLiteral("three two three"));
    frame.editor()->undo(); // one step
    EXPECT_EQ(frame.text(), QStringLiteral("one two one"));
    {
        UiLog log({QStringLiteral("two")});
        frame.action(QStringLiteral("rvActionFind1"))->trigger();
    }
    EXPECT_EQ(frame.editor()->textCursor().selectedText(), QStringLiteral("two"));
    {
        UiLog log({QStringLiteral("absent"), QStringLiteral("ok")});
        frame.action(QStringLiteral("rvActionFind1"))->trigger();
        EXPECT_EQ(log.boxes(), 2); // the question, then "not found"
    }
}

// A footnote's mark shows in Text as its number ("Text1 more"). With the caret right after the
// mark, at index 5, editNote opens the docked editor on the note's text.
TEST(RichViewFrame, NotesAreEditedInTheDockedEditor)
{
    TframeRichView frame;
    frame.show();
    frame.setTextRtf(QStringLiteral("{\\rtf1 Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} The note.} more\\par}"));
    frame.setSelStart(5);
    frame.setSelLength(0);
    ASSERT_TRUE(frame.editNote());
    EXPECT_TRUE(frame.noteEditor()->isVisible());
    EXPECT_EQ(frame.noteEditor()->toPlainText().trimmed(), QStringLiteral("The note."));
    frame.noteEditor()->setPlainText(QStringLiteral("Changed note."));
    // Losing focus writes the edited note back and hides the editor.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(frame.noteEditor(), &out);
    EXPECT_FALSE(frame.noteEditor()->isVisible());
    EXPECT_TRUE(frame.textRtf().contains(QLatin1String("Changed note.")));
    EXPECT_EQ(frame.text(), QStringLiteral("Text1 more"));

    // A new note gets the next number; typing after it is plain text.
    frame.setSelStart(int(frame.text().size()));
    frame.action(QStringLiteral("rvActionInsertFootnote1"))->trigger();
    frame.noteEditor()->setPlainText(QStringLiteral("Second."));
    frame.commitNote();
    EXPECT_EQ(frame.text(), QStringLiteral("Text1 more2"));
    EXPECT_TRUE(frame.textRtf().contains(QLatin1String("Second.")));
    // Looking at a note changes nothing.
    frame.editor()->document()->setModified(false);
    frame.setSelStart(5);
    ASSERT_TRUE(frame.editNote());
    frame.commitNote();
    EXPECT_FALSE(frame.editor()->document()->isModified());
    // Not on a mark: nothing opens.
    frame.setSelStart(1);
    EXPECT_FALSE(frame.editNote());
}

// \fs counts half points, so the runs are 10, 20 and 12 points. The selection ends at
// indexOf("tail") minus 2, just before the CRLF. Each selected run grows by one point to 11, 21
// and 13, while "tail" stays at 12.
TEST(RichViewFrame, GrowFontKeepsEachRunsOwnSizeAcrossParagraphs)
{
    TframeRichView frame;
    frame.setTextRtf(QStringLiteral("{\\rtf1 \\fs20 small {\\fs40 big}\\par \\fs24 next\\par tail\\par}"));
    frame.setSelStart(0);
    frame.setSelLength(int(frame.text().indexOf(QStringLiteral("tail"))) - 2);
    frame.action(QStringLiteral("rvActionFontGrowOnePoint1"))->trigger();
    EXPECT_EQ(formatOf(frame, QStringLiteral("small")).fontPointSize(), 11.0);
    EXPECT_EQ(formatOf(frame, QStringLiteral("big")).fontPointSize(), 21.0);
    EXPECT_EQ(formatOf(frame, QStringLiteral("next")).fontPointSize(), 13.0);
    EXPECT_EQ(formatOf(frame, QStringLiteral("tail")).fontPointSize(), 12.0);
}

// "plain bold end": start 6 with length 4 selects "bold". The clipboard then carries both plain
// text and text/rtf.
TEST(RichViewFrame, ClipboardCarriesRtf)
{
    TframeRichView from;
    from.setTextRtf(QStringLiteral("{\\rtf1 plain {\\b bold} end\\par}"));
    from.setSelStart(6);
    from.setSelLength(4);
    key(from.editor(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QStringLiteral("bold"));
    EXPECT_TRUE(mime->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));

    // RTF alone on the clipboard (as another program puts it) is pasted with its formats.
    auto* only = new QMimeData;
    only->setData(QStringLiteral("text/rtf"), "{\\rtf1 {\\i slanted}}");
    QApplication::clipboard()->setMimeData(only);
    TframeRichView to;
    to.setText(QStringLiteral("x"));
    to.setSelStart(1);
    key(to.editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(to.text(), QStringLiteral("xslanted"));
    EXPECT_TRUE(formatOf(to, QStringLiteral("slanted")).fontItalic());

    // Read-only: copying works, pasting and cutting change nothing.
    to.setReadOnly(true);
    to.setSelStart(0);
    to.setSelLength(1);
    key(to.editor(), Qt::Key_X, Qt::ControlModifier);
    key(to.editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(to.text(), QStringLiteral("xslanted"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x"));
}

// The press at x=4 grabs the left mark, and the release at x=44 drops it 40 pixels further. Only
// the first paragraph holds the caret, so only it moves.
TEST(RichViewFrame, DraggingTheRulerSetsTheIndents)
{
    TframeRichView frame;
    frame.resize(600, 400);
    frame.show();
    frame.setText(QStringLiteral("one\r\ntwo"));
    frame.setSelStart(0);
    QWidget* ruler = frame.ruler();
    auto mouse = [&](QEvent::Type t, QPointF at) {
        QMouseEvent e(t, at, ruler->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ruler, &e);
    };
    // The left mark starts at the origin; drag it 40 pixels to the right.
    mouse(QEvent::MouseButtonPress, QPointF(4, ruler->height() - 2));
    mouse(QEvent::MouseMove, QPointF(24, ruler->height() - 2));
    mouse(QEvent::MouseButtonRelease, QPointF(44, ruler->height() - 2));
    const QTextBlockFormat one = frame.editor()->document()->begin().blockFormat();
    EXPECT_EQ(one.leftMargin(), 40.0);
    // A hanging indent of -40 keeps the first line at its old place while the rest of the
    // paragraph moves.
    EXPECT_EQ(one.textIndent(), -40.0); // the first line stays where it was
    EXPECT_EQ(frame.editor()->document()->begin().next().blockFormat().leftMargin(), 0.0);
}

namespace {

// Pixels of the editor's view darker than mid-grey.
QImage viewGrab(TframeRichView& frame)
{
    return frame.editor()->viewport()->grab().toImage();
}

// A pixel counts as dark when its grey value is below 100 on the 0 to 255 scale.
int darkPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
    return n;
}

// The longest run of dark pixels in one row.
int longestDarkRow(const QImage& img)
{
    int best = 0;
    for (int y = 0; y < img.height(); ++y) {
        int run = 0;
        for (int x = 0; x < img.width(); ++x) {
            // A light pixel resets the run, so only unbroken horizontal runs count.
            run = qGray(img.pixel(x, y)) < 100 ? run + 1 : 0;
            best = qMax(best, run);
        }
    }
    return best;
}

} // namespace

// A boxed paragraph shows its box; hidden text takes no ink in the view and
// is missing from print, though the document and its RTF keep it.
TEST(RichViewFrame, BordersAreDrawnAndHiddenTextIsLeftOut)
{
    // Plain text gives some ink but no long row. Hidden text adds at most a tenth more ink. A
    // boxed paragraph draws rows over 300 pixels long across the 500 pixel frame.
    TframeRichView frame;
    frame.resize(500, 300);
    frame.show();
    frame.setTextRtf(QStringLiteral("{\\rtf1 \\pard Plain\\par}"));
    const int plainInk = darkPixels(viewGrab(frame));
    EXPECT_GT(plainInk, 20);
    EXPECT_LT(longestDarkRow(viewGrab(frame)), 60);

    frame.setTextRtf(QStringLiteral("{\\rtf1 \\pard Plain{\\v SECRETSECRETSECRET}\\par}"));
    EXPECT_EQ(frame.text(), QStringLiteral("PlainSECRETSECRETSECRET"));
    EXPECT_TRUE(frame.textRtf().contains("\\v"));
    EXPECT_NEAR(darkPixels(viewGrab(frame)), plainInk, plainInk / 10);

    frame.setTextRtf(QStringLiteral("{\\rtf1 \\pard\\box\\brdrs\\brdrw30 Plain\\par}"));
    // The box's top and bottom run across the paragraph's width.
    EXPECT_GT(longestDarkRow(viewGrab(frame)), 300);

    QTemporaryDir dir;
    frame.setTextRtf(QStringLiteral("{\\rtf1 \\pard\\box\\brdrs Visible{\\v HIDDENWORD}\\par}"));
    // The print goes to a PDF in the temporary directory. The external pdftotext tool reads it,
    // with up to a minute to finish.
    kestro::Printing::setTestDirectory(dir.path());
    Ui::setLogForTests(dir.filePath(QStringLiteral("ui.jsonl")), {QStringLiteral("copies=1")});
    frame.action(QStringLiteral("rvActionQuickPrint1"))->trigger();
    Ui::setLogForTests(QString(), {});
    kestro::Printing::setTestDirectory({});
    const QStringList pdfs = QDir(dir.path()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {dir.filePath(pdfs.first()), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Visible"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("HIDDENWORD"))) << printed.toStdString();
}
