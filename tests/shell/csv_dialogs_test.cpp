// The export and import dialogs driven like a user: clicks and keys into
// the real widgets, file dialogs and boxes answered through Ui, and the
// files and rows read back.

#include "CsvFixture.h"

#include "database/Lang.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shell/ExportDialog.h"
#include "shell/ImportDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTimer>

using namespace kestro;
using namespace kestro::test;
using kestro::grid::GridView;

namespace {

template <class T>
T* child(QObject* owner, const char* name)
{
    T* found = owner->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QPoint cellPoint(GridView* g, int column, int row, bool rightEdge = false)
{
    const QRect r = g->visualRect(g->gridModel()->indexOfRow(row, column));
    return rightEdge ? QPoint(r.right() - 2, r.center().y()) : r.center();
}

void clickCell(GridView* g, int column, int row, bool rightEdge = false)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellPoint(g, column, row, rightEdge));
}

// Checks the row's box as a user does: the cell made current, then Space.
void checkRow(GridView* g, int row)
{
    clickCell(g, 0, row, true);
    QTest::keyClick(g->viewport(), Qt::Key_Space);
}

QStringList column(GridView* g, int c)
{
    QStringList out;
    for (int r = 0; r < g->gridModel()->RowCount(); ++r)
        out << g->gridModel()->cellText(c, r);
    return out;
}

void chooseItem(QComboBox* box, const QString& text)
{
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

TfrmKestroExport* exportDialog(CsvProject& p)
{
    return qobject_cast<TfrmKestroExport*>(p.startup->mainWindow()->fixedWindow(FixedWindow::frmKestroExport));
}

TfrmKestroImport* importDialog(CsvProject& p)
{
    return qobject_cast<TfrmKestroImport*>(p.startup->mainWindow()->fixedWindow(FixedWindow::frmKestroImport));
}

} // namespace

TEST(CsvDialogs, MenuOffersBothDialogs)
{
    CsvProject p;
    auto* mw = p.startup->mainWindow();
    EXPECT_TRUE(mw->menuItem(MainMenuItem::mniExportData)->isVisible());
    EXPECT_TRUE(mw->menuItem(MainMenuItem::mniImportData)->isVisible());
    ASSERT_NE(exportDialog(p), nullptr);
    ASSERT_NE(importDialog(p), nullptr);
    EXPECT_EQ(mw->fixedWindow(FixedWindow::frmKestroImportProgress), importDialog(p)->progressWindow());
    QTimer::singleShot(0, exportDialog(p), [&] { exportDialog(p)->reject(); });
    mw->menuItem(MainMenuItem::mniExportData)->trigger();
    EXPECT_FALSE(exportDialog(p)->isVisible());
}

// The open button's picture is made when first drawn: the open-file one of
// the edit buttons' list.
TEST(CsvDialogs, ImportOpenButtonShowsTheOpenFilePicture)
{
    CsvProject p;
    auto* open = child<QToolButton>(importDialog(p), "bOpen");
    ASSERT_NE(open, nullptr);
    const QPixmap expected = p.startup->mainWindow()->imageList(ImageListKind::ImageListButtonEdit).value(4);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(open->icon().pixmap(expected.size()).toImage(), expected.toImage());
    EXPECT_NE(open->text(), QStringLiteral("..."));
}

