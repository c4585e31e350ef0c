/*
 * Checks that loadFormsXml refuses broken project files with a LoadResult whose error names the
 * file, the element path, the attribute and a message, and that a refused load leaves no forms or
 * controls behind. Files are written with TempForms into a temporary folder and loaded onto a
 * stack TAForm. Further tests cover the skipping of unknown elements, the nesting limit, the error
 * box shown by LoadFormsXml, and how declarations, byte order marks and legacy code pages are
 * read.
 */
#include "LoaderTestSupport.h"

#include "loader/FormsLoader.h"

#include "controls/TAForm.h"

#include <QApplication>

#include "WidgetDump.h"

#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QWidget>

using namespace kestro::loader;

namespace {

// One row of the table below; a failing row is printed by its name through the operator<< that
// follows.
struct BadFile {
    const char* name;
    QByteArray xml;      // empty: no file at all
    const char* path;    // expected element path ("" for file errors)
    const char* attribute;
    const char* message; // expected start of the message
};

std::ostream& operator<<(std::ostream& os, const BadFile& c) { return os << c.name; }

class BadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, StopWithAClearError)
{
    const BadFile& c = GetParam();
    TempForms forms(c.xml);
    QString file = forms.path();
    // With no xml, the load is aimed at a path inside a folder that is never created, so the file
    // TempForms wrote is not used.
    if (c.xml.isEmpty())
        file = forms.dir() + QStringLiteral("/missing/forms.xml");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, file);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.file, file);
    EXPECT_EQ(r.error.elementPath, QString::fromUtf8(c.path));
    EXPECT_EQ(r.error.attribute, QString::fromUtf8(c.attribute));
    EXPECT_TRUE(r.error.message.startsWith(QString::fromUtf8(c.message))) << qPrintable(r.error.message);
    // On failure no form is reported, not even the main window.
    EXPECT_TRUE(r.forms.isEmpty());
    // The box names the file, the place and the reason.
    const QString text = r.error.text();
    // text() must repeat the full path and the whole message, whatever else it adds.
    EXPECT_TRUE(text.contains(file));
    EXPECT_TRUE(text.contains(r.error.message));
}

// Columns in the XML errors lie one past the last character read: "this is not xml" has 15
// characters and fails at column 16, and a single space fails at column 2. Name checks ignore
// letter case: FRMORDER clashes with frmOrder and frmmain with the main window. edt also clashes
// with Edt, even though Edt sits inside a panel, so component names must differ across the whole
// form and not just among siblings.
INSTANTIATE_TEST_SUITE_P(Table, BadFiles, testing::Values(
    BadFile{"missing file", "", "", "", "The file does not exist."},
    BadFile{"not xml", "this is not xml", "", "",
            "The file is not well-formed XML (line 1, column 16): No document element found"},
    BadFile{"empty file", " ", "", "", "The file is not well-formed XML (line 1, column 2): No document element found"},
    BadFile{"no form", "<?xml version=\"1.0\"?>\n<main>\n  <!-- nothing yet -->\n</main>\n", "main", "",
            "The file holds no form."},
    BadFile{"unclosed element", "<main>\n  <frmMain>\n</main>\n", "", "",
            "The file is not well-formed XML (line 3, column 3)"},
    BadFile{"no main", "<forms><frmMain/></forms>", "", "", "The file has no root element \"main\"."},
    BadFile{"bad form name", "<main><frmMain/><frm.Order/></main>", "main/frm.Order", "",
            "\"frm.Order\" is not a valid form name"},
    BadFile{"duplicate form name", "<main><frmMain/><frmOrder/><FRMORDER/></main>", "main/FRMORDER", "",
            "a form named \"FRMORDER\" already exists"},
    BadFile{"main window name reused", "<main><frmMain/><frmmain/></main>", "main/frmmain", "",
            "a form named \"frmmain\" already exists"},
    BadFile{"bad control name", "<main><frmMain><TdbEdit Name=\"edt 1\"/></frmMain></main>",
            "main/frmMain/TdbEdit[@Name='edt 1']", "Name", "\"edt 1\" is not a valid component name"},
    BadFile{"duplicate control name",
            "<main><frmMain><TdbPanel Name=\"pnl\"><TdbEdit Name=\"Edt\"/></TdbPanel><TdbButton Name=\"edt\"/>"
            "</frmMain></main>",
            "main/frmMain/TdbButton[@Name='edt']", "Name", "a component named \"edt\" already exists on the form"},
    BadFile{"control name starting with a digit", "<main><frmMain><TdbEdit Name=\"1edt\"/></frmMain></main>",
            "main/frmMain/TdbEdit[@Name='1edt']", "Name", "\"1edt\" is not a valid component name"},
    BadFile{"duplicate name on a later form",
            "<main><frmMain><TdbEdit Name=\"e\"/></frmMain><frmOther><TdbEdit Name=\"x\"/>"
            "<TdbLabel Name=\"X\"/></frmOther></main>",
            "main/frmOther/TdbLabel[@Name='X']", "Name", "a component named \"X\" already exists on the form"}));

