// What the shell adds to project forms: the required-field check, the new
// record reset, the focus step, the tray.

#include "ShellFixture.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbMemo.h"
#include "controls/TdbPanel.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/ShellServices.h"
#include "platform/sql/Connection.h"
#include "shell/FormBase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QSystemTrayIcon>

using namespace kestro;
using namespace kestro::test;

namespace {

// Records each balloon hint instead of showing it, so tests can read its text, the rectangle it
// was anchored to and its hide delay. The point overload pushes an empty QRect, which keeps rects
// index-aligned with hints.
class HintRecorder : public ShellServices {
public:
    // The hint owner is a plain QWidget member, so nothing outside the recorder has to exist.
    QWidget* mainWindow() override { return &owner; }
    void showBalloonHint(const QString& d, int ms, const QRect& around) override { hints << d; rects << around; hideAfter = ms; }
    void showBalloonHint(const QString& d, int ms, const QPoint&) override { hints << d; rects << QRect(); hideAfter = ms; }
    QWidget owner;
    QStringList hints;
    QList<QRect> rects;
    int hideAfter = 0;
};

// Gives the widget's rectangle in screen coordinates, the same form as the anchor rect the
// recorder stores, so the two compare directly.
QRect screenRect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// A form over a table with two required fields (name, qty) and one free one.
struct OrderForm {
    // Declared before form, so the directory holding tables.ini is created first and removed last.
    QTemporaryDir tmp;
    TAForm form;
    TdbEdit* name;
    TdbEdit* note;
    TdbMemo* memo;
    TdbCheckBox* paid;
    HintRecorder shell;

    OrderForm()
    {
        QFile f(tmp.path() + "/tables.ini");
        f.open(QIODevice::WriteOnly);
        // By the cases below, name, memo and paid act as required fields and note as a free one.
        f.write("[orders]\n-name=TEXT\n_note=TEXT\n~memo=TEXT\n+paid=BOOLEAN\n");
        f.close();
        // Each OrderForm loads the schema again and the destructor frees it, so every case in a
        // loop starts from the same tables.
        LoadTablesIni(tmp.path() + "/tables.ini");
        LoadLanguage(false);
        form.setObjectName("frmOrder");
        name = edit("edtName", "name");
        note = edit("edtNote", "note");
        memo = new TdbMemo(&form);
        memo->setObjectName("memMemo");
        memo->setdbTable("orders");
        memo->setdbField("memo");
        // The memo starts filled so it passes the check; only the case that clears it tests an
        // empty memo.
        memo->setText("filled");
        paid = new TdbCheckBox(&form);
        paid->setObjectName("chkPaid");
        paid->setdbTable("orders");
        paid->setdbField("paid");
        // The services are global; the destructor resets them before the shell member is
        // destroyed, so no later code can reach a dead recorder.
        setShellServices(&shell);
    }
    ~OrderForm()
    {
        setShellServices(nullptr);
        FreeSchema();
    }
    // Creates an edit owned by the form, which deletes it, and binds it to orders.<field>.
    TdbEdit* edit(const char* n, const char* field)
    {
        auto* e = new TdbEdit(&form);
        e->setObjectName(n);
        e->setdbTable("orders");
        e->setdbField(field);
        return e;
    }
};

} // namespace