TEST(CsvDialogs, ExportChosenFieldsInTheirMovedOrder)
{
    CsvProject p;
    p.exec("INSERT INTO items (name, qty) VALUES ('two words', 3)");
    TfrmKestroExport* d = exportDialog(p);
    d->progressPauseMs = 0;
    QStringList progress;
    d->onProgressText = [&](const QString& t) { progress << t; };
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(column(child<GridView>(d, "gridTables"), 0), (QStringList{"items", "notes"}));

    // Nothing chosen yet.
    p.answer({});
    QTest::mouseClick(child<QPushButton>(d, "bExport"), Qt::LeftButton);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].text, "Export is not configured correctly.");

    clickCell(child<GridView>(d, "gridTables"), 0, 0);
    EXPECT_EQ(column(child<GridView>(d, "gridFields"), 1),
              (QStringList{"id", "name", "qty", "price", "paid", "day", "at", "stamp", "cost"}));
    checkRow(child<GridView>(d, "gridFields"), 1);
    checkRow(child<GridView>(d, "gridFields"), 2);
    // qty dragged above name.
    QTest::mousePress(child<GridView>(d, "gridFields")->viewport(), Qt::LeftButton, {}, cellPoint(child<GridView>(d, "gridFields"), 1, 2));
    QTest::mouseRelease(child<GridView>(d, "gridFields")->viewport(), Qt::LeftButton, {}, cellPoint(child<GridView>(d, "gridFields"), 1, 1));
    EXPECT_EQ(column(child<GridView>(d, "gridFields"), 1).mid(0, 3), (QStringList{"id", "qty", "name"}));
    QTest::mouseClick(child<QCheckBox>(d, "chbColumnNamesRow"), Qt::LeftButton);
    // "Custom" with nothing typed keeps ",".
    chooseItem(child<QComboBox>(d, "cbSeparator"), "Custom");
    EXPECT_TRUE(child<QLineEdit>(d, "edSeparator")->isEnabled());
    chooseItem(child<QComboBox>(d, "cbEndOfLine"), "CR");

    const QString file = p.dir + "chosen.csv";
    p.answer({file, "ok"});
    QTest::mouseClick(child<QPushButton>(d, "bExport"), Qt::LeftButton);
    EXPECT_EQ(CsvProject::read(file), "qty,name\r3,\"two words\"\r");
    ASSERT_EQ(p.boxes().size(), 2);
    EXPECT_EQ(p.boxes()[1].text, "Records exported: 1");
    EXPECT_EQ(progress, (QStringList{"Exported 0 records.", "Exported 1 records."}));
    EXPECT_TRUE(child<QPushButton>(d, "bExport")->isEnabled());
    EXPECT_FALSE(d->progressWindow()->isVisible());

    QTest::keyClicks(child<QLineEdit>(d, "edSeparator"), ";");
    p.answer({file, "ok"});
    QTest::mouseClick(child<QPushButton>(d, "bExport"), Qt::LeftButton);
    EXPECT_EQ(CsvProject::read(file), "qty;name\r3;\"two words\"\r");
}

TEST(CsvDialogs, ImportPreviewPickListsAndProgress)
{
    CsvProject p;
    p.write("items.csv", "name;qty;price\r\nanna;5;12,5\r\nbob;x;1\r\ncarl;7;2;extra\r\n");
    TfrmKestroImport* d = importDialog(p);
    d->show();
    QApplication::processEvents();
    EXPECT_TRUE(child<QLabel>(d, "lbSqliteWarning")->isVisible());
    // A larger window keeps the grid's margins and the bottom row's place.
    d->resize(1184, 782);
    QApplication::processEvents();
    EXPECT_EQ(child<QPushButton>(d, "bImport")->geometry(), QRect(1039, 737, 129, 25));
    EXPECT_EQ(child<GridView>(d, "GridData")->size(), QSize(1104, 419));
    d->resize(984, 682);
    chooseItem(child<QComboBox>(d, "cbSeparator"), "; (semicolon)");
    p.answer({p.dir + "items.csv"});
    QTest::mouseClick(child<QToolButton>(d, "bOpen"), Qt::LeftButton);
    EXPECT_EQ(child<QComboBox>(d, "cbTableName")->currentText(), "items");
    GridView* g = child<GridView>(d, "GridData");
    grid::GridModel* m = g->gridModel();
    // The first twenty lines decide: the fourth field of a later line is
    // still within them here, so four columns.
    EXPECT_EQ(m->ColumnCount(), 4);
    EXPECT_EQ(m->RowCount(), 4);
    EXPECT_GE(g->columnWidth(0), 100);
    QTest::mouseClick(child<QCheckBox>(d, "chbColumnNamesRow"), Qt::LeftButton);
    EXPECT_TRUE(g->isRowHidden(0, QModelIndex()));
    const QStringList picks{"[Skip]", "id", "at", "cost", "day", "name", "paid", "price", "qty", "stamp"};
    EXPECT_EQ(m->column(0).items, picks);

    chooseItem(qobject_cast<QComboBox*>(g->inputEditor(0)), "name");
    EXPECT_EQ(m->column(0).InputValue, "name");
    // A change of separator reloads the file and resets every choice.
    chooseItem(child<QComboBox>(d, "cbSeparator"), ", (comma)");
    EXPECT_EQ(m->ColumnCount(), 2);
    EXPECT_EQ(m->column(0).InputValue, "[Skip]");
    chooseItem(child<QComboBox>(d, "cbSeparator"), "; (semicolon)");
    chooseItem(qobject_cast<QComboBox*>(g->inputEditor(0)), "name");
    chooseItem(qobject_cast<QComboBox*>(g->inputEditor(1)), "qty");
    chooseItem(qobject_cast<QComboBox*>(g->inputEditor(2)), "price");

    p.answer({"ok"});
    QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
    EXPECT_EQ(p.rows("SELECT name, qty, price FROM items ORDER BY id"),
              (QStringList{"anna|5|12.5", "bob|<null>|1", "carl|7|2"}));
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].text, "Records imported: 3");
    TfrmKestroImportProgress* progress = d->progressWindow();
    QWidget* pw = progress;
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(pw, "mmLog")->toPlainText(), "Start.\nLine: 3 Column: 2 \"x\" is not valid INTEGER value\n"
                                       "Imported 3 records.\nDone.");
    EXPECT_EQ(progress->height(), 312);
    EXPECT_EQ(child<QLabel>(pw, "lbProgress")->text(), "4 of 4");
    QTest::mouseClick(child<QPushButton>(pw, "bMore"), Qt::LeftButton);
    EXPECT_EQ(progress->height(), 129);
    EXPECT_EQ(child<QPushButton>(pw, "bCancel")->text(), "Close");
    QTest::mouseClick(child<QPushButton>(pw, "bCancel"), Qt::LeftButton);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(d->isEnabled());
}

