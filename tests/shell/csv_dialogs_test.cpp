// The export and import dialogs driven like a user: clicks and keys into
// the real widgets, file dialogs and boxes answered through Ui, and the
// files and rows read back.

#include "CsvFixture.h"

#include "database/Lang.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shell/ExportDialog.h"
#include "shell/DeferredContents.h"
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
#include <QScrollBar>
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

// A click delivered as the window system delivers it: to the widget's
// window, where a modal dialog that blocks the window drops it.
void clickThroughWindow(QWidget* w)
{
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
    QApplication::processEvents();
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

TfrmKestroExport* exportDialog(CsvFolder& p)
{
    return qobject_cast<TfrmKestroExport*>(p.startup->mainWindow()->fixedWindow(FixedWindow::frmKestroExport));
}

TfrmKestroImport* importDialog(CsvFolder& p)
{
    return qobject_cast<TfrmKestroImport*>(p.startup->mainWindow()->fixedWindow(FixedWindow::frmKestroImport));
}

// The import dialog shown without its modal loop, active for typed keys.
TfrmKestroImport* shownImportDialog(CsvFolder& p)
{
    TfrmKestroImport* d = importDialog(p);
    d->show();
    QApplication::setActiveWindow(d);
    QApplication::processEvents();
    return d;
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

// The progress window is a fixed window from the start: named, in the
// lists, and whole (its log, title and height) as soon as a walk over the
// windows, or the import dialog's first showing, asks for what it holds.
TEST(CsvDialogs, ImportProgressWindowIsWholeBeforeItFirstShows)
{
    for (const bool byWalk : {true, false}) {
        CsvProject p;
        TfrmKestroImport* d = importDialog(p);
        QWidget* pw = d->progressWindow();
        EXPECT_EQ(pw->objectName(), "frmKestroImportProgress");
        if (byWalk) {
            makeDeferredContents(); // as the script's names and window titles need
        } else {
            d->show();
            QApplication::processEvents();
        }
        EXPECT_FALSE(pw->isVisible());
        EXPECT_EQ(pw->windowTitle(), "Importing...");
        ASSERT_NE(pw->findChild<QPlainTextEdit*>("mmLog"), nullptr);
        EXPECT_EQ(pw->size(), QSize(394, 129)) << "the log hidden";
        EXPECT_EQ(child<QPushButton>(pw, "bCancel")->text(), "Cancel");
        d->close();
    }
}

// The open button's picture is made when first drawn: the open-file one of
// the edit buttons' list.
TEST(CsvDialogs, ImportOpenButtonShowsTheOpenFilePicture)
{
    CsvProject p;
    auto* open = child<QToolButton>(shownImportDialog(p), "bOpen");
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
    EXPECT_EQ(CsvFolder::read(file), "qty,name\r3,\"two words\"\r");
    ASSERT_EQ(p.boxes().size(), 2);
    EXPECT_EQ(p.boxes()[1].text, "Records exported: 1");
    EXPECT_EQ(progress, (QStringList{"Exported 0 records.", "Exported 1 records."}));
    EXPECT_TRUE(child<QPushButton>(d, "bExport")->isEnabled());
    EXPECT_FALSE(d->progressWindow()->isVisible());

    QTest::keyClicks(child<QLineEdit>(d, "edSeparator"), ";");
    p.answer({file, "ok"});
    QTest::mouseClick(child<QPushButton>(d, "bExport"), Qt::LeftButton);
    EXPECT_EQ(CsvFolder::read(file), "qty;name\r3;\"two words\"\r");
}

TEST(CsvDialogs, ImportPreviewPickListsAndProgress)
{
    CsvProject p;
    p.write("items.csv", "name;qty;price\r\nanna;5;12,5\r\nbob;x;1\r\ncarl;7;2;extra\r\n");
    TfrmKestroImport* d = importDialog(p);
    d->show();
    QApplication::processEvents();
    EXPECT_TRUE(child<QLabel>(d, "lbSqliteWarning")->isVisible());
    // The link shows its whole address.
    EXPECT_GE(child<QLabel>(d, "lbRFC")->width(), child<QLabel>(d, "lbRFC")->sizeHint().width());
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
    EXPECT_EQ(p.committedRows("SELECT name, qty, price FROM items ORDER BY id"),
              (QStringList{"anna|5|12.5", "bob|<null>|1", "carl|7|2"}));
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].text, "Records imported: 3\rValues refused: 1. Lines failed: 0.");
    TfrmKestroImportProgress* progress = d->progressWindow();
    QWidget* pw = progress;
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(pw, "mmLog")->toPlainText(), "Start.\nLine: 3 Column: 2 \"x\" is not valid INTEGER value\n"
                                       "Imported 3 records.\nDone.");
    EXPECT_EQ(progress->height(), 312);
    // Counted in data rows: the line of column names is none.
    EXPECT_EQ(child<QLabel>(pw, "lbProgress")->text(), "3 of 3");
    EXPECT_EQ(child<QProgressBar>(pw, "ProgressBar")->value(), child<QProgressBar>(pw, "ProgressBar")->maximum());
    QTest::mouseClick(child<QPushButton>(pw, "bMore"), Qt::LeftButton);
    EXPECT_EQ(progress->height(), 129);
    EXPECT_EQ(child<QPushButton>(pw, "bCancel")->text(), "Close");
    QTest::mouseClick(child<QPushButton>(pw, "bCancel"), Qt::LeftButton);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(d->isEnabled());
}

