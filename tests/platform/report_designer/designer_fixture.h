/*
 * Sets up a designer window over a report whose only data set is the orders query, registered
 * under the user name "Report", and drives that window through its real widgets. The constructor
 * builds the data set and adds it to the report. It then points the Ui log at a file in a
 * temporary directory, and only after that creates and shows the window. Because of that log,
 * boxes() returns every message the designer showed, and answer() gives it the replies for the
 * next prompts. The inspector, data tree and canvas helpers send QTest mouse and key events, then
 * run the event loop, so the test reads the model only after the designer has reacted. The free
 * functions normalise saved report text and read or write whole files.
 */
#pragma once
// A designer window over a report with the "Report" data set of orders, and
// the user's hands: clicks and keys into its real widgets.

#include "platform/ui/Ui.h"
#include "platform/report/report_fixtures.h"
#include "platform/report_designer/DataTree.h"
#include "platform/report_designer/DesignCanvas.h"
#include "platform/report_designer/PropertyPanel.h"
#include "platform/report_designer/ReportDesigner.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace kestro::report::design::test {

using report::test::Orders;

// One fixture stands for one designer session. Tests build a new one per case so no selection,
// undo history or log text carries over.
struct DesignerFixture {
    Orders orders;
    // Holds the Ui log, the default save folder and every file a test writes. All of it is removed
    // when the fixture is destroyed.
    QTemporaryDir dir;
    // Owned here while the report keeps only the raw pointer given to addDataSet. Members are
    // destroyed in reverse order, so the report goes before the data set it points to.
    std::unique_ptr<TfrxDBDataset> data;
    TfrxReport report;
    // Declared last, so it is destroyed first, before the report and data set it was built on.
    std::unique_ptr<DesignerWindow> window;
    QString uiLog;

    // Options are taken by value so that an empty saveDir can be filled in without touching the
    // caller's copy.
    explicit DesignerFixture(DesignerOptions options = {})
    {
        // ORDER BY id keeps the rows, and so the printed lines the tests compare, in a fixed
        // order.
        data = orders.dataSet(QStringLiteral("SELECT id, customer, amount FROM orders ORDER BY id"));
        data->setUserName(QStringLiteral("Report"));
        report.addDataSet(data.get());
        uiLog = dir.filePath(QStringLiteral("ui.log"));
        // Set before the window exists, with no answers, so even the first message box is logged
        // rather than waiting for a person.
        Ui::setLogForTests(uiLog, {});
        // When the caller gives no save folder, the temporary directory's path is used.
        if (options.saveDir.isEmpty()) options.saveDir = dir.path();
        window = std::make_unique<DesignerWindow>(report, options);
        window->show();
        // Lets the window show and lay out before any test computes widget positions from it.
        QApplication::processEvents();
    }
    // Clears the log path and answers so a later fixture starts with neither.
    ~DesignerFixture() { Ui::setLogForTests({}, {}); }

    DesignCanvas* canvas() const { return window->canvas(); }
    PropertyPanel* inspector() const { return window->inspector(); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Keeps the same log file and replaces only the list of replies.
    void answer(const QStringList& answers) { Ui::setLogForTests(uiLog, answers); }
    // Reads the whole log written so far; if the file cannot be opened the result is empty.
    QString boxes() const
    {
        QFile f(uiLog);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Clicks the inspector's value cell of `property` (a set item:
    // "Font.Style.fsBold").
    void clickProperty(const QString& property)
    {
        PropertyPanel* in = inspector();
        // A negative row means the inspector has no such property. A failed ASSERT here returns
        // from this helper only, and the calling test goes on.
        const int row = in->rowOf(property);
        ASSERT_GE(row, 0) << property.toStdString();
        // Scrolls first because visualItemRect of a cell outside the viewport gives no point that
        // a click would reach.
        in->scrollToItem(in->item(row, 1));
        QTest::mouseClick(in->viewport(), Qt::LeftButton, {}, in->visualItemRect(in->item(row, 1)).center());
    }
    // Types a value into the inspector and presses Enter.
    void typeProperty(const QString& property, const QString& text)
    {
        clickProperty(property);
        PropertyPanel* in = inspector();
        // F2 opens the editor on the clicked cell; that editor then holds the keyboard focus.
        QTest::keyClick(in, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        // Selecting all makes the typed text replace the old value. Editors that are not line
        // edits get the keys as they are.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }
    // The editor commits after the key, and the designer shows the change after that.
    static void settle()
    {
        // Each pass runs the events posted during the one before. Three passes cover the commit
        // and the refresh that follows it, as the comment above describes.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // Toggles a check box row (booleans, set items) with the space bar.
    void toggleProperty(const QString& property)
    {
        clickProperty(property);
        // The click left this row current, so Space flips its check box.
        QTest::keyClick(inspector(), Qt::Key_Space);
        settle();
    }

    // Drags a column of the data tree onto the canvas at `at` (viewport).
    void dropField(const QString& dataSet, const QString& column, const QPoint& at)
    {
        DataTree* tree = window->dataTree();
        // Finds the column under its data set in the Data tree.
        QTreeWidgetItem* item = DataTree::child(DataTree::child(tree->dataRoot(), dataSet), column);
        ASSERT_NE(item, nullptr) << column.toStdString();
        tree->scrollToItem(item);
        // The click selects the item, so the MIME data below is built from exactly this column, as
        // a real drag would carry it.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        // The model's mimeData returns a new object that the caller owns, hence the unique_ptr.
        std::unique_ptr<QMimeData> mime(tree->model()->mimeData(tree->selectionModel()->selectedIndexes()));
        ASSERT_TRUE(mime);
        QWidget* target = canvas()->viewport();
        // Enter, move and drop are built by hand and sent straight to the canvas viewport, in the
        // order a real drag delivers them.
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        // The drop is sent only after the move was accepted, so a band that refuses the field
        // fails here rather than at the drop.
        ASSERT_TRUE(move.isAccepted()) << "the band takes the field";
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
    }

    // Drags with the mouse on the canvas.
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = {})
    {
        QWidget* vp = canvas()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, mods, from);
        // An extra move halfway makes the canvas see two steps of motion between press and
        // release, not a jump.
        QTest::mouseMove(vp, (from + to) / 2);
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, mods, to);
        QApplication::processEvents();
    }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(canvas()->viewport(), Qt::Key(k), mods);
        QApplication::processEvents();
    }
    void trigger(const char* action)
    {
        // Fires the named action as a menu click or shortcut would, then lets the designer process
        // the result.
        window->action(QLatin1String(action))->trigger();
        QApplication::processEvents();
    }
};

// Loads and saves again so two texts compare in the saver's own form. When loading fails, the
// error text is returned instead of report text.
inline QString canonical(const QByteArray& xml)
{
    LoadResult r = loadReportText(xml, QStringLiteral("x"));
    return r.root ? QString::fromUtf8(saveReport(*r.root)) : r.error;
}

// Returns the path so a call can sit directly inside openReport or LoadFromFile.
inline QString writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

// Returns an empty array when the file cannot be opened.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace kestro::report::design::test
