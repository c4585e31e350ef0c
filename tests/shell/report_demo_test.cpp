// The demo's invoice, with its QR code, through each kind of output: the
// files read back by other programs, the code decoded, the print job at the
// printing seam.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "platform/report/Report.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QProcess>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

QString output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ReportDemo, InvoiceWithItsQrCodeThroughEveryOutput)
{
    ProjectFolder p;
    const QList<QByteArray> saved{qgetenv("PATH"), qgetenv("TMPDIR")};
    const QString demo = QStringLiteral(KESTRO_SOURCE_DIR "/demo/");
    for (const char* f : {"forms.xml", "tables.ini", "settings.ini", "Report/Invoice.fr3"}) {
        QFile::remove(p.dir + f);
        QDir().mkpath(QFileInfo(p.dir + f).absolutePath());
        ASSERT_TRUE(QFile::copy(demo + f, p.dir + f)) << f;
    }
    QDir(p.dir).mkpath("bin");
    QDir(p.dir).mkpath("tmp");
    QDir(p.dir).mkpath("print");
    const QString opened = p.dir + "opened.log";
    p.write("bin/xdg-open", QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(opened).toUtf8());
    QFile::setPermissions(p.dir + "bin/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (p.dir + "bin:").toUtf8() + saved[0]);
    qputenv("TMPDIR", (p.dir + "tmp").toUtf8());
    report::Printing::setTestDirectory(p.dir + "print");
    struct Restore {
        QList<QByteArray> env;
        ~Restore()
        {
            report::Printing::setTestDirectory(QString());
            qputenv("PATH", env[0]);
            qputenv("TMPDIR", env[1]);
        }
    } restore{saved};

    installActions();
    // the picture outputs ask for their file
    Startup& s = p.start({p.dir + "invoice.jpg", p.dir + "invoice.tif"});
    ASSERT_EQ(s.end(), InitEnd::Completed);
    TfrmMainKestro* main = s.mainWindow();
    currentConnection()->execute("INSERT INTO customers (name) VALUES ('Ann')");
    currentConnection()->execute("INSERT INTO products (title, price) VALUES ('Tea', 3.5)");
    currentConnection()->execute("INSERT INTO orders (record_count, id_customers, id_products, order_date, quantity, amount) "
                                 "VALUES (1001, 1, 1, '2024-05-02 00:00:00.000', 2, 7)");
    auto* grid = main->findChild<TdbStringGridEx*>("gridOrders");
    grid->dbExecute(-1);
    grid->selectRow(0);
    // each output through the demo's own button, clicked as a user does
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    auto click = [&](const char* name) {
        auto* b = main->findChild<TdbButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    const QString temp = p.dir + "tmp/kestro-" + QString::number(geteuid()) + "/";
    // the demo names no result file: each export is a new file of the system's naming
    auto exported = [&](const char* button, const char* ext) {
        const QStringList before = QDir(temp).entryList({QStringLiteral("*") + ext}, QDir::Files);
        click(button);
        QStringList after = QDir(temp).entryList({QStringLiteral("*") + ext}, QDir::Files);
        for (const QString& f : before) after.removeOne(f);
        EXPECT_EQ(after.size(), 1) << button;
        return after.isEmpty() ? QString() : temp + after.first();
    };
    const QString pdf = exported("btnInvPdf", ".pdf");
    EXPECT_TRUE(output("pdftotext", {pdf, "-"}).contains("Customer: Ann"));
    EXPECT_TRUE(output("pandoc", {"-f", "rtf", "-t", "plain", exported("btnInvWord", ".rtf")}).contains("Customer: Ann"));
    EXPECT_TRUE(output("unzip", {"-p", exported("btnInvOdt", ".odt"), "content.xml"}).contains("Customer: Ann"));
    EXPECT_TRUE(output("unzip", {"-p", exported("btnInvOds", ".ods"), "content.xml"}).contains("Customer: Ann"));
    EXPECT_TRUE(output("xlsx2csv", {exported("btnInvExcel", ".xlsx")}).contains("Customer: Ann"));
    EXPECT_TRUE(output("cat", {exported("btnInvHtml", ".html")}).contains("Customer: Ann"));
    // each opener is a process of its own: wait for the sixth to have written
    const auto openedLines = [&] {
        QFile log(opened);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts).size() : 0;
    };
    for (QDeadlineTimer until(20000); openedLines() < 6 && !until.hasExpired();)
        QTest::qWait(20);
    EXPECT_EQ(openedLines(), 6);

    // the code on the printed page reads back as the order number
    output("pdftoppm", {"-r", "150", "-png", pdf, p.dir + "page"});
    EXPECT_EQ(output("zbarimg", {"--quiet", "--raw", p.dir + "page-1.png"}).trimmed(), QString("1001"));

    click("btnInvJpeg");
    EXPECT_TRUE(QFileInfo(p.dir + "invoice.jpg").size() > 0);
    click("btnInvTiff");
    EXPECT_TRUE(QFileInfo(p.dir + "invoice.tif").size() > 0);

    click("btnInvQuick");
    QFile jobs(p.dir + "print/print.log");
    ASSERT_TRUE(jobs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jobs.readAll().contains("\"pages\":1"));
    // only the two file dialogs were shown
    for (const Box& b : p.boxes())
        EXPECT_TRUE(b.caption.isEmpty() && b.text.isEmpty()) << b.caption.toStdString() << ": " << b.text.toStdString();
}