TEST(CsvDialogs, ImportCancelTakesTwoClicks)
{
    CsvProject p;
    QByteArray text;
    for (int i = 0; i < 6; ++i)
        text += "n" + QByteArray::number(i) + "\r\n";
    p.write("notes.csv", text);
    TfrmKestroImport* d = importDialog(p);
    d->show();
    QApplication::processEvents();
    p.answer({p.dir + "notes.csv", "ok"});
    QTest::mouseClick(child<QToolButton>(d, "bOpen"), Qt::LeftButton);
    chooseItem(qobject_cast<QComboBox*>(child<GridView>(d, "GridData")->inputEditor(0)), "body");
    QWidget* pw = d->progressWindow();
    // The first click comes while line 3 is read.
    QObject::connect(child<QProgressBar>(pw, "ProgressBar"), &QProgressBar::valueChanged, child<QPushButton>(pw, "bCancel"), [&](int v) {
        if (v == 2)
            QTest::mouseClick(child<QPushButton>(pw, "bCancel"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
    EXPECT_EQ(p.rows("SELECT COUNT(*) FROM notes"), QStringList{"3"});
    EXPECT_TRUE(child<QPlainTextEdit>(pw, "mmLog")->toPlainText().contains("Canceled.\nImported 3 records.\nDone."));
    EXPECT_EQ(p.boxes().back().text, "Records imported: 3");
    EXPECT_EQ(child<QPushButton>(pw, "bCancel")->text(), "Close");
    EXPECT_TRUE(d->progressWindow()->isVisible());
    QTest::mouseClick(child<QPushButton>(pw, "bCancel"), Qt::LeftButton);
    EXPECT_FALSE(d->progressWindow()->isVisible());
}

TEST(CsvDialogs, TypedFileWithoutTableDropsTheTableList)
{
    CsvProject p;
    p.write("data.csv", "a,b\r\n");
    TfrmKestroImport* d = importDialog(p);
    d->show();
    QApplication::setActiveWindow(d);
    QApplication::processEvents();
    QTest::keyClicks(child<QLineEdit>(d, "edFileName"), p.dir + "data.csv");
    GridView* g = child<GridView>(d, "GridData");
    ASSERT_EQ(g->gridModel()->ColumnCount(), 2);
    auto* tables = child<QComboBox>(d, "cbTableName");
    EXPECT_EQ(tables->currentIndex(), -1);
    g->inputEditor(1)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(tables->view()->isVisible());
    tables->hidePopup();
    // Without a table nothing is configured.
    p.answer({});
    QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].text, "Import is not configured correctly.");
}
