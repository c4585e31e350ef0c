// The grid's spreadsheet export, read back from the written file; the
// desktop's opener is a logging stub on PATH.

#include "controls/TAForm.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Lang.h"
#include "platform/lazy/LazyLibrary.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;

namespace {

// Builds a form with a four-column grid and exports it to an xlsx file, then reads the parts back
// with unzip. The fixture redirects PATH, the XDG folders and TMPDIR into a temporary folder. A
// stub opener there logs its calls, and a desktop entry declares a spreadsheet program for the
// xlsx type; setSpreadsheetProgram adds or removes that entry. The grid has a text column, a
// formatted currency column, an integer column and a hidden one, and two rows whose cells look
// like formulas or hold XML special characters. The tests check what reaches the file, the
// temporary files and opener calls, and the error boxes logged through Ui.
class GridExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestro::LoadLanguage(false);
        // The saved values follow the order of the names array in TearDown, which restores them by
        // index.
        saved = {qgetenv("PATH"), qgetenv("XDG_DATA_DIRS"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME"),
                 qgetenv("XDG_CONFIG_DIRS"), qgetenv("TMPDIR")};
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("share/applications")));
        // The empty folder stands in for the user's XDG data and config homes, so no real desktop
        // settings are read.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("empty")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        openerLog = dir.filePath(QStringLiteral("opened.log"));
        QFile stub(dir.filePath(QStringLiteral("bin/xdg-open")));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        // This stub logs all of its arguments on one line per call.
        stub.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(openerLog).toUtf8());
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (dir.filePath(QStringLiteral("bin")) + u':').toUtf8() + saved[0]);
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("empty")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("empty")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("empty")).toUtf8());
        // Only this share folder is searched for desktop entries, so whether a spreadsheet program
        // exists depends on sheet.desktop alone.
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("share")).toUtf8());
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
        setSpreadsheetProgram(true);

        form = std::make_unique<TAForm>();
        form->setObjectName(QStringLiteral("frmGoods"));
        grid = new TdbStringGridEx(form.get());
        auto* m = grid->grid();
        GridColumn title;
        title.caption = QStringLiteral("Title");
        title.FieldType = QStringLiteral("TEXT");
        m->addColumn(title);
        GridColumn price;
        price.kind = ColumnKind::Number;
        // A caption that starts with "=" must still be exported as text.
        price.caption = QStringLiteral("=Price");
        price.FieldType = QStringLiteral("CURRENCY");
        price.formatMask = QStringLiteral("#,##0.00");
        m->addColumn(price);
        GridColumn qty;
        qty.kind = ColumnKind::Number;
        qty.caption = QStringLiteral("Qty");
        qty.FieldType = QStringLiteral("INTEGER");
        m->addColumn(qty);
        GridColumn secret;
        secret.caption = QStringLiteral("Hidden");
        m->addColumn(secret);
        // The hidden column and its "nope" cell must not appear in the file.
        grid->setColumnHidden(3, true);
        m->beginFill();
        int r = m->appendRow(1);
        // Cell text that looks like a formula must be written as a string, not as a formula.
        m->setCell(0, r, QStringLiteral("=HYPERLINK(\"http://x\")"));
        m->setCell(1, r, 1234.5);
        m->setCell(2, r, qlonglong(3));
        m->setCell(3, r, QStringLiteral("nope"));
        // The second row fills only the title cell.
        r = m->appendRow(2);
        m->setCell(0, r, QStringLiteral("Tea & <milk>"));
        m->endFill();
    }
    void TearDown() override
    {
        form.reset();
        const char* names[] = {"PATH", "XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "TMPDIR"};
        for (int i = 0; i < 6; ++i) {
            // A variable that was unset before (a null array) is unset again rather than set to an
            // empty value.
            if (saved[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], saved[i]);
        }
        // Stops any box log that a test turned on.
        kestro::Ui::setLogForTests(QString(), {});
    }
    void setSpreadsheetProgram(bool on)
    {
        const QString desktop = dir.filePath(QStringLiteral("share/applications/sheet.desktop"));
        // The entry is removed first, so a call with false leaves no spreadsheet program at all.
        QFile::remove(desktop);
        if (!on)
            return;
        QFile f(desktop);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=Sheet\nExec=sheet %f\n"
                "MimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
    }
    static QString entry(const QString& xlsx, const char* name)
    {
        QProcess unzip;
        // The -p option prints one entry of the archive to standard output; unzip must be on PATH.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QString::fromLatin1(name)});
        unzip.waitForFinished();
        return QString::fromUtf8(unzip.readAllStandardOutput());
    }
    // The opener's calls once `expected` have arrived (it runs detached), or
    // after a short wait when none are expected.
    QStringList opened(int expected)
    {
        auto read = [this] {
            QFile f(openerLog);
            if (!f.open(QIODevice::ReadOnly))
                return QStringList();
            return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        };
        QElapsedTimer t;
        t.start();
        // Polls every 20 ms for at most 10 seconds, until enough calls have arrived.
        while (read().size() < expected && t.elapsed() < 10000)
            QThread::msleep(20);
        if (expected == 0)
            QThread::msleep(300);
        return read();
    }
    QStringList tempFiles() const
    {
        return QDir(dir.filePath(QStringLiteral("tmp"))).entryList(QDir::Files);
    }

    QTemporaryDir dir;
    QString openerLog;
    QVector<QByteArray> saved;
    std::unique_ptr<TAForm> form;
    TdbStringGridEx* grid = nullptr;
};

