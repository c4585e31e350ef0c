// Report scripts: events, objects by name, user functions, custom object
// classes, dialog pages.

#include "report_fixtures.h"
#include "stamp_view.h"

#include "platform/ui/Ui.h"
#include "platform/pascal/Engine.h"

#include <QFile>
#include <QPainter>

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::test;

namespace {

QString scriptAttr(const QString& script)
{
    // Newlines become CR LF character references because raw newlines inside an XML attribute
    // value are read back as spaces, which would join the script lines.
    QString s = script.toHtmlEscaped();
    s.replace(u'\n', QStringLiteral("&#13;&#10;"));
    return QStringLiteral("ScriptText.Text=\"%1\"").arg(s);
}

TEST(ReportScript, EventsChangeObjectsByName)
{
    Orders orders;
    auto ds = orders.dataSet();
    TfrxReport r;
    // Trace over the six orders: amounts 10.5 and 7 give "big Adams" and "big Baker", the other
    // four give "small"; the summary shows "rows 6", and Hidden is switched off, so its text never
    // appears.
    const QString script = QStringLiteral(
        "var Rows: Integer;\n"
        "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
        "begin\n"
        "  Rows := Rows + 1;\n"
        "  if <Orders.\"amount\"> > 5 then Memo1.Text := 'big ' + <Orders.\"customer\">\n"
        "  else Memo1.Text := 'small';\n"
        "  Memo1.Font.Style := Rows mod 2;\n"
        "end;\n"
        "procedure SummaryBefore(Sender: TfrxComponent);\n"
        "begin Total.Text := 'rows ' + IntToStr(Rows); Hidden.Visible := False end;\n"
        "begin Rows := 0 end.");
    ASSERT_TRUE(r.LoadFromText(reportXml(
        band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20, memo(QStringLiteral("Memo1"), QString()),
             QStringLiteral("DataSetName=\"Orders\" OnBeforePrint=\"MasterData1OnBeforePrint\""))
            + band(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 40, 20,
                   memo(QStringLiteral("Total"), QString()) + memo(QStringLiteral("Hidden"), QStringLiteral("hidden"), 0, 20),
                   QStringLiteral("OnBeforePrint=\"SummaryBefore\"")),
        scriptAttr(script))));
    // The data set is added after loading and before preparing.
    r.addDataSet(ds.get());
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    EXPECT_EQ(texts(r), (QStringList{QStringLiteral("big Adams"), QStringLiteral("small"), QStringLiteral("big Baker"), QStringLiteral("small"),
                                     QStringLiteral("small"), QStringLiteral("small"), QStringLiteral("rows 6")}));
    // The first row has Rows 1, so its style is 1 and is expected to be bold; the second row gets
    // 0 and is not bold.
    EXPECT_TRUE(r.preparedPages()[0].items[0].font.bold()) << r.model().find(QStringLiteral("Memo1"))->attr(QStringLiteral("Font.Style")).toStdString();
    EXPECT_FALSE(r.preparedPages()[0].items[1].font.bold());
}

TEST(ReportScript, ScriptErrorsAreReported)
{
    TfrxReport r;
    // The undeclared Nope makes the script fail to compile, and the error starts with "Report
    // script: " and the position.
    ASSERT_TRUE(r.LoadFromText(reportXml(QString(), scriptAttr(QStringLiteral("begin Nope := 1 end.")))));
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.errorText().startsWith(QLatin1String("Report script: 1:"))) << r.errorText().toStdString();
    // The same report is reloaded with a band event naming a procedure the script lacks, which
    // must also fail and name it.
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, QString(), QStringLiteral("OnBeforePrint=\"Missing\"")))));
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.errorText().contains(QLatin1String("Missing"))) << r.errorText().toStdString();
}