TEST(CheckNotNull, FirstEmptyRequiredControlFailsWithItsHint)
{
    // list holds the control names passed to CheckNotNull, and an empty list checks every control;
    // failing is the control expected to carry the hint, nullptr when the check passes.
    struct Case { const char* name; std::function<void(OrderForm&)> set; QStringList list; bool ok; const char* failing; };
    const Case cases[] = {
        {"required edit empty", [](OrderForm&) {}, {}, false, "edtName"},
        {"all filled", [](OrderForm& f) { f.name->setText("Ann"); }, {}, true, nullptr},
        {"unlisted empty edit is ignored", [](OrderForm&) {}, {"EDTNOTE", "memMemo"}, true, nullptr},
        {"listed by another case", [](OrderForm&) {}, {"EDTNAME"}, false, "edtName"},
        {"free field may stay empty", [](OrderForm& f) { f.name->setText("Ann"); }, {"edtNote"}, true, nullptr},
        {"empty memo on a required field",
         [](OrderForm& f) { f.name->setText("Ann"); f.memo->setText(""); }, {}, false, "memMemo"},
        {"grayed check box on a required field",
         [](OrderForm& f) { f.name->setText("Ann"); f.paid->setState(ctl::cbGrayed); }, {}, false, "chkPaid"},
        {"unticked check box has a value",
         [](OrderForm& f) { f.name->setText("Ann"); f.paid->setState(ctl::cbUnchecked); }, {}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderForm f;
        // The check box starts ticked, so only the cases that change it test its state; grayed
        // counts as empty, while unticked counts as a value.
        f.paid->setState(ctl::cbChecked);
        c.set(f);
        EXPECT_EQ(CheckNotNull(&f.form, c.list), c.ok);
        if (c.failing) {
            // ASSERT stops the case before rects[0] is read when no hint, or more than one, was
            // shown; exactly one hint means checking stops at the first empty control.
            ASSERT_EQ(f.shell.hints, QStringList{Lang.This_Field_is_required});
            EXPECT_EQ(f.shell.rects[0], screenRect(f.form.findChild<QWidget*>(c.failing)));
            EXPECT_EQ(f.shell.hideAfter, 2000);
        } else {
            EXPECT_TRUE(f.shell.hints.isEmpty());
        }
    }
}

TEST(CheckNotNull, AListedMultiSelectComboBoxAlwaysFailsWithABox)
{
    OrderForm f;
    f.name->setText("Ann");
    f.paid->setState(ctl::cbChecked);
    auto* combo = new TdbComboBox(&f.form);
    combo->setObjectName("cmbTags");
    combo->setProperty("MultiSelect", true);
    QTemporaryDir tmp;
    // UI events go to a JSON lines file in tmp, which is how the message box is seen without a
    // dialog appearing.
    Ui::setLogForTests(tmp.path() + "/ui.jsonl", {});
    // The combo is not listed here, so it does not affect the result.
    EXPECT_TRUE(CheckNotNull(&f.form, {"edtName"}));
    // Listed as "cmbtags", a multi-select combo fails and shows an information box logged under
    // frmOrder.cmbTags instead of a balloon hint.
    EXPECT_FALSE(CheckNotNull(&f.form, {"cmbtags"}));
    QFile log(tmp.path() + "/ui.jsonl");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(line.contains("frmOrder.cmbTags")) << line.toStdString();
    EXPECT_TRUE(line.contains("\"information\""));
    EXPECT_TRUE(f.shell.hints.isEmpty());
    // Resets the log before tmp's directory is removed at the end of the scope.
    Ui::setLogForTests(QString(), {});
}

TEST(NewRecordPrepare, DefaultsAndSaveButtonsLinkedToTheParent)
{
    struct Case { QString def; QString shown; };
    // A numeric default is applied as its value; a non-numeric one such as "abc" leaves 0.
    for (const Case& c : {Case{"12.5", "12.50"}, Case{"abc", "0.00"}}) {
        OrderForm f;
        auto* amount = f.edit("edtAmount", "amount");
        amount->setdbCurrency(true);
        amount->setProperty("dbAccuracy", 2);
        amount->setdbDefaultValue(c.def);
        f.note->setdbDefaultValue("fresh");
        // "old" must be replaced by the default "fresh", so the reset overwrites text that is
        // already there.
        f.note->setText("old");
        f.paid->setdbDefaultState(ctl::cbGrayed);
        auto* save = new TdbButton(&f.form);
        save->setProperty("dbActionType", "adbSaveRecord");
        // A save button that points at record 7 must be turned to a new record, shown by the id
        // becoming -1.
        save->setProperty("dbGeneralTableId", 7);
        auto* fresh = new TdbButton(&f.form);
        fresh->setProperty("dbActionType", "adbNewRecord");
        fresh->setProperty("dbParentTable", "customers");
        // After this call, save buttons carry the parent table and id given here (customers, 3),
        // and new-record buttons lose their parent table.
        NewRecordPrepare(&f.form, "customers", 3);
        EXPECT_DOUBLE_EQ(amount->property("Value").toDouble(), c.def == "abc" ? 0.0 : 12.5);
        EXPECT_EQ(f.note->property("Text").toString(), "fresh");
        EXPECT_EQ(f.paid->State(), ctl::cbGrayed);
        EXPECT_EQ(save->property("dbGeneralTableId").toInt(), -1);
        EXPECT_EQ(save->property("dbParentTable").toString(), "customers");
        EXPECT_EQ(save->property("dbParentTableId").toInt(), 3);
        EXPECT_TRUE(fresh->property("dbParentTable").toString().isEmpty());
    }
}

TEST(FormBase, TrayTipIsTheCaptionCutTo127)
{
    // A 200-character caption is cut to 127; shorter captions pass unchanged.
    EXPECT_EQ(trayTip(QString(200, u'a')).size(), 127);
    EXPECT_EQ(trayTip("Orders"), "Orders");
}

TEST(FormBase, MinimizingToTrayHidesEveryFormAndTheIconRestoresEachOne)
{
    TAForm a, b, hidden;
    a.setMinimizeToTray(true);
    installFormBehaviour(&a);
    a.show();
    b.show();
    // hidden stays hidden after the restore, which shows that the icon restores only the forms
    // that were visible before.
    hidden.hide();
    a.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
    auto* icon = a.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    // Emitting activated with Trigger acts as a click on the tray icon.
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(b.isVisible());
    EXPECT_FALSE(hidden.isVisible());
    // The icon is removed with a deferred delete, so posted deletions must run before checking
    // that it is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(a.findChild<QSystemTrayIcon*>(), nullptr);
}

// Without setMinimizeToTray, minimizing hides no other form and creates no tray icon.
TEST(FormBase, MinimizingWithoutTrayIsPlain)
{
    TAForm a, b;
    installFormBehaviour(&a);
    a.show();
    b.show();
    a.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(a.findChild<QSystemTrayIcon*>(), nullptr);
}

TEST(FormBase, SetFocusNextControlFollowsTheTabOrder)
{
    TAForm form;
    auto* first = new TdbEdit(&form);
    auto* second = new TdbEdit(&form);
    auto* third = new TdbEdit(&form);
    // The tab order runs first, third, second, unlike the creation order, so the next control
    // after first must be third.
    QWidget::setTabOrder(first, third);
    QWidget::setTabOrder(third, second);
    form.show();
    QApplication::setActiveWindow(&form);
    first->setFocus();
    SetFocusNextControl(&form);
    // Focus may land on a child widget inside third, so either counts.
    EXPECT_TRUE(third->hasFocus() || third->isAncestorOf(QApplication::focusWidget()));
}

TEST(FormBase, OwnedComponentsInTheOrderTheyWereMade)
{
    TAForm form;
    auto* panel = new TdbPanel(&form);
    panel->setObjectName("pnl");
    auto* inner = new TdbEdit(panel);
    inner->setObjectName("edtInner");
    auto* after = new TdbEdit(&form);
    after->setObjectName("edtAfter");
    QStringList names;
    for (QObject* o : OwnedComponents(&form))
        names << o->objectName();
    // The walk is depth-first with each parent before its children: the panel, then its edit, then
    // the later edit.
    EXPECT_EQ(names, (QStringList{"pnl", "edtInner", "edtAfter"}));
}

TEST(NewRecordPrepare, CounterShowsTheNextValueOfItsTable)
{
    ProjectFolder p;
    // With begin value 100 and an empty table the counter shows 100; after rows 100 and 104 it
    // shows 105, one past the largest.
    p.write("tables.ini", "[orders]\n*record_count=100\n_qty=INTEGER\n");
    p.setMainForm("", "<TdbEditCount Name=\"edtNo\" dbTable=\"orders\" dbBeginValue=\"100\"/>");
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    auto* counter = s.mainWindow()->findChild<QObject*>("edtNo");
    ASSERT_NE(counter, nullptr);
    // An empty parent table and -1 pass no parent record.
    NewRecordPrepare(s.mainWindow(), QString(), -1);
    EXPECT_EQ(counter->property("Text").toString(), "100");
    SQLConnection->execute("INSERT INTO orders (record_count, qty) VALUES (100, 1), (104, 2)");
    NewRecordPrepare(s.mainWindow(), QString(), -1);
    EXPECT_EQ(counter->property("Text").toString(), "105");
}

TEST(NewRecordPrepare, ComboBoxDefaultPicksThatRecordWithOrWithoutAnEmptyFirstItem)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty first item" : "no empty item");
        ProjectFolder p;
        p.setMainForm("", QStringLiteral("<TdbComboBox Name=\"cmb\" dbForeignKey=\"customers\" dbField=\"name\" "
                                         "dbDefaultID=\"2\" FirstEmptyItem=\"%1\"/>")
                              .arg(empty ? "True" : "False"));
        Startup& s = p.start();
        ASSERT_EQ(s.end(), InitEnd::Completed);
        // Rows are inserted after startup, so dbUpdate is invoked to reload the combo's list.
        SQLConnection->execute("INSERT INTO customers (id, name) VALUES (11, 'Ann'), (12, 'Bob'), (13, 'Cid')");
        QObject* cmb = s.mainWindow()->findChild<QObject*>("cmb");
        ASSERT_NE(cmb, nullptr);
        QMetaObject::invokeMethod(cmb, "dbUpdate");
        NewRecordPrepare(s.mainWindow(), QString(), -1);
        // dbDefaultID 2 selects the second record, id 12 of 11, 12 and 13, whether or not an empty
        // first item comes before it.
        EXPECT_EQ(cmb->property("dbItemID").toInt(), 12);
    }
}

TEST(OwnedComponents, ControlsOfDialogsTheFormParentsAreNotTheForms)
{
    TAForm form;
    auto* panel = new TdbPanel(&form);
    auto* edit = new TdbEdit(panel);
    // The main window parents the fixed dialogs; their controls are theirs.
    auto* dialog = new QDialog(&form);
    auto* foreign = new TdbEdit(dialog);
    // The dialog is a child of the form, but the controls inside it are not counted as the form's
    // components.
    const QList<QObject*> owned = kestro::OwnedComponents(&form);
    EXPECT_TRUE(owned.contains(panel));
    EXPECT_TRUE(owned.contains(edit));
    EXPECT_FALSE(owned.contains(foreign));
}