// The third control clashes with the first. After the refusal, neither the controls already made
// on the main window nor the later form frmOther may remain.
TEST(BadControls, NothingHalfBuiltStays)
{
    TempForms forms("<main><frmMain><TdbEdit Name=\"a\"/><TdbPanel Name=\"p\"><TdbEdit Name=\"b\"/>"
                    "</TdbPanel><TdbEdit Name=\"A\"/></frmMain><frmOther/></main>");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.path());
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(loadedControls(&main).isEmpty());
    // frmOther would be a separate top-level window, so it is searched for among all of the
    // application's top-level widgets.
    int topLevelForms = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        topLevelForms += w->objectName() == "frmOther";
    EXPECT_EQ(topLevelForms, 0);
}

// Here the main window's part loads without error and the failure comes on the second form; the
// main window's control a must be removed as well.
TEST(BadControls, LaterFormErrorRemovesEverything)
{
    TempForms forms("<main><frmMain><TdbEdit Name=\"a\"/></frmMain><frmOther><TdbEdit Name=\"1x\"/></frmOther>"
                    "</main>");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.path());
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.elementPath, "main/frmOther/TdbEdit[@Name='1x']");
    EXPECT_TRUE(loadedControls(&main).isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "frmOther");
}

// 250 nested panels exceed the limit. The path ends at p199, the 200th panel since names count
// from 0, and no panel of the chain is left.
TEST(BadControls, NestingHasALimit)
{
    QByteArray xml = "<main><frmMain>";
    for (int i = 0; i < 250; ++i)
        xml += "<TdbPanel Name=\"p" + QByteArray::number(i) + "\">";
    for (int i = 0; i < 250; ++i)
        xml += "</TdbPanel>";
    xml += "</frmMain></main>";
    TempForms forms(xml);
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.path());
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, "controls are nested more than 200 levels deep");
    EXPECT_TRUE(r.error.elementPath.endsWith("TdbPanel[@Name='p199']"));
    EXPECT_TRUE(loadedControls(&main).isEmpty());
}

// LoadFormsXml, unlike loadFormsXml, returns only a bool and shows the error in a box through
// kestro::Ui.
TEST(BadControls, ErrorBoxThroughTheUiService)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("ui.log");
    // While a log path is set, the box is written to that file and is read back below as a JSON
    // object on the first line. The second call, with an empty path, comes before the checks, so a
    // failing ASSERT below cannot leave the path set.
    kestro::Ui::setLogForTests(log, {});
    TempForms forms("<main><frmMain><TdbEdit Name=\"ok\"/><TdbEdit Name=\"OK\"/></frmMain></main>");
    TAForm main;
    const bool ok = LoadFormsXml(&main, forms.path());
    kestro::Ui::setLogForTests(QString(), {});
    EXPECT_FALSE(ok);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 1);
    const QJsonObject box = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(box["caption"].toString(), "Error");
    EXPECT_EQ(box["icon"].toString(), "error");
    // The parts of the box text are separated by \r: the file line first, then the element, the
    // attribute and the message.
    EXPECT_EQ(box["text"].toString(),
              "Cannot load the project's forms from \"" + forms.path() + "\".\r"
              "Element: main/frmMain/TdbEdit[@Name='OK']\rAttribute: Name\r"
              "a component named \"OK\" already exists on the form");
}

