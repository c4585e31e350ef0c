// Report files that would never finish preparing: child bands that come
// back to themselves, subreports that multiply, row counts of billions.
// Each ends the prepare with an error; the healthy kinds still print.

#include "report_fixtures.h"

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::test;

namespace {

// This builds a master data band, 20 high, whose memo is named after the band plus "M" and prints
// "row [Line#]". The extra attributes carry RowCount, Child or Visible.
QString rows(const QString& name, const QString& extra, double top = 0)
{
    return band(QStringLiteral("TfrxMasterData"), name, top, 20, memo(name + QStringLiteral("M"), QStringLiteral("row [Line#]")),
                extra);
}

// This builds a child band that prints its own name. An empty next leaves out the Child attribute,
// which is what ends a chain.
QString child(const QString& name, const QString& next, double top)
{
    return band(QStringLiteral("TfrxChild"), name, top, 20, memo(name + QStringLiteral("M"), name),
                next.isEmpty() ? QString() : QStringLiteral("Child=\"%1\"").arg(next));
}

// Page1 runs a subreport of Page2; Page2's title holds `copies` subreports
// of Page2 itself.
QByteArray subreports(int copies)
{
    // Every copy points at Page2 itself. With ten copies, each level of nesting runs ten
    // subreports, so the number of runs grows tenfold per level.
    QString subs;
    for (int i = 0; i < copies; ++i)
        subs += QStringLiteral("<TfrxSubreport Name=\"Self%1\" Left=\"0\" Top=\"20\" Width=\"300\" Height=\"20\" Page=\"Page2\"/>")
                    .arg(i);
    // Page2 is spliced in by replacing the closing root tag, so the page string must close the
    // root again itself.
    const QString page2 = QStringLiteral("<TfrxReportPage Name=\"Page2\">")
                          + band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T2"), 0, 20, memo(QStringLiteral("L"), QStringLiteral("level")) + subs)
                          + QStringLiteral("</TfrxReportPage></TfrxReport>");
    return reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T1"), 0, 20,
                          QStringLiteral("<TfrxSubreport Name=\"Sub\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" Page=\"Page2\"/>")))
        .replace("</TfrxReport>", page2.toUtf8());
}

// The print limit is shared by all reports. The guard restores the saved value in its destructor,
// even when an ASSERT leaves the test early, so later tests see the default again.
struct LimitGuard {
    TfrxReport::PrintLimit saved = TfrxReport::printLimit();
    ~LimitGuard() { TfrxReport::setPrintLimit(saved); }
};

// A loop of child bands must fail with the chain spelled out in errorText and leave no prepared
// pages. A chain that ends must print normally.
TEST(HostileReports, ChildBandsThatComeBackEndThePrepare)
{
    const struct {
        const char* what;
        QString bands;
        const char* error; // empty: prints
        int texts;
    } cases[] = {
        {"a child naming itself", rows(QStringLiteral("MasterData1"), QStringLiteral("RowCount=\"2\" Child=\"Child1\""))
                                      + child(QStringLiteral("Child1"), QStringLiteral("Child1"), 40),
         "Child1 -> Child1", 0},
        {"two children naming each other",
         rows(QStringLiteral("MasterData1"), QStringLiteral("RowCount=\"2\" Child=\"Child1\""))
             + child(QStringLiteral("Child1"), QStringLiteral("Child2"), 40) + child(QStringLiteral("Child2"), QStringLiteral("Child1"), 80),
         "Child1 -> Child2 -> Child1", 0},
        {"a page header leading into a loop",
         band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 0, 20, memo(QStringLiteral("H"), QStringLiteral("head")),
              QStringLiteral("Child=\"Child1\""))
             + child(QStringLiteral("Child1"), QStringLiteral("Child2"), 40) + child(QStringLiteral("Child2"), QStringLiteral("Child1"), 80),
         "PageHeader1 -> Child1 -> Child2 -> Child1", 0},
        {"a chain of two that ends", rows(QStringLiteral("MasterData1"), QStringLiteral("RowCount=\"2\" Child=\"Child1\""))
                                         + child(QStringLiteral("Child1"), QStringLiteral("Child2"), 40)
                                         + child(QStringLiteral("Child2"), QString(), 80),
         "", 6},
    };
    // The case that ends prints 6 texts: two rows, each followed by Child1 and Child2, so 2 × 3 =
    // 6.
    for (const auto& c : cases) {
        TfrxReport r;
        ASSERT_TRUE(r.LoadFromText(reportXml(c.bands))) << c.what;
        const bool ok = r.PrepareReport();
        // A case whose error text starts with the terminator is one that must print.
        if (!*c.error) {
            EXPECT_TRUE(ok) << c.what << ": " << r.errorText().toStdString();
            EXPECT_EQ(texts(r).size(), c.texts) << c.what;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(r.errorText().contains(QLatin1String(c.error))) << c.what << ": " << r.errorText().toStdString();
        // A refused prepare keeps nothing it had laid out.
        EXPECT_TRUE(r.preparedPages().isEmpty()) << c.what;
    }
}

