#include "LoaderTestSupport.h"

#include "loader/FormsLoader.h"

#include "controls/TAForm.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace kestro::loader;

namespace {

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
    if (c.xml.isEmpty())
        file = forms.dir() + QStringLiteral("/missing/forms.xml");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, file);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.file, file);
    EXPECT_EQ(r.error.elementPath, QString::fromUtf8(c.path));
    EXPECT_EQ(r.error.attribute, QString::fromUtf8(c.attribute));
    EXPECT_TRUE(r.error.message.startsWith(QString::fromUtf8(c.message))) << qPrintable(r.error.message);
    EXPECT_TRUE(r.forms.isEmpty());
    // The box names the file, the place and the reason.
    const QString text = r.error.text();
    EXPECT_TRUE(text.contains(file));
    EXPECT_TRUE(text.contains(r.error.message));
}

INSTANTIATE_TEST_SUITE_P(Table, BadFiles, testing::Values(
    BadFile{"missing file", "", "", "", "The file does not exist."},
    BadFile{"not xml", "this is not xml", "", "",
            "The file is not well-formed XML (line 1, column 16): No document element found"},
    BadFile{"empty file", " ", "", "", "The file is not well-formed XML (line 1, column 2): No document element found"},
    BadFile{"unclosed element", "<main>\n  <frmMain>\n</main>\n", "", "",
            "The file is not well-formed XML (line 3, column 3)"},
    BadFile{"no main", "<forms><frmMain/></forms>", "", "", "The file has no root element \"main\"."},
    BadFile{"bad form name", "<main><frmMain/><frm.Order/></main>", "main/frm.Order", "",
            "\"frm.Order\" is not a valid form name"},
    BadFile{"duplicate form name", "<main><frmMain/><frmOrder/><FRMORDER/></main>", "main/FRMORDER", "",
            "a form named \"FRMORDER\" already exists"},
    BadFile{"main window name reused", "<main><frmMain/><frmmain/></main>", "main/frmmain", "",
            "a form named \"frmmain\" already exists"}));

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

TEST(Xml, FileNameLetterCaseIsForgiven)
{
    TempForms forms("<main><frmMain/></main>", "Forms.XML");
    TAForm main;
    const LoadResult r = loadFormsXml(&main, forms.dir() + "/forms.xml");
    EXPECT_TRUE(r.ok) << qPrintable(r.error.text());
    EXPECT_EQ(main.objectName(), "frmMain");
}

} // namespace