// TdbWhatever is not a known control, but its name PNL matches the panel pnl when letter case is
// ignored, so its child goes into that panel. No control is named after TdbNothing's name, so its
// child is dropped, and exactly two controls result.
TEST(UnknownElements, AreSkippedButTheirChildrenFollowANamedContainer)
{
    TempForms forms("<main><frmMain><TdbPanel Name=\"pnl\"/><TdbWhatever Name=\"PNL\"><TdbEdit Name=\"inside\"/>"
                    "</TdbWhatever><TdbNothing Name=\"none\"><TdbEdit Name=\"lost\"/></TdbNothing></frmMain></main>");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.path());
    ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
    QWidget* inside = control(&main, "inside");
    ASSERT_TRUE(inside);
    EXPECT_TRUE(control(&main, "pnl")->isAncestorOf(inside));
    EXPECT_EQ(control(&main, "lost"), nullptr);
    EXPECT_EQ(loadedControls(&main).size(), 2);
}

// The DOCTYPE declares an external entity naming another temporary file, and the caption uses that
// entity. The load may fail or succeed, but the file's text must reach neither the Caption
// property nor the window title.
TEST(Xml, NoDtdOrExternalEntityIsRead)
{
    TempForms secret("top secret");
    const QByteArray xml = "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE main [ <!ENTITY xxe SYSTEM \"file://" + secret.path().toUtf8() + "\"> ]>\n"
                           "<main><frmMain Caption=\"&xxe;\"/></main>\n";
    TempForms forms(xml);
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.path());
    if (r.ok)
        EXPECT_FALSE(main.property("Caption").toString().contains("secret"));
    EXPECT_FALSE(main.windowTitle().contains("secret"));
}

// The form name, the control name and the text are non-ASCII UTF-8 with no declaration; the loader
// must take them as valid names and keep them intact.
TEST(Xml, NamesMayUseAnyScript)
{
    TempForms forms("<main><\xd0\xa4\xd0\xbe\xd1\x80\xd0\xbc\xd0\xb0><TdbEdit Name=\"\xd0\x9f\xd0\xbe\xd0\xbb\xd0\xb5_1\" "
                    "Text=\"\xd0\xb4\xd0\xb0\"/></\xd0\xa4\xd0\xbe\xd1\x80\xd0\xbc\xd0\xb0></main>");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.path());
    ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
    EXPECT_EQ(main.objectName(), QString::fromUtf8("\xd0\xa4\xd0\xbe\xd1\x80\xd0\xbc\xd0\xb0"));
    QWidget* edt = control(&main, QString::fromUtf8("\xd0\x9f\xd0\xbe\xd0\xbb\xd0\xb5_1"));
    ASSERT_TRUE(edt);
    EXPECT_EQ(propText(edt, "Text"), QString::fromUtf8("\xd0\xb4\xd0\xb0"));
}