// The progress shows the first line at once and then a line once a frame
// has passed; a click on Cancel, read at a frame, stops the import before
// its next line, and a second click closes the window.
TEST(CsvDialogs, ImportProgressMovesAndCancelStopsAtOnce)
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
    QList<int> shown;
    QStringList counts;
    QObject::connect(child<QProgressBar>(pw, "ProgressBar"), &QProgressBar::valueChanged, child<QPushButton>(pw, "bCancel"), [&](int v) {
        shown << v;
        counts << child<QLabel>(pw, "lbProgress")->text();
        if (v == 1) // a frame passes while the first line shows
            QTest::qSleep(TfrmKestroImportProgress::FrameMs + 20);
        else if (v == 2)
            clickThroughWindow(child<QPushButton>(pw, "bCancel"));
    });
    QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
    EXPECT_EQ(shown, (QList<int>{1, 2}));
    EXPECT_EQ(child<QLabel>(pw, "lbProgress")->text(), "2 of 6");
    EXPECT_EQ(p.rows("SELECT COUNT(*) FROM notes"), QStringList{"2"});
    EXPECT_TRUE(child<QPlainTextEdit>(pw, "mmLog")->toPlainText().contains("Canceled.\nImported 2 records.\nDone."));
    EXPECT_TRUE(child<QPlainTextEdit>(pw, "mmLog")->isVisibleTo(pw));
    EXPECT_EQ(p.boxes().back().text, "Records imported: 2\rValues refused: 0. Lines failed: 0.");
    EXPECT_EQ(child<QPushButton>(pw, "bCancel")->text(), "Close");
    EXPECT_TRUE(d->progressWindow()->isVisible());
    QTest::mouseClick(child<QPushButton>(pw, "bCancel"), Qt::LeftButton);
    EXPECT_FALSE(d->progressWindow()->isVisible());
}

