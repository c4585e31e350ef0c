// Editing on the canvas and in the inspector, undone and redone; files kept
// as read; saving, closing and the script check.

#include "designer_fixture.h"

#include "platform/report_designer/MemoEditor.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabBar>
#include <QTextBlock>

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::design;
using namespace kestro::report::design::test;
using report::test::band;
using report::test::memo;
using report::test::reportXml;

namespace {

// Builds a report with one master data band on "Report", height 40, holding two memos: the
// customer at 8,4 sized 120x20 and the amount at 200,4 sized 80x20. Any extra XML is added after
// the band.
QByteArray ordersReport(const QString& extra = {})
{
    return reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 40,
                          memo(QStringLiteral("mCustomer"), QStringLiteral("[Report.\"customer\"]"), 8, 4, 120, 20)
                              + memo(QStringLiteral("mAmount"), QStringLiteral("[Report.\"amount\"]"), 200, 4, 80, 20),
                          QStringLiteral("DataSet=\"Report\" DataSetName=\"Report\"")) + extra);
}

// Prints the file with a fresh orders data set and returns the PDF text. When loading or preparing
// fails it returns the error text instead, so comparing two calls also compares their failures.
QString printed(DesignerFixture& f, const QString& file)
{
    TfrxReport r;
    if (!r.LoadFromFile(file)) return r.errorText();
    auto data = f.orders.dataSet(QStringLiteral("SELECT id, customer, amount FROM orders ORDER BY id"));
    data->setUserName(QStringLiteral("Report"));
    r.addDataSet(data.get());
    if (!r.PrepareReport()) return r.errorText();
    const QString pdf = file + QStringLiteral(".pdf");
    r.exportPdf(pdf);
    return report::test::pdfText(pdf);
}

TEST(DesignerEditing, EachEditIsUndoneAndRedone)
{
    // One edit to check, with the label that gtest prints when it fails.
    struct Case {
        const char* what;
        std::function<void(DesignerFixture&)> edit;
    };
    const Case cases[] = {
        {"move with a key", [](DesignerFixture& f) { f.key(Qt::Key_Right); }},
        {"move with the mouse",
         [](DesignerFixture& f) {
             Node* m = f.canvas()->selection().first();
             f.drag(f.canvas()->viewportPoint(m, {10, 10}), f.canvas()->viewportPoint(m, {50, 30}));
         }},
        {"resize with a key", [](DesignerFixture& f) { f.key(Qt::Key_Down, Qt::ShiftModifier); }},
        {"resize with the handle",
         [](DesignerFixture& f) {
             Node* m = f.canvas()->selection().first();
             // The handle is taken at the memo's bottom right corner, its own width and height. It
             // is dragged 40 px right and 16 px down.
             const QRectF r = rectOf(*m);
             f.drag(f.canvas()->viewportPoint(m, {r.width(), r.height()}),
                    f.canvas()->viewportPoint(m, {r.width() + 40, r.height() + 16}));
         }},
        {"property edit", [](DesignerFixture& f) { f.typeProperty(QStringLiteral("HAlign"), QStringLiteral("haRight")); }},
        {"delete", [](DesignerFixture& f) { f.key(Qt::Key_Delete); }},
    };
    // Each case gets a new fixture and a freshly opened file, so no undo history from an earlier
    // case takes part.
    for (const Case& c : cases) {
        DesignerFixture f;
        ASSERT_TRUE(f.window->openReport(writeFile(f.path(QStringLiteral("a.fr3")), ordersReport())));
        Node* m = f.report.model().find(QStringLiteral("mCustomer"));
        f.canvas()->setSelection({m});
        // The model is snapshotted as saved text, which compares whole reports byte for byte, not
        // node pointers.
        const QByteArray before = saveReport(f.report.model());
        c.edit(f);
        const QByteArray after = saveReport(f.report.model());
        // The edit must change the model, or the undo and redo checks below would prove nothing.
        EXPECT_NE(after, before) << c.what;
        EXPECT_TRUE(f.window->isModified()) << c.what;
        f.trigger("editUndo");
        // Undo must give back exactly the text from before the edit, and redo exactly the text
        // after it.
        EXPECT_EQ(saveReport(f.report.model()), before) << c.what;
        f.trigger("editRedo");
        EXPECT_EQ(saveReport(f.report.model()), after) << c.what;
    }
}