TEST(Xml, EncodingsByByteOrderMark)
{
    const QString xml = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><main><frmMain "
                                          "Caption=\"\xd0\x97\xd0\xb0\xd0\xba\xd0\xb0\xd0\xb7\"/></main>");
    // FF FE is the UTF-16 little-endian byte order mark; the QString's two-byte units follow it as
    // raw bytes.
    QByteArray utf16("\xff\xfe", 2);
    utf16.append(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
    // The UTF-8 copy starts with the UTF-8 byte order mark, and its declaration is changed to
    // match, so both files carry the same text in different encodings.
    QByteArray utf8 = "\xef\xbb\xbf" + xml.toUtf8().replace("UTF-16", "UTF-8");
    for (const QByteArray& data : {utf16, utf8}) {
        TempForms forms(data);
        TAForm main;
        const LoadResult r = loadFormsXml(&main, forms.path());
        ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
        EXPECT_EQ(main.windowTitle(), QString::fromUtf8("\xd0\x97\xd0\xb0\xd0\xba\xd0\xb0\xd0\xb7"));
    }
}

// Projects saved in a legacy code page declare it; every text keeps its
// letters: captions, SQL texts, filters.
TEST(Xml, DeclaredLegacyEncodings)
{
    const struct {
        const char* encoding;
        QString text;
    } cases[] = {
        {"windows-1251", QString::fromUtf8("\xd0\x97\xd0\xb0\xd0\xba\xd0\xb0\xd0\xb7 \xe2\x84\x96 \xd1\x91")},  // Заказ № ё
        {"windows-1252", QString::fromUtf8("Caf\xc3\xa9 \xc3\x9f \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d")},        // Café ß € “q”
        {"windows-1250", QString::fromUtf8("\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88")},           // žluťoučký kůň
        {"KOI8-R", QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")},                         // Привет
        {"ISO-8859-1", QString::fromUtf8("na\xc3\xafve")},
    };
    // Each text appears twice, in the form caption and inside the button's dbSQL attribute, so
    // both kinds of attribute must be decoded with the declared code page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<main><frmMain Caption=\"%2\">"
                                           "<TdbButton Name=\"btn\" dbSQL=\"SELECT * FROM t WHERE n = '%2'\"/></frmMain></main>")
                                .arg(QLatin1String(c.encoding), c.text);
        // The encoder must exist and report no error, so every letter of the case can be written
        // in its code page and a failure below lies with the loader.
        QStringEncoder encoder(c.encoding);
        ASSERT_TRUE(encoder.isValid());
        const QByteArray bytes = encoder.encode(xml);
        ASSERT_FALSE(encoder.hasError());
        TempForms forms(bytes);
        TAForm main;
        const LoadResult r = loadFormsXml(&main, forms.path());
        ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
        EXPECT_EQ(main.windowTitle(), c.text);
        QWidget* btn = control(&main, QStringLiteral("btn"));
        ASSERT_TRUE(btn);
        EXPECT_EQ(propText(btn, "dbSQL"), QStringLiteral("SELECT * FROM t WHERE n = '%1'").arg(c.text));
    }
}

// The declared encoding is one the program cannot read. The load stops before any form is built,
// and the error text holds only the file and the reason, with no element or attribute line.
TEST(Xml, AnEncodingThatCannotBeReadIsRefusedByName)
{
    TempForms forms("<?xml version=\"1.0\" encoding=\"x-no-such-page\"?>\n<main><frmMain Caption=\"\xc0\xc1\"/></main>");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.path());
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.forms.isEmpty());
    EXPECT_EQ(r.error.text(), QStringLiteral("Cannot load the project's forms from \"%1\".\rThe file is declared in the "
                                             "encoding \"x-no-such-page\", which this program cannot read. Save it as "
                                             "UTF-8 or in a Windows code page.")
                                  .arg(forms.path()));
}

// The file is written as Forms.XML and asked for as forms.xml; the load must still find it and
// name the main window from the file.
TEST(Xml, FileNameLetterCaseIsForgiven)
{
    TempForms forms("<main><frmMain/></main>", "Forms.XML");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.dir() + "/forms.xml");
    EXPECT_TRUE(r.ok) << qPrintable(r.error.text());
    EXPECT_EQ(main.objectName(), "frmMain");
}

} // namespace
