#include "platform/core/Ui.h"
#include "platform/rtf/PlainText.h"
#include "platform/rtf/TframeRichView.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QUrl>

using kestro::Ui;
using kestro::rtf::TframeRichView;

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

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

void type(QWidget* w, const QString& s)
{
    for (QChar c : s)
        key(w, c == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
}

QTextCharFormat formatOf(TframeRichView& f, const QString& needle)
{
    QTextDocument* doc = f.editor()->document();
    const int pos = f.text().indexOf(needle);
    EXPECT_GE(pos, 0) << needle.toStdString();
    QTextCursor c(doc);
    c.setPosition(kestro::rtf::documentPosition(doc, pos) + 1);
    return c.charFormat();
}

struct UiLog {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ui.log"));
    explicit UiLog(const QStringList& answers) { Ui::setLogForTests(path, answers); }
    ~UiLog() { Ui::setLogForTests(QString(), {}); }
    int boxes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
};

} // namespace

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
    key(frame.editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("world"));

    // With the shortcut the focus relay gives it, the action copies too.
    copy->setShortcut(QKeySequence::Copy);
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("world"));
}

TEST(RichViewFrame, TextAndSelectionCountParagraphBreaksAsTwoCharacters)
{
    TframeRichView frame;
    frame.setText(QStringLiteral("first\r\nsecond line\r\nthird"));
    EXPECT_EQ(frame.text(), QStringLiteral("first\r\nsecond line\r\nthird"));
    EXPECT_TRUE(frame.editor()->document()->isModified());
    for (const QString s : {QStringLiteral("second"), QStringLiteral("line\r\nthi"), QStringLiteral("third")}) {
        frame.setSelStart(int(frame.text().indexOf(s)));
        frame.setSelLength(int(s.size()));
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
    frame.setTextRtf(QStringLiteral("{\\rtf1\\ansi\\ansicpg1251 {\\b Жирный} Ω\\par two\\par}"));
    EXPECT_EQ(frame.text(), QStringLiteral("Жирный Ω\r\ntwo"));
    EXPECT_TRUE(frame.editor()->document()->isModified());
    const QString rtf = frame.textRtf();
    EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf1")));
    TframeRichView other;
    other.setTextRtf(rtf);
    EXPECT_EQ(other.text(), frame.text());
    EXPECT_TRUE(formatOf(other, QStringLiteral("Жирный")).fontWeight() >= QFont::Bold);
    EXPECT_EQ(other.textRtf(), rtf);
}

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
    const QString before = frame.textRtf();
    frame.SelectionToHyperlink(QStringLiteral("https://a.example"));
    EXPECT_EQ(frame.textRtf(), before);

    frame.setSelStart(int(frame.text().indexOf(QStringLiteral("two"))));
    frame.setSelLength(3);
    frame.SelectionToHyperlink(QStringLiteral("https://a.example"));
    EXPECT_EQ(formatOf(frame, QStringLiteral("two")).anchorHref(), QStringLiteral("https://a.example"));
    EXPECT_FALSE(formatOf(frame, QStringLiteral("three")).isAnchor());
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
    QFile(doc).open(QIODevice::WriteOnly);
    const QString tool = dir.filePath(QStringLiteral("tool.sh"));
    {
        QFile f(tool);
        f.open(QIODevice::WriteOnly);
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
    TframeRichView::setUrlOpenerForTests({});
}

TEST(RichViewFrame, LanguageTextsFallBackToEnglish)
{
    TframeRichView frame;
    EXPECT_EQ(frame.action(QStringLiteral("rvActionCopy1"))->text(), QStringLiteral("Copy"));
    frame.setLanguage(QStringLiteral("Russian"));
    EXPECT_EQ(frame.action(QStringLiteral("rvActionCopy1"))->text(), QStringLiteral("Копировать"));
    frame.setLanguage(QStringLiteral("Klingon"));
    EXPECT_EQ(frame.language(), QStringLiteral("English"));
    EXPECT_EQ(frame.action(QStringLiteral("rvActionCopy1"))->text(), QStringLiteral("Copy"));
}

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
    // The default name offered is Untitled.rtf.
    UiLog log({});
    frame.action(QStringLiteral("rvActionExport1"))->trigger();
    QFile l(log.path);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    EXPECT_TRUE(l.readAll().contains("Untitled.rtf"));
}