TEST(ReportScript, UserFunctionsGoToOneCallbackAndStayThroughLoading)
{
    QTemporaryDir dir;
    TfrxReport r;
    QStringList calls;
    // One callback receives every user function call with the name in upper case; unknown names
    // return a null variant.
    r.onUserFunction = [&](const QString& name, const VariantArray& args) -> Variant {
        calls << name;
        if (name == u"MYSHOUT") return Variant(args.value(0).toString().toUpper() + u'!');
        if (name == u"UPPERCASE") return Variant(QStringLiteral("replaced"));
        return Variant::null();
    };
    // the runtime's declaration texts are not always well formed
    r.AddFunction(QStringLiteral("function MyShout(const s: String): String)"), QStringLiteral("ctString"), QStringLiteral("Shouts"));
    // A user function with a standard function's name takes its place, so UpperCase('x') yields
    // "replaced".
    r.AddFunction(QStringLiteral("function UpperCase(s: String): String"), QStringLiteral("My things"), QStringLiteral("Replaces the standard one"));
    ASSERT_EQ(r.userFunctions().size(), 2);
    EXPECT_EQ(r.userFunctions()[0].category, QStringLiteral("String"));
    EXPECT_EQ(r.userFunctions()[1].category, QStringLiteral("My things"));
    const QString first = dir.filePath(QStringLiteral("a.fr3")), second = dir.filePath(QStringLiteral("b.fr3"));
    for (const QString& f : {first, second}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The memo calls myshout in lower case; the callback still sees MYSHOUT.
        out.write(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20,
                                 memo(QStringLiteral("M"), QStringLiteral("[myshout('hi')] [UpperCase('x')]")))));
    }
    ASSERT_TRUE(r.LoadFromFile(first));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    EXPECT_EQ(texts(r), QStringList{QStringLiteral("HI! replaced")});
    // Clearing the report and loading another file must keep both registered functions.
    r.Clear();
    ASSERT_TRUE(r.LoadFromFile(second));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    EXPECT_EQ(texts(r), QStringList{QStringLiteral("HI! replaced")}) << "still registered after Clear and a second file";
    // Exactly two calls per prepare, four in all, so no call is repeated or dropped.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("MYSHOUT"), QStringLiteral("UPPERCASE"), QStringLiteral("MYSHOUT"), QStringLiteral("UPPERCASE")}));
}

TEST(ReportScript, CustomObjectClassesLoadFillAndDraw)
{
    // The entry gives the class name, its parent, a palette caption and image, and a factory that
    // creates the view.
    registerObjectClass({QStringLiteral("TfrxStampView"), QStringLiteral("TfrxView"), QStringLiteral("Stamp"), QImage(16, 16, QImage::Format_ARGB32),
                         [] { return new StampView; }});
    Orders orders;
    // The query keeps ids 1 and 2, both Adams, so the band prints twice.
    auto ds = orders.dataSet(QStringLiteral("SELECT customer FROM orders WHERE id < 3 ORDER BY id"));
    TfrxReport r;
    // The band event sets the caption before each record prints.
    const QString script = QStringLiteral("procedure B(Sender: TfrxComponent); begin Stamp1.Caption := 'Row'; end;\nbegin end.");
    ASSERT_TRUE(r.LoadFromText(reportXml(
        band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 30,
             QStringLiteral("<TfrxStampView Name=\"Stamp1\" Left=\"10\" Top=\"2\" Width=\"50\" Height=\"20\" Caption=\"x\" "
                            "DataSetName=\"Orders\" DataField=\"customer\" Frame.Typ=\"15\"/>"),
             QStringLiteral("DataSetName=\"Orders\" OnBeforePrint=\"B\"")),
        scriptAttr(script))));
    r.addDataSet(ds.get());
    // The log is shared by every StampView and cleared first, so only this run's entries count;
    // each entry is the bound field value.
    StampView::log.clear();
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    EXPECT_EQ(StampView::log, (QStringList{QStringLiteral("Adams"), QStringLiteral("Adams")}));
    // Two items, one per record; the prepared width is expected to be 120 although the element
    // declares 50.
    ASSERT_EQ(r.preparedPages()[0].items.size(), 2);
    EXPECT_EQ(r.preparedPages()[0].items[0].rect.width(), 120);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("stamp.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    // The PDF text joins the caption set by the script with the field value.
    EXPECT_TRUE(pdfText(pdf).contains(QLatin1String("Row Adams"))) << pdfText(pdf).toStdString();
}