// Ctrl+Z and Ctrl+Y, as the Edit menu lists them, typed on the page; in the
// script editor they stay the editor's own.
TEST(DesignerEditing, UndoAndRedoKeysOnThePage)
{
    DesignerFixture f;
    ASSERT_TRUE(f.window->openReport(writeFile(f.path(QStringLiteral("a.fr3")), ordersReport())));
    // Window shortcuts fire only in the active window, so it is made active before the keys are
    // typed.
    QApplication::setActiveWindow(f.window.get());
    f.canvas()->setSelection({f.report.model().find(QStringLiteral("mCustomer"))});
    f.canvas()->setFocus();
    const QByteArray before = saveReport(f.report.model());
    f.key(Qt::Key_Right);
    const QByteArray after = saveReport(f.report.model());
    ASSERT_NE(after, before);
    EXPECT_EQ(f.window->action(QStringLiteral("editUndo"))->shortcut(), QKeySequence(QKeySequence::Undo));
    // Ctrl+Z is typed on the canvas and reaches the Edit menu's undo, with no trigger called
    // directly.
    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(saveReport(f.report.model()), before);
    f.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(saveReport(f.report.model()), after);

    QPlainTextEdit* script = f.window->scriptEditor();
    // The last tab is the code tab; the page tabs come before it.
    f.window->pageTabs()->setCurrentIndex(f.window->pageTabs()->count() - 1);
    script->setFocus();
    QTest::keyClicks(script, QStringLiteral("x"));
    const QString typed = script->toPlainText();
    // This Ctrl+Z undoes the typed "x" inside the editor. The report model keeps the moved memo.
    QTest::keyClick(script, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(script->toPlainText(), typed);
    EXPECT_EQ(saveReport(f.report.model()), after) << "the page keeps its edit";
}

TEST(DesignerEditing, RubberBandAndShiftSelectSeveralAndArrowsMoveThemAll)
{
    DesignerFixture f;
    ASSERT_TRUE(f.window->openReport(writeFile(f.path(QStringLiteral("a.fr3")), ordersReport())));
    Node* a = f.report.model().find(QStringLiteral("mCustomer"));
    Node* b = f.report.model().find(QStringLiteral("mAmount"));
    // Starts at -4,-2 from the first memo, on empty band, so the press begins a rubber band
    // instead of a move. It ends inside the second memo, so both are covered.
    f.drag(f.canvas()->viewportPoint(a, {-4, -2}), f.canvas()->viewportPoint(b, {20, 10}));
    EXPECT_EQ(f.canvas()->selection(), (QList<Node*>{a, b}));
    // A plain click replaces the two-object selection with the one clicked.
    QTest::mouseClick(f.canvas()->viewport(), Qt::LeftButton, {}, f.canvas()->viewportPoint(a, {5, 5}));
    EXPECT_EQ(f.canvas()->selection(), QList<Node*>{a}) << "a plain click selects one";
    QTest::mouseClick(f.canvas()->viewport(), Qt::LeftButton, Qt::ShiftModifier, f.canvas()->viewportPoint(b, {5, 5}));
    EXPECT_EQ(f.canvas()->selection(), (QList<Node*>{a, b}));
    // One Down press moves every selected object one grid step: Top 4 becomes 8 for both.
    f.key(Qt::Key_Down);
    EXPECT_EQ(a->attr(QStringLiteral("Top")), QStringLiteral("8"));
    EXPECT_EQ(b->attr(QStringLiteral("Top")), QStringLiteral("8"));
    f.trigger("editCopy");
    f.trigger("editPaste");
    // Counts memos across the whole model: the two originals plus the two pasted.
    int memos = 0;
    f.report.model().walk([&](Node* n) { memos += n->className == u"TfrxMemoView"; });
    EXPECT_EQ(memos, 4);
    // The pasted copies become the selection, so their names can be compared with the originals.
    ASSERT_EQ(f.canvas()->selection().size(), 2);
    EXPECT_NE(f.canvas()->selection()[0]->name(), a->name()) << "pasted objects get names of their own";
}

TEST(DesignerEditing, BadNumbersAndTakenNamesAreRefused)
{
    DesignerFixture f;
    ASSERT_TRUE(f.window->openReport(writeFile(f.path(QStringLiteral("a.fr3")), ordersReport())));
    Node* a = f.report.model().find(QStringLiteral("mCustomer"));
    f.canvas()->setSelection({a});
    // Text that is not a number is refused, and Width keeps 120.
    f.typeProperty(QStringLiteral("Width"), QStringLiteral("wide"));
    EXPECT_EQ(a->attr(QStringLiteral("Width")), QStringLiteral("120"));
    f.typeProperty(QStringLiteral("Width"), QStringLiteral("150,5"));
    EXPECT_EQ(a->attr(QStringLiteral("Width")), QStringLiteral("150.5")) << "a decimal comma is read, a point written";
    // A name that another object has is refused, and the memo keeps its own name.
    f.typeProperty(QStringLiteral("Name"), QStringLiteral("mAmount"));
    EXPECT_EQ(a->name(), QStringLiteral("mCustomer"));
    // Exactly two error boxes are expected: one for "wide" and one for the taken name. The comma
    // value raised none.
    EXPECT_EQ(f.boxes().count(QStringLiteral("\"caption\":\"Error\"")), 2) << f.boxes().toStdString();
}

// Files opened and saved unchanged load and print the same.
TEST(DesignerFiles, RoundTripsKeepFiles)
{
    // The same report with the second memo's width written with a decimal comma.
    const QByteArray commas = QString::fromUtf8(ordersReport()).replace(QStringLiteral("Width=\"80\""), QStringLiteral("Width=\"80,5\"")).toUtf8();
    // Adds an object class the designer does not know, with an unknown attribute and a nested
    // element, all of which must survive the save.
    const QByteArray unknown = ordersReport(QStringLiteral("<TfrxFancyView Name=\"Fancy1\" Zeta=\"1\" Left=\"5\"><Inner Deep=\"x\"/></TfrxFancyView>"));
    // Adds a dialog page with one control after the report page.
    const QByteArray dialog = QString::fromUtf8(ordersReport()).replace(
        QStringLiteral("</TfrxReport>"),
        QStringLiteral("<TfrxDialogPage Name=\"Dialog1\" Width=\"300\" Height=\"200\"><TfrxLabelControl Name=\"L1\" Caption=\"Hi\"/></TfrxDialogPage></TfrxReport>")).toUtf8();
    // A report from the source tree, so a real file goes through the same round trip.
    QFile demo(QStringLiteral(KESTRO_SOURCE_DIR "/demo/Report/Invoice.fr3"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const struct {
        const char* name;
        QByteArray data;
    } files[] = {{"plain", ordersReport()}, {"decimal commas", commas}, {"unknown object", unknown},
                 {"dialog page", dialog}, {"demo invoice", demo.readAll()}};
    for (const auto& file : files) {
        DesignerFixture f;
        const QString in = writeFile(f.path(QStringLiteral("in.fr3")), file.data);
        ASSERT_TRUE(f.window->openReport(in)) << file.name;
        // look at every page and the code without changing anything
        for (int i = 0; i < f.window->pageTabs()->count(); ++i) f.window->pageTabs()->setCurrentIndex(i);
        f.window->pageTabs()->setCurrentIndex(0);
        EXPECT_FALSE(f.window->isModified()) << file.name;
        const QString out = f.path(QStringLiteral("out.fr3"));
        ASSERT_TRUE(f.window->saveAs(out)) << file.name;
        // Both sides are normalised through canonical, so only real changes, not formatting, make
        // them differ.
        EXPECT_EQ(canonical(readFile(out)), canonical(file.data)) << file.name;
        if (QByteArray(file.name) != "dialog page") // its dialog waits for a person
            EXPECT_EQ(printed(f, out), printed(f, in)) << file.name;
    }
}

TEST(DesignerFiles, AFailedSaveSaysWhyAndKeepsTheChanges)
{
    DesignerFixture f;
    const QString file = writeFile(f.path(QStringLiteral("a.fr3")), ordersReport());
    ASSERT_TRUE(f.window->openReport(file));
    f.canvas()->setSelection({f.report.model().find(QStringLiteral("mCustomer"))});
    // Deleting a memo gives the report an unsaved change that the failed save must keep.
    f.key(Qt::Key_Delete);
    // a folder nobody may create files in, whatever the user's rights
    EXPECT_FALSE(f.window->saveAs(QStringLiteral("/proc/kestro-designer.fr3")));
    EXPECT_TRUE(f.window->isModified());
    // A failed save keeps the old file name and leaves the original file as it was.
    EXPECT_EQ(f.report.FileName(), file);
    EXPECT_EQ(readFile(file), ordersReport());
    EXPECT_TRUE(f.boxes().contains(QStringLiteral("could not be saved to /proc/kestro-designer.fr3"))) << f.boxes().toStdString();
}

TEST(DesignerFiles, ClosingWithChangesAsksToSave)
{
    const struct {
        const char* answer;
        bool closed;
        bool saved;
    } cases[] = {{"cancel", false, false}, {"no", true, false}, {"yes", true, true}};
    for (const auto& c : cases) {
        DesignerFixture f;
        const QString file = writeFile(f.path(QStringLiteral("a.fr3")), ordersReport());
        ASSERT_TRUE(f.window->openReport(file));
        f.canvas()->setSelection({f.report.model().find(QStringLiteral("mCustomer"))});
        f.key(Qt::Key_Delete);
        // The reply is queued before close, because the prompt comes up while the window is
        // closing.
        f.answer({QLatin1String(c.answer)});
        f.window->close();
        EXPECT_EQ(!f.window->isVisible(), c.closed) << c.answer;
        // The file on disk differs from what was written only when the answer was yes.
        EXPECT_EQ(readFile(file) != ordersReport(), c.saved) << c.answer;
        // The prompt is logged in every case, cancel included.
        EXPECT_TRUE(f.boxes().contains(QStringLiteral("Save changes to the report?"))) << c.answer;
    }
}

TEST(DesignerFiles, WithoutTheRightToSaveNothingIsWritten)
{
    DesignerOptions o;
    o.saveAllowed = false;
    // This hint shows in the status bar while saving is not allowed.
    o.saveDeniedHint = QStringLiteral("Only administrators may save report files.");
    DesignerFixture f(o);
    const QString file = writeFile(f.path(QStringLiteral("a.fr3")), ordersReport());
    ASSERT_TRUE(f.window->openReport(file));
    EXPECT_FALSE(f.window->action(QStringLiteral("fileSave"))->isEnabled());
    EXPECT_FALSE(f.window->action(QStringLiteral("fileSaveAs"))->isEnabled());
    EXPECT_EQ(f.window->statusLabel()->text(), o.saveDeniedHint);
    f.canvas()->setSelection({f.report.model().find(QStringLiteral("mCustomer"))});
    f.key(Qt::Key_Delete);
    // The save shortcut is typed as a user would, and save() is then called directly. Neither
    // writes the file.
    QTest::keyClick(f.window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(f.window->save());
    EXPECT_EQ(readFile(file), ordersReport());
    f.window->close();
    // With saving refused, closing does not ask about the deleted memo; the window just closes.
    EXPECT_FALSE(f.window->isVisible()) << "nothing to ask: the changes cannot be saved";
}

TEST(DesignerScript, SyntaxErrorsShowTheirPlace)
{
    DesignerFixture f;
    f.trigger("fileNew");
    f.window->pageTabs()->setCurrentIndex(f.window->pageTabs()->count() - 1);
    QPlainTextEdit* code = f.window->scriptEditor();
    // Replaces the whole script by typing each line followed by Return, as a user would.
    const auto type = [code](const QStringList& lines) {
        code->selectAll();
        QTest::keyClick(code, Qt::Key_Delete);
        for (const QString& l : lines) {
            QTest::keyClicks(code, l);
            QTest::keyClick(code, Qt::Key_Return);
        }
    };
    type({QStringLiteral("begin"), QStringLiteral("  x := ;"), QStringLiteral("end.")});
    EXPECT_FALSE(f.window->checkScript());
    // The error is on the second line, so the cursor's zero-based block number is 1, and the
    // status bar reads "Script error at 2:".
    EXPECT_EQ(code->textCursor().blockNumber(), 1) << "the cursor stands on the line of the error";
    EXPECT_TRUE(f.window->statusLabel()->text().startsWith(QStringLiteral("Script error at 2:"))) << f.window->statusLabel()->text().toStdString();
    type({QStringLiteral("procedure P;"), QStringLiteral("begin"), QStringLiteral("  MasterData1.Visible := True;"),
          QStringLiteral("end;"), QStringLiteral("begin"), QStringLiteral("end.")});
    // MasterData1 does not exist until the band is added on the first page, so the check would
    // fail without this step.
    f.window->pageTabs()->setCurrentIndex(0); // the script names a band made there
    f.trigger("bandTfrxMasterData");
    EXPECT_TRUE(f.window->checkScript()) << f.window->statusLabel()->text().toStdString();
    // The stored script has CRLF line ends, one after each typed line, the last one included.
    EXPECT_EQ(f.report.ScriptText(), QStringLiteral("procedure P;\r\nbegin\r\n  MasterData1.Visible := True;\r\nend;\r\nbegin\r\nend.\r\n"));
}

TEST(DesignerPages, PagesAreAddedSizedAndDeleted)
{
    DesignerFixture f;
    f.trigger("fileNew");
    f.trigger("pageAdd");
    // A new report has one page and the code tab; adding a page makes three tabs.
    EXPECT_EQ(f.window->pageTabs()->count(), 3) << "two pages and the code";
    EXPECT_TRUE(f.window->pageTabs()->isVisible());
    // The tab bar must be laid out with real height, not just be visible.
    EXPECT_GT(f.window->pageTabs()->height(), 10) << f.window->pageTabs()->geometry().height();
    EXPECT_EQ(f.window->pageTabs()->tabText(1), QStringLiteral("Page2"));
    Node* page = f.canvas()->page();
    ASSERT_EQ(page->name(), QStringLiteral("Page2"));
    // With nothing selected the inspector shows the current page, so page properties can be typed
    // at once.
    EXPECT_EQ(f.inspector()->node(), page) << "with nothing selected the page is inspected";
    // Landscape sets the paper to 297 wide and 210 high, as the next two checks show.
    f.typeProperty(QStringLiteral("Orientation"), QStringLiteral("poLandscape"));
    EXPECT_EQ(page->attr(QStringLiteral("PaperWidth")), QStringLiteral("297"));
    EXPECT_EQ(page->attr(QStringLiteral("PaperHeight")), QStringLiteral("210"));
    // Choosing this paper size while in landscape gives a width of 210, which the message reads as
    // A5 across.
    f.typeProperty(QStringLiteral("PaperSize"), QStringLiteral("11"));
    EXPECT_EQ(page->attr(QStringLiteral("PaperWidth")), QStringLiteral("210")) << "A5 across";
    f.typeProperty(QStringLiteral("Columns"), QStringLiteral("2"));
    EXPECT_EQ(page->attr(QStringLiteral("Columns")), QStringLiteral("2"));
    // Deleting the current page leaves one page and the code tab.
    f.trigger("pageDelete");
    EXPECT_EQ(f.window->pageTabs()->count(), 2);
    // A second delete is refused with a message, because a report keeps at least one page.
    f.trigger("pageDelete");
    EXPECT_EQ(f.window->pageTabs()->count(), 2) << "the last page stays";
    EXPECT_TRUE(f.boxes().contains(QStringLiteral("at least one page")));
}

TEST(DesignerObjects, QRCodeFromThePaletteIsSavedAndReadable)
{
    DesignerFixture f;
    f.trigger("fileNew");
    f.trigger("bandTfrxReportTitle");
    Node* title = f.canvas()->selection().first();
    // Makes the title tall enough for the code to be placed inside it.
    f.typeProperty(QStringLiteral("Height"), QStringLiteral("200"));
    f.trigger("insertTfrxQRcode");
    // With the palette action armed, one click on the title places the object there and selects
    // it.
    QTest::mouseClick(f.canvas()->viewport(), Qt::LeftButton, {}, f.canvas()->viewportPoint(title, {20, 20}));
    QApplication::processEvents();
    ASSERT_EQ(f.canvas()->selection().size(), 1);
    Node* qr = f.canvas()->selection().first();
    EXPECT_EQ(qr->className, QStringLiteral("TfrxQRcode"));
    EXPECT_FALSE(f.window->action(QStringLiteral("insertTfrxQRcode"))->isChecked()) << "one click places one";
    f.typeProperty(QStringLiteral("Text"), QStringLiteral("Kestro designer"));
    f.typeProperty(QStringLiteral("CodeParams.PixelSize"), QStringLiteral("4"));
    const QString file = f.path(QStringLiteral("qr.fr3"));
    ASSERT_TRUE(f.window->saveAs(file));
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromFile(file));
    Node* saved = r.model().find(qr->name());
    ASSERT_NE(saved, nullptr);
    // Margin and Encoding were never typed, yet the saved file holds them, as 2 and qrAuto.
    EXPECT_EQ(saved->attr(QStringLiteral("CodeParams.Margin")), QStringLiteral("2"));
    EXPECT_EQ(saved->attr(QStringLiteral("CodeParams.PixelSize")), QStringLiteral("4"));
    EXPECT_EQ(saved->attr(QStringLiteral("CodeParams.Encoding")), QStringLiteral("qrAuto"));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    const QString png = f.path(QStringLiteral("qr.png"));
    ASSERT_TRUE(r.exportImages(png, "PNG", 150, false)) << r.errorText().toStdString();
    QString image = png;
    // The exported image may be named with a page number, so the numbered name is tried when the
    // plain one is missing.
    if (!QFile::exists(image)) image = f.path(QStringLiteral("qr1.png"));
    // zbarimg reads the code back from the image, proving the printed code holds the typed text.
    EXPECT_EQ(report::test::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), image}).trimmed(),
              QStringLiteral("QR-Code:Kestro designer"));
}

