// Report files: loading, bad input, keeping what is not understood.

#include "report_fixtures.h"

#include <QFile>

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::test;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

// A missing file and each malformed input must both return false. For the malformed inputs,
// errorText must contain the general "unsupported report file" message and also the case's own
// reason.
TEST(ReportFile, MissingAndBadFiles)
{
    QTemporaryDir dir;
    TfrxReport r;
    EXPECT_FALSE(r.LoadFromFile(dir.filePath(QStringLiteral("nope.fr3")))) << "a missing file returns false";

    struct Case { const char* name; QByteArray data; const char* why; };
    // The content is 200 nested <a> elements inside the root, and the loader must refuse it with a
    // reason containing "nested".
    QByteArray deep = "<?xml version=\"1.0\"?><TfrxReport>";
    for (int i = 0; i < 200; ++i) deep += "<a>";
    for (int i = 0; i < 200; ++i) deep += "</a>";
    deep += "</TfrxReport>";
    // The entity case has an empty reason, so for it only the general message is really checked.
    // The binary case passes its length explicitly so that its bytes are taken exactly as written.
    const Case cases[] = {
        {"binary", QByteArray("\x1f\x8b\x08\x00\x01\x02", 6), "not XML"},
        {"other root", "<?xml version=\"1.0\"?><Form/>", "not TfrxReport"},
        {"entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><TfrxReport Text=\"&x;\"/>", ""},
        {"nesting", deep, "nested"},
    };
    // The same TfrxReport takes every load in turn, each file written under the case's name in one
    // temporary directory.
    for (const Case& c : cases) {
        const QString path = writeFile(dir, QString::fromLatin1(c.name), c.data);
        EXPECT_FALSE(r.LoadFromFile(path)) << c.name;
        EXPECT_TRUE(r.errorText().contains(QLatin1String("unsupported report file"))) << c.name << ": " << r.errorText().toStdString();
        EXPECT_TRUE(r.errorText().contains(QLatin1String(c.why))) << c.name << ": " << r.errorText().toStdString();
    }
}

// An unknown object class, unknown attributes on a known band, and unknown dotted attributes on
// the report root must all survive a prepare, a save and a reload.
TEST(ReportFile, UnknownObjectsAndAttributesAreKeptInOrder)
{
    QTemporaryDir dir;
    // The unknown view's attributes are deliberately not alphabetical (Zeta before Alpha), and it
    // holds a nested Inner element. The master data band adds Mystery, and the root gets
    // Unknown.Thing next to a known dotted attribute.
    const QByteArray xml = reportXml(
        band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
             QStringLiteral("<TfrxFancyView Name=\"Fancy1\" Zeta=\"1\" Alpha=\"two\" Left=\"5\"><Inner Deep=\"x\"/></TfrxFancyView>")
                 + memo(QStringLiteral("M"), QStringLiteral("row")),
             QStringLiteral("RowCount=\"1\" Mystery=\"kept\"")),
        QStringLiteral("PreviewOptions.Buttons=\"[pbPrint,pbZoom]\" Unknown.Thing=\"42\""));
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromFile(writeFile(dir, QStringLiteral("a.fr3"), xml)));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    EXPECT_EQ(texts(r), QStringList{QStringLiteral("row")}) << "the unknown object prints nothing";
    const QString saved = dir.filePath(QStringLiteral("b.fr3"));
    // The checks that follow run on a fresh report loaded from the saved copy, so they see only
    // what the written file kept.
    ASSERT_TRUE(r.SaveToFile(saved));
    TfrxReport again;
    ASSERT_TRUE(again.LoadFromFile(saved));
    Node* fancy = again.model().find(QStringLiteral("Fancy1"));
    ASSERT_NE(fancy, nullptr);
    EXPECT_EQ(fancy->className, QStringLiteral("TfrxFancyView"));
    QStringList names;
    for (const auto& a : fancy->attrs) names << a.first;
    // Attributes come back in the order they were written, not sorted.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Name"), QStringLiteral("Zeta"), QStringLiteral("Alpha"), QStringLiteral("Left")}));
    ASSERT_EQ(fancy->children.size(), 1u);
    EXPECT_EQ(fancy->children[0]->attr(QStringLiteral("Deep")), QStringLiteral("x"));
    EXPECT_EQ(again.model().find(QStringLiteral("MasterData1"))->attr(QStringLiteral("Mystery")), QStringLiteral("kept"));
    EXPECT_EQ(again.model().attr(QStringLiteral("Unknown.Thing")), QStringLiteral("42"));
    // Index 1 is the memo, so the unknown object keeps its place before it as the band's first
    // child.
    EXPECT_EQ(again.model().find(QStringLiteral("MasterData1"))->children[1]->className, QStringLiteral("TfrxMemoView"));
}

// The same geometry is written once with a decimal point and once with a decimal comma, and both
// spellings must read to the same values.
TEST(ReportFile, DecimalCommasAndPointsInAttributes)
{
    for (const char* sep : {".", ","}) {
        const QString s = QString::fromLatin1(sep);
        TfrxReport r;
        // This replaces the fixture's LeftMargin="10" with 13.22834646, written with the separator
        // of this run.
        ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20,
                                                  QStringLiteral("<TfrxMemoView Name=\"M\" Left=\"37") + s + QStringLiteral("1795\" Top=\"0\" Width=\"100")
                                                      + s + QStringLiteral("5\" Height=\"18\" Text=\"x\"/>")))
                                   .replace("LeftMargin=\"10\"", (QStringLiteral("LeftMargin=\"13") + s + QStringLiteral("22834646\"")).toUtf8())));
        ASSERT_TRUE(r.PrepareReport());
        const auto& it = r.preparedPages()[0].items[0];
        // The margin is in millimetres and converts at 96/25.4 pixels per millimetre. 13.22834646
        // mm is about 49.997 px, and adding Left 37.1795 gives about 87.177.
        EXPECT_NEAR(it.rect.left(), 13.22834646 * 96 / 25.4 + 37.1795, 0.001) << sep;
        EXPECT_NEAR(it.rect.width(), 100.5, 0.001) << sep;
    }
}

TEST(ReportFile, ClearKeepsOnePageAndForgetsTheFile)
{
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(QString(), QStringLiteral("ScriptText.Text=\"begin end.\""))));
    r.setFileName(QStringLiteral("x.fr3"));
    // Clear drops the file name and the script text but still leaves a report page, so the empty
    // report can still be prepared.
    r.Clear();
    EXPECT_TRUE(r.FileName().isEmpty());
    EXPECT_TRUE(r.ScriptText().isEmpty());
    EXPECT_NE(r.model().child(QStringLiteral("TfrxReportPage")), nullptr);
    EXPECT_TRUE(r.PrepareReport());
}

} // namespace