TEST_F(GridExport, SavedFileHoldsTextAsStringsNumbersAsNumbersAndNoHiddenColumn)
{
    const QString file = dir.filePath(QStringLiteral("out.xlsx"));
    // A successful export returns 0.
    EXPECT_EQ(grid->ExportToExcel(file, false, true), 0);
    ASSERT_TRUE(QFile::exists(file));
    const QString strings = entry(file, "xl/sharedStrings.xml");
    const QString sheet = entry(file, "xl/worksheets/sheet1.xml");
    // Either escaping of the quotes is accepted, as long as the text is kept.
    EXPECT_TRUE(strings.contains(QStringLiteral("=HYPERLINK(&quot;http://x&quot;)")) ||
                strings.contains(QStringLiteral("=HYPERLINK(\"http://x\")")))
        << strings.toStdString();
    EXPECT_TRUE(strings.contains(QStringLiteral("=Price")));
    EXPECT_TRUE(strings.contains(QStringLiteral("Tea &amp; &lt;milk&gt;")));
    EXPECT_FALSE(strings.contains(QStringLiteral("nope")));
    // No formula element appears, so text that looks like a formula was not turned into one.
    EXPECT_FALSE(sheet.contains(QStringLiteral("<f>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>1234.5</v>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>3</v>")));
    // A1:C3 covers the three visible columns and a header plus two data rows.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<dimension ref=\"A1:C3\"/>"))) << sheet.toStdString();
    EXPECT_TRUE(entry(file, "xl/styles.xml").contains(QStringLiteral("#,##0.00")));
    EXPECT_TRUE(opened(0).isEmpty());
}

TEST_F(GridExport, WithoutHeaderRowTheDataStartsInTheFirstRow)
{
    const QString file = dir.filePath(QStringLiteral("plain.xlsx"));
    grid->ExportToExcel(file, false, false);
    const QString sheet = entry(file, "xl/worksheets/sheet1.xml");
    // Without the header the same data fits in A1:C2.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<dimension ref=\"A1:C2\"/>"))) << sheet.toStdString();
    EXPECT_FALSE(entry(file, "xl/sharedStrings.xml").contains(QStringLiteral("=Price")));
}