TEST(DesignerData, FunctionsByCategoryAndVariablesByCategory)
{
    DesignerFixture f;
    // Functions added under the categories "ctDate" and "ctMath" appear in "Date and time" and
    // "Mathematics". "Database" gets a category of its own, listed last.
    f.report.AddFunction(QStringLiteral("function SQLExecute(SQL: string): Variant"), QStringLiteral("Database"));
    f.report.AddFunction(QStringLiteral("function WeekOfTheYear(D: TDateTime): Integer"), QStringLiteral("ctDate"));
    f.report.AddFunction(QStringLiteral("function Power(Base, Exponent: Extended): Extended"), QStringLiteral("ctMath"));
    f.report.addCategory(QStringLiteral("Components"));
    f.report.setVariable(QStringLiteral("eName"), QStringLiteral("'A'"));
    // The tree was filled when the window was made, so it is refreshed to show the functions,
    // category and variable added after that.
    f.window->dataTree()->refresh();
    QTreeWidgetItem* functions = f.window->dataTree()->functionsRoot();
    QStringList categories;
    for (int i = 0; i < functions->childCount(); ++i) categories << functions->child(i)->text(0);
    EXPECT_EQ(categories, (QStringList{QStringLiteral("Date and time"), QStringLiteral("String"), QStringLiteral("Mathematics"),
                                       QStringLiteral("Conversion"), QStringLiteral("Other"), QStringLiteral("Database")}));
    EXPECT_EQ(functions->child(0)->child(0)->text(0), QStringLiteral("WeekOfTheYear"));
    EXPECT_EQ(functions->child(2)->child(0)->text(0), QStringLiteral("Power"));
    EXPECT_EQ(functions->child(5)->child(0)->text(0), QStringLiteral("SQLExecute"));
    QTreeWidgetItem* cat = DataTree::child(f.window->dataTree()->variablesRoot(), QStringLiteral("Components"));
    ASSERT_NE(cat, nullptr);
    // The insert role holds what gets inserted into a memo: the variable's name in brackets.
    EXPECT_EQ(cat->child(0)->data(0, DataTree::kInsertRole).toString(), QStringLiteral("[eName]"));
}

} // namespace