TEST(ReportScript, DialogPagesAskThroughUi)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("ui.log"));
    // The dialog page goes in through the before argument so it precedes the report page.
    const QByteArray xml = reportXml(
        band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, memo(QStringLiteral("M"), QStringLiteral("Customer: [Edit1.Text]"))),
        {},
        QStringLiteral("<TfrxDialogPage Name=\"DialogPage1\" Caption=\"Choose\">"
                       "<TfrxLabelControl Name=\"Label1\" Left=\"8\" Top=\"10\" Caption=\"Customer name\"/>"
                       "<TfrxEditControl Name=\"Edit1\" Left=\"100\" Top=\"8\" Text=\"none\"/>"
                       "<TfrxButtonControl Name=\"Button1\" Caption=\"OK\" ModalResult=\"1\"/></TfrxDialogPage>"));
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(xml));
    // The logged UI answers with "Smith", which fills Edit1, and records the dialog it showed,
    // caption and label included.
    Ui::setLogForTests(log, {QStringLiteral("Smith")});
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    EXPECT_EQ(texts(r), QStringList{QStringLiteral("Customer: Smith")});
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray logged = f.readAll();
    EXPECT_TRUE(logged.contains("\"caption\":\"Choose\"")) << logged.constData();
    EXPECT_TRUE(logged.contains("Customer name")) << logged.constData();

    // An answer of "cancel" makes preparing fail and leaves no prepared pages.
    Ui::setLogForTests(log, {QStringLiteral("cancel")});
    EXPECT_FALSE(r.PrepareReport()) << "Cancel ends the report";
    EXPECT_TRUE(r.preparedPages().isEmpty());
    // Logging and answers are switched off again for later tests.
    Ui::setLogForTests({}, {});
}

} // namespace


#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(ReportScript, DialogPageAsAWindowWhenAPersonAnswers)
{
    // The variable is saved and removed so a real window opens instead of the logged one.
    const QByteArray env = qgetenv("KESTRO_UI_LOG");
    qunsetenv("KESTRO_UI_LOG");
    Ui::setLogForTests({}, {});
    ASSERT_FALSE(Ui::isLogged());
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(
        band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, memo(QStringLiteral("M"), QStringLiteral("[Edit1.Text]"))), {},
        QStringLiteral("<TfrxDialogPage Name=\"DialogPage1\" Caption=\"Choose\" Width=\"300\" Height=\"150\">"
                       "<TfrxEditControl Name=\"Edit1\" Left=\"10\" Top=\"10\" Width=\"120\" Height=\"21\" Text=\"none\"/>"
                       "<TfrxButtonControl Name=\"OkButton\" Left=\"10\" Top=\"60\" Caption=\"&amp;OK\" ModalResult=\"1\"/>"
                       "</TfrxDialogPage>"))));
    // The single shot runs once the dialog's event loop turns; it finds the edit and button by the
    // Name attributes above, types and clicks OK.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = w->findChild<QLineEdit*>(QStringLiteral("Edit1"))) {
                e->setText(QStringLiteral("typed"));
                w->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
            }
    });
    const bool ok = r.PrepareReport();
    // The variable is restored before any assertion, because a failing ASSERT returns at once and
    // would leave it unset.
    qputenv("KESTRO_UI_LOG", env);
    Ui::setLogForTests({}, {});
    ASSERT_TRUE(ok) << r.errorText().toStdString();
    // The typed text reaches the memo through [Edit1.Text].
    EXPECT_EQ(texts(r), QStringList{QStringLiteral("typed")});
}

} // namespace