TEST_F(GridExport, VisibleExportOpensATempFileAndInvisibleLeavesNothing)
{
    // An invisible export with no file name leaves no temporary file behind.
    grid->ExportToExcel(QString(), false, true);
    EXPECT_TRUE(tempFiles().isEmpty());
    grid->ExportToExcel(QString(), true, true);
    ASSERT_EQ(tempFiles().size(), 1);
    const QStringList calls = opened(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].endsWith(QStringLiteral(".xlsx")));
    EXPECT_TRUE(QFile::exists(calls[0]));
    EXPECT_TRUE(entry(calls[0], "xl/sharedStrings.xml").contains(QStringLiteral("Title")));

    // The second export opens its own temporary file, making two files and two opener calls.
    EXPECT_TRUE(grid->ExportToLibreCalc(true));
    EXPECT_EQ(tempFiles().size(), 2);
    EXPECT_EQ(opened(2).size(), 2);
}

TEST_F(GridExport, NoSpreadsheetProgramOrNothingToExport)
{
    const QString log = dir.filePath(QStringLiteral("ui.log"));
    kestro::Ui::setLogForTests(log, {});
    setSpreadsheetProgram(false);
    // ExportToExcel still returns 0 here, so only the box log and the missing file show the
    // failure.
    EXPECT_EQ(grid->ExportToExcel(dir.filePath(QStringLiteral("x.xlsx")), true, true), 0);
    EXPECT_FALSE(grid->ExportToLibreCalc(true));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.xlsx"))));
    grid->dbClear();
    // With no rows the export fails without logging a box, so the log holds only two lines.
    EXPECT_FALSE(grid->ExportToLibreCalc(true)); // no rows: false without a box
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject excel = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(excel.value(QStringLiteral("text")).toString(), kestro::Lang.Your_computer_does_not_have_Excel);
    EXPECT_EQ(excel.value(QStringLiteral("caption")).toString(), kestro::Lang.Error);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("text")).toString(),
              kestro::Lang.Your_computer_does_not_have_LibreOffice);
    EXPECT_TRUE(opened(0).isEmpty());
}

// libxlsxwriter is opened by the first export, not at start-up: without it
// both exports say why in their error box and leave no file, and work once
// it is back.
TEST_F(GridExport, WithoutTheSpreadsheetLibraryTheBoxSaysWhy)
{
    const QString log = dir.filePath(QStringLiteral("ui.log"));
    kestro::Ui::setLogForTests(log, {});
    const QString file = dir.filePath(QStringLiteral("x.xlsx"));
    // The first name cannot be found. The second loads, but it is not the spreadsheet library.
    const QStringList sonames = {QStringLiteral("libkestro-missing.so.0"), QStringLiteral("libc.so.6")};
    for (const QString& soname : sonames) {
        // The library is opened on first use, so changing its name between exports makes each
        // export retry it.
        kestro::LazyLibrary::setSonameForTests("xlsxwriter", soname.toLatin1());
        EXPECT_EQ(grid->ExportToExcel(file, true, true), 0);
        EXPECT_FALSE(grid->ExportToLibreCalc(true));
    }
    // An empty name restores the normal library for the final export.
    kestro::LazyLibrary::setSonameForTests("xlsxwriter", {});
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(opened(0).isEmpty());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    // Two names times two exports gives 4 boxes, ExportToExcel and ExportToLibreCalc alternating.
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject box = QJsonDocument::fromJson(lines[i]).object();
        // Boxes from ExportToExcel, on even lines, add the file path after the message; those from
        // ExportToLibreCalc, on odd lines, do not.
        const QString head = kestro::Lang.An_error_occurred_during_export + (i % 2 == 0 ? u'\r' + file : QString());
        const QString why = QStringLiteral("\rThe spreadsheet export needs the spreadsheet library: ") + sonames[i / 2];
        EXPECT_TRUE(box.value(QStringLiteral("text")).toString().startsWith(head + why)) << box.value(QStringLiteral("text")).toString().toStdString();
        EXPECT_EQ(box.value(QStringLiteral("caption")).toString(), kestro::Lang.Error);
    }
    // Once the library is back, the same file exports normally.
    EXPECT_EQ(grid->ExportToExcel(file, false, true), 0);
    EXPECT_TRUE(entry(file, "xl/sharedStrings.xml").contains(QStringLiteral("Title")));
}

} // namespace