namespace {

TEST(DesignerEditing, MemoEditorInsertsFieldsAtTheCursor)
{
    DesignerFixture f;
    ASSERT_TRUE(f.window->openReport(writeFile(f.path(QStringLiteral("a.fr3")), ordersReport())));
    Node* a = f.report.model().find(QStringLiteral("mCustomer"));
    bool seen = false;
    // The memo editor is modal, so the double click below does not return until it closes. A timer
    // running inside the modal loop does the typing and clicks the OK button.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* e = qobject_cast<MemoEditor*>(QApplication::activeModalWidget());
        // Waits quietly until the editor is the active modal widget.
        if (!e) return;
        // Stopped at once so the body runs only once, even though it keeps the modal loop busy.
        poll.stop();
        seen = true;
        e->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(e->editor(), QStringLiteral(" paid "));
        DataTree* tree = e->tree();
        QTreeWidgetItem* amount = DataTree::child(DataTree::child(tree->dataRoot(), QStringLiteral("Report")), QStringLiteral("amount"));
        ASSERT_NE(amount, nullptr);
        // The click selects the amount column; the double click then inserts it where the cursor
        // stands, after " paid ".
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(amount).center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(amount).center());
        QPushButton* ok = e->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    poll.start();
    QTest::mouseDClick(f.canvas()->viewport(), Qt::LeftButton, {}, f.canvas()->viewportPoint(a, {10, 10}));
    QApplication::processEvents();
    // Proves the timer found the editor, so the text check below is not passing by chance.
    EXPECT_TRUE(seen);
    EXPECT_EQ(a->attr(QStringLiteral("Text")), QStringLiteral("[Report.\"customer\"] paid [Report.\"amount\"]"));
    f.trigger("editUndo"); // the model is read again: nodes are new
    // Undo reads the model again and the old pointer a is stale, so the memo is looked up again by
    // name.
    EXPECT_EQ(f.report.model().find(QStringLiteral("mCustomer"))->attr(QStringLiteral("Text")), QStringLiteral("[Report.\"customer\"]"));
}

} // namespace