TEST(HostileReports, PrintingPastTheLimitEndsThePrepare)
{
    LimitGuard guard;
    // This lowers the limit to 5000, and the second value is the text the error message puts in
    // parentheses.
    TfrxReport::setPrintLimit({5000, QStringLiteral("ReportObjectLimit in [Options]")});
    const struct {
        const char* what;
        QByteArray xml;
        int texts; // -1: refused
    } cases[] = {
        {"ten subreports of their own page", subreports(10), -1},
        {"two billion rows without data", reportXml(rows(QStringLiteral("MasterData1"), QStringLiteral("RowCount=\"2147483647\""))), -1},
        // nothing printed, but the runs would take minutes
        {"two billion rows of a hidden band",
         reportXml(rows(QStringLiteral("MasterData1"), QStringLiteral("RowCount=\"2147483647\" Visible=\"False\""))), -1},
        {"one subreport of its own page", subreports(1), 8},
        {"a hundred rows", reportXml(rows(QStringLiteral("MasterData1"), QStringLiteral("RowCount=\"100\""))), 100},
        {"a hundred rows of a hidden band",
         reportXml(rows(QStringLiteral("MasterData1"), QStringLiteral("RowCount=\"100\" Visible=\"False\""))), 0},
    };
    // Each case loads into a fresh report.
    for (const auto& c : cases) {
        TfrxReport r;
        ASSERT_TRUE(r.LoadFromText(c.xml)) << c.what;
        // Only the base name "Endless.fr3" appears in the message, not the directory.
        r.setFileName(QStringLiteral("/project/Report/Endless.fr3"));
        const bool ok = r.PrepareReport();
        // A hidden band prints nothing, yet 2147483647 runs of it are refused while 100 runs pass
        // with 0 texts, so runs of the band count toward the limit. A single self-subreport prints
        // 8 texts without reaching the limit.
        if (c.texts >= 0) {
            EXPECT_TRUE(ok) << c.what << ": " << r.errorText().toStdString();
            EXPECT_EQ(texts(r).size(), c.texts) << c.what;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(r.errorText(), QStringLiteral("The report \"Endless.fr3\" prints more than 5000 bands and objects; "
                                                "preparing stopped (ReportObjectLimit in [Options]).")) << c.what;
        EXPECT_TRUE(r.preparedPages().isEmpty()) << c.what;
    }
}

// With no setPrintLimit call, the default PrintLimit{} applies.
TEST(HostileReports, TheDefaultLimitEndsARowCountOfBillions)
{
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
                                              memo(QStringLiteral("M"), QStringLiteral("row")),
                                              QStringLiteral("RowCount=\"2147483647\"")))));
    EXPECT_FALSE(r.PrepareReport());
    // No file name is set, so the message reads "The report prints" with no quoted name, unlike
    // the named form above.
    EXPECT_TRUE(r.errorText().startsWith(QStringLiteral("The report prints more than %1 bands and objects")
                                             .arg(TfrxReport::PrintLimit{}.items)))
        << r.errorText().toStdString();
}

} // namespace