TEST(CsvDialogs, TypedFileWithoutTableDropsTheTableList)
{
    CsvProject p;
    p.write("data.csv", "a,b\r\n");
    TfrmKestroImport* d = shownImportDialog(p);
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

namespace {

// Opens the import dialog from the menu, as a user does (modally), runs
// `steps` inside it and closes it again.
void insideImportDialog(CsvFolder& p, const std::function<void(TfrmKestroImport*)>& steps)
{
    TfrmKestroImport* d = importDialog(p);
    QTimer::singleShot(0, d, [d, &steps] {
        QApplication::setActiveWindow(d);
        steps(d);
        d->reject();
    });
    p.startup->mainWindow()->menuItem(MainMenuItem::mniImportData)->trigger();
}

// Loads `file` with its column names in the first line and maps its
// columns to `fields` through the input line's lists.
// The box log then starts afresh, with "ok" for the next box.
void openAndMap(CsvFolder& p, TfrmKestroImport* d, const QString& file, const QStringList& fields)
{
    p.answer({file});
    QTest::mouseClick(child<QToolButton>(d, "bOpen"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(d, "chbColumnNamesRow"), Qt::LeftButton);
    GridView* g = child<GridView>(d, "GridData");
    for (int c = 0; c < fields.size(); ++c)
        chooseItem(qobject_cast<QComboBox*>(g->inputEditor(c)), fields[c]);
    p.answer({"ok"});
}

QString integrity(sql::Connection* c)
{
    return firstRow(c, "PRAGMA integrity_check").value(0);
}

} // namespace

namespace {

// Refused values and a short line while the dialog is modal: the summary
// counts them on its second line, and the progress window with the whole
// log can be read, moved and closed while the dialog stays open.
void importLogStaysReachable(CsvFolder& p)
{
    p.write("items.csv", "name,qty,price\r\nanna,1,1.5\r\nbob,abc,12.3x\r\nshort\r\n");
    bool ran = false;
    insideImportDialog(p, [&](TfrmKestroImport* d) {
        ran = true;
        EXPECT_EQ(QApplication::activeModalWidget(), d);
        openAndMap(p, d, p.dir + "items.csv", {"name", "qty", "price"});
        QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
        EXPECT_EQ(p.committedRows("SELECT name, qty, price FROM items ORDER BY id"),
                  (QStringList{"anna|1|1.5", "bob|<null>|<null>"}));
        ASSERT_EQ(p.boxes().size(), 1);
        EXPECT_EQ(p.boxes()[0].text, "Records imported: 2\rValues refused: 2. Lines failed: 1.");

        QWidget* pw = d->progressWindow();
        ASSERT_TRUE(pw->isVisible());
        auto* log = child<QPlainTextEdit>(pw, "mmLog");
        QApplication::processEvents();
        EXPECT_TRUE(log->isVisible());
        const QString text = log->toPlainText();
        EXPECT_TRUE(text.contains("Line: 3 Column: 2 \"abc\" is not valid INTEGER value\n"
                                  "Line: 3 Column: 3 \"12.3x\" is not valid REAL value\n"
                                  "Line: 4; SQL error: "))
            << text.toStdString();
        EXPECT_TRUE(text.contains("VALUES ('short')")) << text.toStdString();
        // The long line of the SQL error wraps: nothing lies beyond the right edge.
        EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);

        // The window takes the user's clicks although the dialog is modal.
        clickThroughWindow(child<QPushButton>(pw, "bMore"));
        EXPECT_FALSE(log->isVisible());
        clickThroughWindow(child<QPushButton>(pw, "bCancel"));
        EXPECT_FALSE(pw->isVisible());
        EXPECT_TRUE(d->isVisible());
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(importDialog(p)->isVisible());
}

} // namespace

TEST(CsvDialogs, ImportLogStaysReachableBesideTheModalDialog)
{
    CsvProject p;
    importLogStaysReachable(p);
}

TEST(CsvDialogsMySql, ImportLogStaysReachableBesideTheModalDialog)
{
    MySqlCsvProject p;
    importLogStaysReachable(p);
}

// The progress window's place: beside the dialog where the screen has room,
// else where it covers least of the column mapping.
TEST(CsvDialogs, ImportProgressGoesBesideTheDialog)
{
    const QSize size(400, 340);
    struct Case {
        const char* name;
        QRect screen;
        QRect dialog;
        QPoint expected;
    };
    const Case cases[] = {
        {"right of it", QRect(0, 0, 1920, 1080), QRect(467, 198, 984, 682), QPoint(1459, 198)},
        {"left of it", QRect(0, 0, 1500, 1080), QRect(450, 100, 984, 682), QPoint(42, 100)},
        // Nowhere beside it: above, against the screen's top, covers least.
        {"small screen", QRect(0, 0, 1366, 768), QRect(190, 42, 984, 682), QPoint(774, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mapping grid where the dialog lays it out.
        const QRect grid(c.dialog.topLeft() + QPoint(40, 272), QSize(904, 319));
        const QPoint at = ImportProgressPlace(c.screen, c.dialog, grid, size);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(c.screen.contains(QRect(at, size)));
    }
}

// A quote never closed: the dialog names the line and column in its own
// box, offers nothing of the file for import, and nothing escapes it.
TEST(CsvDialogs, ImportUnbalancedQuoteIsReportedByTheDialog)
{
    CsvProject p;
    p.write("bad.csv", "name,qty\r\nanna,1\r\nbob,\"2\r\ncarl,3\r\n");
    TfrmKestroImport* d = shownImportDialog(p);
    p.answer({"ok", "ok"});
    QTest::keyClicks(child<QLineEdit>(d, "edFileName"), p.dir + "bad.csv");
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].caption, "Import");
    EXPECT_EQ(p.boxes()[0].icon, "error");
    EXPECT_EQ(p.boxes()[0].text, "The file \"" + QDir::toNativeSeparators(p.dir + "bad.csv") +
                                     "\" cannot be read.\rLine 3, column 6: Terminating '\"' missing");
    EXPECT_EQ(child<GridView>(d, "GridData")->gridModel()->ColumnCount(), 0);
    EXPECT_EQ(d->csv(), nullptr);
    QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
    ASSERT_EQ(p.boxes().size(), 2);
    EXPECT_EQ(p.boxes()[1].text, "Import is not configured correctly.");
    EXPECT_EQ(p.rows("SELECT COUNT(*) FROM items"), QStringList{"0"});
}

// A database that is full: the import stops at the first line that does
// not fit, keeps the rows before it, and the summary says where and why.
TEST(CsvDialogs, ImportStopsWhenTheDatabaseIsFull)
{
    CsvProject p;
    QByteArray text = "name,qty\r\n";
    for (int i = 1; i <= 3000; ++i)
        text += QByteArray::number(i) + QByteArray(300, 'x') + "," + QByteArray::number(i) + "\r\n";
    p.write("items.csv", text);
    const int pages = firstRow(SQLConnection, "PRAGMA page_count").value(0).toInt();
    p.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 16));
    insideImportDialog(p, [&](TfrmKestroImport* d) {
        openAndMap(p, d, p.dir + "items.csv", {"name", "qty"});
        QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
        const QStringList stored = p.committedRows("SELECT COUNT(*), MAX(qty) FROM items");
        ASSERT_EQ(stored.size(), 1);
        const int n = stored[0].section('|', 0, 0).toInt();
        EXPECT_GT(n, 0);
        EXPECT_EQ(stored[0], QStringLiteral("%1|%1").arg(n));
        ASSERT_EQ(p.boxes().size(), 1);
        EXPECT_EQ(p.boxes()[0].icon, "warning");
        EXPECT_EQ(p.boxes()[0].text,
                  QStringLiteral("Records imported: %1\rValues refused: 0. Lines failed: 1.\r"
                                 "The import stopped at line %2: database or disk is full")
                      .arg(n)
                      .arg(n + 2));
        const QString log = child<QPlainTextEdit>(d->progressWindow(), "mmLog")->toPlainText();
        EXPECT_EQ(log.count("SQL error"), 1) << log.toStdString();
        EXPECT_TRUE(log.endsWith(QStringLiteral("Imported %1 records.\nDone.").arg(n))) << log.toStdString();
    });
    EXPECT_EQ(integrity(SQLConnection), "ok");
    // With room again, the next import goes through.
    p.exec("PRAGMA max_page_count = 1073741823");
    p.write("more/items.csv", "name,qty\r\nlast,1\r\n");
    insideImportDialog(p, [&](TfrmKestroImport* d) {
        openAndMap(p, d, p.dir + "more/items.csv", {"name", "qty"});
        QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
        ASSERT_EQ(p.boxes().size(), 1);
        EXPECT_EQ(p.boxes()[0].text, "Records imported: 1\rValues refused: 0. Lines failed: 0.");
    });
}

namespace {

const QByteArray kOrdersWithTax =
    QByteArray(kCsvTables) + "\n[orders]\n_amount=REAL\n%total_with_tax=orders.amount * 1.2\n";

// A calculated field exports its value under its name, as the grid shows it.
void exportCalculatedField(CsvFolder& p)
{
    p.exec("INSERT INTO orders (amount) VALUES (13)");
    p.exec("INSERT INTO orders (amount) VALUES (0.5)");
    TfrmKestroExport* d = exportDialog(p);
    d->progressPauseMs = 0;
    d->show();
    QApplication::processEvents();
    GridView* tables = child<GridView>(d, "gridTables");
    ASSERT_EQ(column(tables, 0), (QStringList{"items", "notes", "orders"}));
    clickCell(tables, 0, 2);
    GridView* fields = child<GridView>(d, "gridFields");
    ASSERT_EQ(column(fields, 1), (QStringList{"id", "amount", "total_with_tax"}));
    checkRow(fields, 1);
    checkRow(fields, 2);
    QTest::mouseClick(child<QCheckBox>(d, "chbColumnNamesRow"), Qt::LeftButton);
    QTest::keyClicks(child<QLineEdit>(d, "edWhere"), "amount > 1");
    const QString file = p.dir + "orders.csv";
    p.answer({file, "ok"});
    QTest::mouseClick(child<QPushButton>(d, "bExport"), Qt::LeftButton);
    EXPECT_EQ(QString(CsvFolder::read(file)), "amount,total_with_tax\r\n13,15.6\r\n");
    ASSERT_EQ(p.boxes().size(), 2);
    EXPECT_EQ(p.boxes()[1].text, "Records exported: 1");
}

} // namespace

TEST(CsvDialogs, ExportCalculatedFieldWritesItsValue)
{
    CsvProject p({}, kOrdersWithTax);
    exportCalculatedField(p);
}

TEST(CsvDialogsMySql, ExportCalculatedFieldWritesItsValue)
{
    MySqlCsvProject p(kOrdersWithTax);
    exportCalculatedField(p);
}