TEST(DesignerPalette, EveryWindowShowsEachKindWithItsOwnIcon)
{
    // the icons are drawn once for the process: a second window shows them too
    const QStringList kinds{QStringLiteral("TfrxMemoView"), QStringLiteral("TfrxPictureView"), QStringLiteral("TfrxLineView")};
    QList<QImage> first;
    // Two fixtures in turn. The first records each icon and the second must show the same images.
    for (int window = 0; window < 2; ++window) {
        DesignerFixture f;
        for (int i = 0; i < kinds.size(); ++i) {
            const QImage image = f.window->action(QStringLiteral("insert") + kinds[i])->icon().pixmap(16, 16).toImage();
            ASSERT_FALSE(image.isNull()) << kinds[i].toStdString();
            if (window == 0) first << image;
            else EXPECT_EQ(image, first[i]) << kinds[i].toStdString();
        }
    }
    // Neighbouring kinds must have icons that differ from each other, not one shared picture.
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
}

// A flag the file leaves out reads as the engine reads it: objects and
// bands print unless Visible says otherwise, memos wrap.
TEST(DesignerEditing, FlagsLeftOutShowTheirDefaultAndToggleFromThere)
{
    DesignerFixture f;
    ASSERT_TRUE(f.window->openReport(writeFile(f.path(QStringLiteral("a.fr3")), ordersReport())));
    Node* a = f.report.model().find(QStringLiteral("mCustomer"));
    // The file does not set Visible on this memo, so the inspector must show the default.
    ASSERT_FALSE(a->has(QStringLiteral("Visible")));
    f.canvas()->setSelection({a});
    PropertyPanel* in = f.inspector();
    for (const char* name : {"Visible", "WordWrap"}) {
        const int row = in->rowOf(QLatin1String(name));
        ASSERT_GE(row, 0) << name;
        EXPECT_EQ(in->item(row, 1)->checkState(), Qt::Checked) << name;
        EXPECT_EQ(in->item(row, 1)->text(), QStringLiteral("True")) << name;
    }
    // A flag that is off by default shows unchecked when the file leaves it out.
    EXPECT_EQ(in->item(in->rowOf(QStringLiteral("HideZeros")), 1)->checkState(), Qt::Unchecked);
    f.clickProperty(QStringLiteral("Visible"));
    QTest::keyClick(in, Qt::Key_Space);
    DesignerFixture::settle();
    // Toggling from the default writes the value out explicitly as "False".
    EXPECT_EQ(a->attr(QStringLiteral("Visible")), QStringLiteral("False"));
    // Selecting the band shows its own Visible, still checked, and not the memo's changed value.
    f.canvas()->setSelection({f.report.model().find(QStringLiteral("MasterData1"))});
    EXPECT_EQ(in->item(in->rowOf(QStringLiteral("Visible")), 1)->checkState(), Qt::Checked);
}
