// The checkable combo box and the lookup combo box: captions and counts,
// the lookup SELECT for each kind of filter (captured from the sql layer and
// run on real SQLite and MariaDB), selection after a refill, free SQL and
// search as you type.

#include "Fixtures.h"
#include "Input.h"
#include "Printers.h"

#include "controls/ListSharing.h"
#include "controls/TAForm.h"
#include "controls/TCheckComboBox.h"
#include "controls/TdbComboBox.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <functional>
#include <QFile>
#include <QLineEdit>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Collects each item's text in index order, so a whole list can be compared in one expectation; an
// empty box gives an empty list.
QStringList items(const QComboBox& c)
{
    QStringList out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemText(i);
    return out;
}

// Adds "E", "A", "B" and "C", then turns on multi-select; the tests treat index 0 as the entry
// that checks all, so the records sit at indexes 1 to 3. Returning the same pointer lets a caller
// chain another addItem, as the caption test does.
TCheckComboBox* fourItems(TCheckComboBox* c)
{
    c->addItems({QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    c->setMultiSelect(true);
    return c;
}

} // namespace

// Checking index 0 ticks indexes 1 to 3, yet Caption joins only the record items with commas, so
// "E" never appears and the caption is "A,B,C". Unchecking index 0 clears every item again, and a
// single tick on index 2 then shows just "B".
TEST(TCheckComboBox, FirstItemChecksAllAndIsLeftOutOfCaption)
{
    TCheckComboBox c;
    fourItems(&c);
    c.SetChecked(0, true);
    EXPECT_TRUE(c.GetChecked(1) && c.GetChecked(2) && c.GetChecked(3));
    EXPECT_EQ(c.Caption(), QStringLiteral("A,B,C"));
    // The "all" item is not counted twice: three records are selected.
    EXPECT_EQ(c.SelectedCount(), 3);
    c.SetChecked(0, false);
    EXPECT_EQ(c.Caption(), QString());
    EXPECT_EQ(c.SelectedCount(), 0);
    c.SetChecked(2, true);
    EXPECT_EQ(c.Caption(), QStringLiteral("B"));
    EXPECT_EQ(c.SelectedCount(), 1);
}

// Each case starts with "B" ticked and then writes a caption; the expected vector covers five
// items: E, A, B, C and "Two words". Traces: "A C" splits on the space as "A,C" does and ticks
// indexes 1 and 3. "b" matches "B" without case. The quoted "\"Two words\"" keeps its space and
// ticks index 4. Unquoted "Two words" becomes two unknown words and ticks nothing. An empty
// caption unticks all.
TEST(TCheckComboBox, CaptionWriterChecksByText)
{
    struct Case { const char* caption; QVector<bool> checked; const char* result; };
    const Case cases[] = {
        {"A,C", {false, true, false, true, false}, "A,C"},
        {"A C", {false, true, false, true, false}, "A,C"},
        {"b", {false, false, true, false, false}, "B"},
        {"\"Two words\"", {false, false, false, false, true}, "Two words"},
        {"Two words", {false, false, false, false, false}, ""},
        {"", {false, false, false, false, false}, ""},
    };
    for (const Case& k : cases) {
        // Names the caption in any failure, since one loop runs every case.
        SCOPED_TRACE(k.caption);
        TCheckComboBox c;
        fourItems(&c)->addItem(QStringLiteral("Two words"));
        // Ticking "B" first shows that setCaption replaces the whole state: "B" ends unticked in
        // every case whose caption does not name it.
        c.SetChecked(2, true);
        c.setCaption(QString::fromLatin1(k.caption));
        for (int i = 0; i < c.count(); ++i)
            EXPECT_EQ(c.GetChecked(i), k.checked[i]) << i;
        EXPECT_EQ(c.Caption(), QString::fromLatin1(k.result));
    }
}

// changed is emitted only when a state really changes. The repeated SetChecked(1, true) and the
// repeated SetAllCheckBoxes(true) add nothing, so the count goes 1 and then 2.
TEST(TCheckComboBox, SameStateFiresNoChange)
{
    TCheckComboBox c;
    fourItems(&c);
    int changes = 0;
    QObject::connect(&c, &TCheckComboBox::changed, [&changes] { ++changes; });
    c.SetChecked(1, true);
    c.SetChecked(1, true);
    EXPECT_EQ(changes, 1);
    c.SetAllCheckBoxes(true);
    c.SetAllCheckBoxes(true);
    EXPECT_EQ(changes, 2);
    // An index past the items throws std::out_of_range instead of being ignored.
    EXPECT_THROW(c.SetChecked(9, true), std::out_of_range);
}

TEST(TCheckComboBox, ClickInTheOpenListTogglesAndKeepsItOpen)
{
    TCheckComboBox c;
    fourItems(&c);
    c.resize(120, 24);
    c.show();
    // The box must be shown with its popup open before the view lays out rows; visualRect of row 2
    // then gives the point to click.
    c.showPopup();
    QAbstractItemView* v = c.view();
    const QRect r = v->visualRect(v->model()->index(2, 0));
    input::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(c.GetChecked(2));
    // The list stays open after a click, so several items can be toggled in one opening; the
    // second click on the same point unticks the item.
    EXPECT_TRUE(v->isVisible());
    input::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(c.GetChecked(2));
    c.hidePopup();
}

// With no current index, text typed into the edit part is dropped once focus leaves: currentText
// comes back empty rather than "nothing". After index 1 is selected, the edit shows its text.
TEST(TCheckComboBox, SingleSelectTextFollowsTheSelectedItem)
{
    TCheckComboBox c;
    c.addItems({QStringLiteral("one"), QStringLiteral("two")});
    c.setEditable(true);
    c.setCurrentIndex(-1);
    c.lineEdit()->setText(QStringLiteral("nothing"));
    input::unfocus(&c);
    EXPECT_EQ(c.currentText(), QString());
    c.setCurrentIndex(1);
    input::unfocus(&c);
    EXPECT_EQ(c.lineEdit()->text(), QStringLiteral("two"));
}

// With auto width, the dropped list is never narrower than the control. Two one-letter items give
// exactly the control's 200, while an 80-character item widens it past 200. The popup is hidden
// before the item is added, so the next showPopup measures again.
TEST(TCheckComboBox, AutoWidthNeverNarrowerThanTheControl)
{
    TCheckComboBox c;
    c.addItems({QStringLiteral("a"), QStringLiteral("b")});
    c.setAutoWidth(true);
    c.resize(200, 24);
    c.show();
    c.showPopup();
    EXPECT_EQ(c.droppedWidth(), 200);
    c.hidePopup();
    c.addItem(QString(80, u'W'));
    c.showPopup();
    EXPECT_GT(c.droppedWidth(), 200);
    c.hidePopup();
}

// Two orders are checked. A font set before the popup view first appears must still reach that
// view. A font set after sizeHint was first taken must give a wider hint, so the earlier measure
// is not kept.
TEST(TCheckComboBox, FontReachesTheListAndTheSizeHint)
{
    const QStringList texts{QStringLiteral("a rather long item text")};
    QFont big;
    big.setPointSize(20);
    // Changed before the list exists.
    TCheckComboBox c;
    c.addItems(texts);
    c.setFont(big);
    c.show();
    c.showPopup();
    EXPECT_EQ(c.view()->font().pointSize(), 20);
    c.hidePopup();
    // Changed after the box was measured.
    TCheckComboBox measured;
    measured.addItems(texts);
    const int width = measured.sizeHint().width();
    measured.setFont(big);
    EXPECT_GT(measured.sizeHint().width(), width);
}

// The default style is csDropDownList. Multi-select switches it to csDropDown so that a line edit
// exists for the caption, and that edit is read-only, so the caption cannot be typed.
TEST(TdbComboBox, MultiSelectMakesItADropDownWithAReadOnlyEditPart)
{
    TdbComboBox cb;
    EXPECT_EQ(cb.Style(), ctl::csDropDownList);
    cb.setMultiSelect(true);
    EXPECT_EQ(cb.Style(), ctl::csDropDown);
    ASSERT_TRUE(cb.lineEdit());
    EXPECT_TRUE(cb.lineEdit()->isReadOnly());
}

// The referenced table comes from the foreign key. "orders.id_customers" gives "customers", taken
// from the field after "id_", and trailing digits are dropped, so "id_customers12" also gives
// "customers". "customers.id" uses the part before the dot. In every case the short name is the
// text after the dot. Without a dot, the whole text serves as both table and short name, and empty
// input gives empty results.
TEST(TdbComboBox, ReferencedTableFromTheForeignKey)
{
    struct Case { const char* fk; const char* table; const char* shortName; };
    const Case cases[] = {
        {"orders.id_customers", "customers", "id_customers"}, {"customers.id", "customers", "id"},
        {"customers.ID", "customers", "ID"}, {"orders.id_customers2", "customers", "id_customers2"},
        {"orders.id_customers12", "customers", "id_customers12"}, {"customers", "customers", "customers"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        TdbComboBox cb;
        cb.setdbForeignKey(QString::fromLatin1(c.fk));
        EXPECT_EQ(cb.dbGetTableName(), QString::fromLatin1(c.table)) << c.fk;
        EXPECT_EQ(cb.dbForeignKeyShort(), QString::fromLatin1(c.shortName)) << c.fk;
    }
}

// --- on real databases ---------------------------------------------------------

namespace {

// Definitions the test project is built from. The balance prefix and suffix lines show up in the
// currency test, and the doubled expression shows up in the calculated-field filter test.
const char* const tablesIni = R"ini([countries]
-name=TEXT

[customers]
-first=TEXT
-last=TEXT
_active=INTEGER
+id_countries=countries
_balance=CURRENCY
@1balance=$
@2balance="( USD)"
%doubled=customers.active * 2
)ini";

// Runs each test once per database listed at the end of the file. SetUp builds fresh tables and
// rows every time, so no test sees another test's changes.
class LookupOnDatabase : public ::testing::TestWithParam<TestProject::Db> {
protected:
    void SetUp() override
    {
        project = std::make_unique<TestProject>(GetParam(), QString::fromLatin1(tablesIni));
        project->exec(QStringLiteral("CREATE TABLE countries (id INTEGER PRIMARY KEY, name VARCHAR(40))"));
        project->exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, first VARCHAR(40), "
                                     "last VARCHAR(40), active INTEGER, id_countries INTEGER, balance DOUBLE)"));
        project->exec(QStringLiteral("INSERT INTO countries VALUES (1, 'France'), (2, 'Spain')"));
        // Ids 1 to 4 in this order. Joanne is the only inactive customer and has a NULL balance;
        // ANNE is the only one in country 2. The doubled apostrophe stores "O'Hara".
        project->exec(QStringLiteral("INSERT INTO customers VALUES (1, 'Anna', 'Smith', 1, 1, 1234.5), "
                                     "(2, 'Joanne', 'Brown', 0, 1, NULL), (3, 'ANNE', 'Lee', 1, 2, 7), "
                                     "(4, 'Bob', 'O''Hara', 1, 1, 0)"));
        // The current user is reset here and in TearDown, so a role or admin flag set by one test
        // never reaches the next.
        kestro::CurrentUser() = kestro::TUserState{};
        form = std::make_unique<TAForm>();
        form->setObjectName(QStringLiteral("frmTest"));
        // The form owns the combo as its parent, so form.reset() deletes it; the raw pointer is
        // dead after TearDown. The names frmTest and cmbCustomer reappear in the error-log test.
        combo = new TdbComboBox(form.get());
        combo->setObjectName(QStringLiteral("cmbCustomer"));
        combo->setdbForeignKey(QStringLiteral("orders.id_customers"));
        combo->setdbField(QStringLiteral("first"));
    }
    void TearDown() override
    {
        // The form and its boxes are destroyed before the project, so no box outlives the database
        // it reads.
        form.reset();
        project.reset();
        kestro::CurrentUser() = kestro::TUserState{};
    }
    // The statement text with Q standing for the identifier quote.
    QString q(const char* text) const { return QString::fromLatin1(text).replace(u'Q', project->quote()); }
    // SqlTrace records the statements run while it lives. value(0) returns an empty string when
    // dbUpdate ran none, which the parent test relies on.
    QString refill()
    {
        SqlTrace trace;
        combo->dbUpdate();
        return trace.statements.value(0);
    }

    std::unique_ptr<TestProject> project;
    std::unique_ptr<TAForm> form;
    TdbComboBox* combo = nullptr;
};

} // namespace

// Index 0 is the empty item with id -1, and records follow in table order, so index 4 is id 4.
// With nothing selected, sqlValue is the literal NULL. Selecting id 3 shows "ANNE", while an
// unknown id such as 99 leaves no selection.
TEST_P(LookupOnDatabase, OneFieldListsItWithTheEmptyItemFirst)
{
    EXPECT_EQ(refill(), q("SELECT id, QcustomersQ.QfirstQ FROM QcustomersQ"));
    EXPECT_EQ(items(*combo), (QStringList{"", "Anna", "Joanne", "ANNE", "Bob"}));
    EXPECT_EQ(combo->dbIndexToID(0), -1);
    EXPECT_EQ(combo->dbIndexToID(4), 4);
    EXPECT_EQ(combo->dbItemID(), -1);
    EXPECT_EQ(combo->sqlValue(), QStringLiteral("NULL"));
    combo->setdbItemID(3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("ANNE"));
    EXPECT_EQ(combo->sqlValue(), QStringLiteral("3"));
    combo->setdbItemID(99);
    EXPECT_EQ(combo->dbItemID(), -1);
}

// Each kind of cell a lookup may list, as the box shows it: text (also
// beyond ASCII), a number as its digits, NULL as an empty item.
TEST_P(LookupOnDatabase, ListsEachKindOfCellAsItsText)
{
    // Country 3 has a NULL name, so it becomes an empty item that still carries id 3.
    project->exec(QStringLiteral("INSERT INTO countries VALUES (3, NULL), (4, 'C\u00f4te d''Ivoire')"));
    combo->setdbForeignKey(QStringLiteral("orders.id_countries"));
    combo->setdbField(QStringLiteral("name"));
    refill();
    EXPECT_EQ(items(*combo), (QStringList{"", "France", "Spain", "", QStringLiteral("C\u00f4te d'Ivoire")}));
    EXPECT_EQ(combo->dbIndexToID(3), 3);
    EXPECT_EQ(combo->dbIndexToID(4), 4);

    combo->setdbForeignKey(QStringLiteral("orders.id_customers"));
    // The integer column lists as its digits: the active flags 1, 0, 1 and 1.
    combo->setdbField(QStringLiteral("active"));
    refill();
    EXPECT_EQ(items(*combo), (QStringList{"", "1", "0", "1", "1"}));
}

// The parent box is found by name without case ("CMBCOUNTRY" vs "cmbCountry"). Its selected id 1
// adds "(id_countries = 1)" after the user filter, each part in parentheses and joined by AND. The
// template "{first} {last}" selects both columns. Trace: active customers in France are Anna Smith
// and Bob O'Hara, and sorting by last name puts O'Hara before Smith; descending order appends DESC
// and flips them.
TEST_P(LookupOnDatabase, TemplateFilterParentAndOrder)
{
    auto* parent = new TdbComboBox(form.get());
    parent->setObjectName(QStringLiteral("cmbCountry"));
    parent->setdbForeignKey(QStringLiteral("countries.id"));
    parent->setdbField(QStringLiteral("name"));
    parent->dbUpdate();
    parent->setdbItemID(1);
    combo->setdbField(QStringLiteral("{first} {last}"));
    combo->setdbFilter(QStringLiteral("active = 1"));
    combo->setdbParentCombo(QStringLiteral("CMBCOUNTRY"));
    combo->setdbSortField(QStringLiteral("last"));
    EXPECT_EQ(refill(), q("SELECT id, QcustomersQ.QfirstQ,QcustomersQ.QlastQ FROM QcustomersQ WHERE (active = 1) "
                          "AND (id_countries = 1) ORDER BY QlastQ"));
    EXPECT_EQ(items(*combo), (QStringList{"", "Bob O'Hara", "Anna Smith"}));
    combo->setdbSortAsc(false);
    EXPECT_EQ(refill(), q("SELECT id, QcustomersQ.QfirstQ,QcustomersQ.QlastQ FROM QcustomersQ WHERE (active = 1) "
                          "AND (id_countries = 1) ORDER BY QlastQ DESC"));
    EXPECT_EQ(items(*combo), (QStringList{"", "Anna Smith", "Bob O'Hara"}));
}

// The parent exists but was never filled, so nothing is selected. The refill then runs no
// statement, and the five items from the earlier dbUpdate stay.
TEST_P(LookupOnDatabase, ParentWithoutSelectionKeepsTheItems)
{
    auto* parent = new TdbComboBox(form.get());
    parent->setObjectName(QStringLiteral("cmbCountry"));
    parent->setdbForeignKey(QStringLiteral("countries.id"));
    parent->setdbField(QStringLiteral("name"));
    combo->dbUpdate();
    combo->setdbParentCombo(QStringLiteral("cmbCountry"));
    EXPECT_EQ(refill(), QString());
    EXPECT_EQ(combo->count(), 5);
}

TEST_P(LookupOnDatabase, CalculatedFieldInTheFilter)
{
    // A {name} naming a calculated field is replaced by its expression, so no brace is left.
    // Trace: active * 2 > 1 keeps the three active customers and drops Joanne.
    combo->setdbFilter(QStringLiteral("{doubled} > 1"));
    const QString sql = refill();
    EXPECT_FALSE(sql.contains(u'{')) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("customers.active * 2"))) << sql.toStdString();
    EXPECT_EQ(items(*combo), (QStringList{"", "Anna", "ANNE", "Bob"}));
}

// Each entry is role=condition. "east" adds WHERE (id_countries = 2), leaving only ANNE, while
// "west" has an empty condition and adds no WHERE. With is_admin set, the east condition is
// skipped even though the role is still east.
TEST_P(LookupOnDatabase, RoleDataFilterAppliesToRolesButNotToAdministrators)
{
    combo->setslRoleDataFilter({QStringLiteral("east=id_countries = 2"), QStringLiteral("west=")});
    kestro::CurrentUser().Enabled = true;
    kestro::CurrentUser().Role = QStringLiteral("east");
    EXPECT_EQ(refill(), q("SELECT id, QcustomersQ.QfirstQ FROM QcustomersQ WHERE (id_countries = 2)"));
    EXPECT_EQ(items(*combo), (QStringList{"", "ANNE"}));
    kestro::CurrentUser().Role = QStringLiteral("west");
    EXPECT_EQ(refill(), q("SELECT id, QcustomersQ.QfirstQ FROM QcustomersQ"));
    kestro::CurrentUser().Role = QStringLiteral("east");
    kestro::CurrentUser().is_admin = true;
    EXPECT_EQ(refill(), q("SELECT id, QcustomersQ.QfirstQ FROM QcustomersQ"));
}

// A currency value is printed with two decimals between its prefix and suffix: 1234.5 gives
// "$1234.50 USD", 7 gives "$7.00 USD" and 0 gives "$0.00 USD". Joanne's NULL balance prints
// nothing, leaving "Joanne: ". Sorting by id fixes the order.
TEST_P(LookupOnDatabase, CurrencyFieldsShowPrefixNumberAndSuffix)
{
    combo->setdbField(QStringLiteral("{first}: {balance}"));
    combo->setdbSortField(QStringLiteral("id"));
    refill();
    EXPECT_EQ(items(*combo), (QStringList{"", "Anna: $1234.50 USD", "Joanne: ", "ANNE: $7.00 USD", "Bob: $0.00 USD"}));
}

TEST_P(LookupOnDatabase, NamesWithTheQuoteCharacterAreQuotedDoubled)
{
    const QString quote = project->quote();
    combo->setdbSortField(QStringLiteral("la") + quote + QStringLiteral("st"));
    combo->setdbFilter(QStringLiteral("1 = 1"));
    // The statement sorts on a column that does not exist, so the Ui log setting wraps this refill
    // and is cleared with empty arguments right after.
    kestro::Ui::setLogForTests(QDir::temp().filePath(QStringLiteral("kestro-controls-ui.log")), {QStringLiteral("no")});
    const QString sql = refill();
    kestro::Ui::setLogForTests(QString(), {});
    // A name holding the quote character is quoted with that character doubled inside: la, quote,
    // st becomes quote, la, two quotes, st, quote.
    EXPECT_TRUE(sql.endsWith(QStringLiteral(" ORDER BY ") + quote + QStringLiteral("la") + quote + quote
                             + QStringLiteral("st") + quote))
        << sql.toStdString();

    combo->setdbSortField(QString());
    combo->setdbFilter(QString());
    refill();
    combo->setdbItemID(4);
    // dbGetFieldValue reads one column of the selected record by its id. The trace below shows the
    // statement "SELECT <column> FROM customers WHERE id=4", with the same doubling of quotes.
    EXPECT_EQ(combo->dbGetFieldValue(QStringLiteral("last")).toString(), QStringLiteral("O'Hara"));
    SqlTrace trace;
    // The missing column makes the read throw; only the statement text matters here, so the
    // exception is swallowed.
    try {
        combo->dbGetFieldValue(QStringLiteral("la") + quote + QStringLiteral("st"));
    } catch (const std::exception&) {
        // no such column
    }
    EXPECT_EQ(trace.statements.value(0), QStringLiteral("SELECT ") + quote + QStringLiteral("la") + quote + quote
                                             + QStringLiteral("st") + quote + QStringLiteral(" FROM ") + quote
                                             + QStringLiteral("customers") + quote + QStringLiteral(" WHERE id=4"));
    combo->setdbItemID(-1);
    EXPECT_TRUE(combo->dbGetFieldValue(QStringLiteral("last")).isEmpty());
}

TEST_P(LookupOnDatabase, DefaultRecordAndKeptSelectionAfterARefill)
{
    // The default id 2 selects Joanne at index 2, just after the empty item. Without the empty
    // first item, the same record sits at index 1.
    combo->setdbDefaultID(2);
    refill();
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->dbItemID(), 2);

    TdbComboBox noEmpty(form.get());
    noEmpty.setdbForeignKey(QStringLiteral("customers.id"));
    noEmpty.setdbField(QStringLiteral("first"));
    noEmpty.setFirstEmptyItem(false);
    noEmpty.setdbDefaultID(2);
    noEmpty.dbUpdate();
    EXPECT_EQ(noEmpty.currentIndex(), 1);
    EXPECT_EQ(noEmpty.dbItemID(), 2);

    // A selection survives a refill while its record exists. Once the record is deleted the box
    // selects nothing, even though the default id 2 is still set.
    combo->setdbItemID(4);
    refill();
    EXPECT_EQ(combo->dbItemID(), 4);
    project->exec(QStringLiteral("DELETE FROM customers WHERE id = 4"));
    refill();
    EXPECT_EQ(combo->dbItemID(), -1); // not even the default
}

TEST_P(LookupOnDatabase, FreeSqlFillsNamesWithTheirIds)
{
    // Free SQL fills the box from the first column as the id and the second as the text. The
    // statement is kept and returned by dbSQL.
    combo->dbSQLExecute(QStringLiteral("SELECT id, first FROM customers ORDER BY id"));
    EXPECT_EQ(items(*combo), (QStringList{"", "Anna", "Joanne", "ANNE", "Bob"}));
    EXPECT_EQ(combo->dbIndexToID(2), 2);
    EXPECT_EQ(combo->dbSQL(), QStringLiteral("SELECT id, first FROM customers ORDER BY id"));

    // With one column the rows become items without ids, so selecting one gives id -1 and sqlValue
    // NULL. A statement of the id column alone yields only the empty item.
    combo->dbSQLExecute(QStringLiteral("SELECT first FROM customers ORDER BY id"));
    EXPECT_EQ(combo->count(), 5);
    combo->setCurrentIndex(1);
    EXPECT_EQ(combo->dbItemID(), -1);
    EXPECT_EQ(combo->sqlValue(), QStringLiteral("NULL"));

    combo->dbSQLExecute(QStringLiteral("SELECT id FROM customers"));
    EXPECT_EQ(items(*combo), QStringList{QString()});
}

TEST_P(LookupOnDatabase, FailedStatementShowsTheErrorBoxAndLeavesFreeSqlAlone)
{
    // The database appears in the file name so the two runs keep separate logs; the file is
    // removed first so only this run's lines are read.
    const QString log = QDir::temp().filePath(QStringLiteral("kestro-controls-ui-%1.log").arg(int(GetParam())));
    QFile::remove(log);
    kestro::Ui::setLogForTests(log, {QStringLiteral("no")});
    combo->dbSQLExecute(QStringLiteral("SELECT id, first FROM customers"));
    // A failing free statement keeps the previous five items and the previous dbSQL text.
    combo->dbSQLExecute(QStringLiteral("SELECT nothing FROM nowhere"));
    EXPECT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->dbSQL(), QStringLiteral("SELECT id, first FROM customers"));
    // Clearing the free statement makes dbUpdate build its own SELECT from the foreign key; a
    // table that does not exist then leaves the box empty.
    combo->setdbSQL(QString());
    combo->setdbForeignKey(QStringLiteral("orders.id_nowhere"));
    combo->dbUpdate();
    EXPECT_EQ(combo->count(), 0);
    kestro::Ui::setLogForTests(QString(), {});
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // The first logged error names the form and box and the dbSQLExecute call; the second, from
    // dbUpdate, must not name dbSQLExecute.
    EXPECT_TRUE(lines[0].contains("frmTest.cmbCustomer")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("function dbSQLExecute")) << lines[0].toStdString();
    EXPECT_FALSE(lines[1].contains("dbSQLExecute")) << lines[1].toStdString();
}

// Typing "ann" with stExact keeps items that begin with it, ignoring case (Anna, ANNE); stContain
// also keeps Joanne. During the search the empty item is hidden while StoredItems still holds all
// five entries, and hiding the popup restores them.
TEST_P(LookupOnDatabase, SearchAsYouTypeFiltersTheStoredItems)
{
    struct Case { ctl::TSearchType type; QStringList shown; };
    const Case cases[] = {
        {ctl::stExact, {"Anna", "ANNE"}},
        {ctl::stContain, {"Anna", "Joanne", "ANNE"}},
    };
    for (const Case& c : cases) {
        // Set on every round so a line edit exists to type into.
        combo->setStyle(ctl::csDropDown);
        combo->setSearchable(true);
        combo->setSearchableType(c.type);
        refill();
        combo->show();
        input::type(combo->lineEdit(), QStringLiteral("ann"));
        // Lets pending events from the typing be handled before the list is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(items(*combo), c.shown);
        EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("ann"));
        EXPECT_EQ(combo->StoredItems().size(), 5); // with the empty item
        combo->hidePopup();
        QCoreApplication::processEvents();
        EXPECT_EQ(combo->count(), 5);
        combo->lineEdit()->clear();
    }
    // Deleting a record shows four items, but reopening restores five from the stored items, which
    // still hold the deleted entry.
    combo->dbDeleteRecord(2);
    EXPECT_EQ(combo->count(), 4);
    combo->showPopup();
    combo->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(combo->count(), 5); // the stored entry comes back
}

TEST_P(LookupOnDatabase, SortedListKeepsTheSelectedRecord)
{
    // dbSort orders by text with case: "ANNE" comes before "Anna" because uppercase letters sort
    // first, and the empty item stays first.
    combo->setdbSort(true);
    refill();
    // Sorted by the text with case, the empty item first.
    EXPECT_EQ(items(*combo), (QStringList{"", "ANNE", "Anna", "Bob", "Joanne"}));
    combo->setdbItemID(1);
    combo->setdbSortField(QStringLiteral("last"));
    combo->setdbSortAsc(false);
    refill();
    EXPECT_EQ(combo->dbItemID(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Anna"));
    // Sorting the model directly moves the empty item last, and the selection still follows record
    // 1.
    combo->model()->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(items(*combo), (QStringList{"Joanne", "Bob", "Anna", "ANNE", ""}));
    EXPECT_EQ(combo->dbItemID(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Anna"));
}

// A full refill reads each statement once; the boxes then change apart.
TEST_P(LookupOnDatabase, BoxesOfOneStatementShareTheReadListOnly)
{
    auto* same = new TdbComboBox(form.get());
    auto* noEmpty = new TdbComboBox(form.get());
    for (TdbComboBox* c : {same, noEmpty}) {
        c->setdbForeignKey(QStringLiteral("customers.id"));
        c->setdbField(QStringLiteral("first"));
    }
    noEmpty->setFirstEmptyItem(false);
    same->setMultiSelect(true);
    {
        // Sharing lasts only for this block, and the trace counts every statement of the three
        // updates. Boxes with a multi-select setting or without the empty item still share one
        // read.
        const kestro::ListSharing sharing;
        SqlTrace trace;
        for (TdbComboBox* c : {combo, same, noEmpty})
            c->dbUpdate();
        EXPECT_EQ(trace.statements.size(), 1) << trace.statements.join(u'\n').toStdString();
    }
    const QStringList all{"", "Anna", "Joanne", "ANNE", "Bob"};
    EXPECT_EQ(items(*combo), all);
    EXPECT_EQ(items(*same), all);
    EXPECT_EQ(items(*noEmpty), all.mid(1));
    // Without the empty item, index 0 is Anna with id 1.
    EXPECT_EQ(noEmpty->dbIndexToID(0), 1);

    // Editing and deleting in one box, or ticking in another, changes only that box. The ticked
    // box shows "Anna", and no check state reaches combo.
    combo->dbEditRecord(2, QStringLiteral("Jo"));
    combo->dbDeleteRecord(4);
    same->SetChecked(1, true);
    EXPECT_EQ(items(*combo), (QStringList{"", "Anna", "Jo", "ANNE"}));
    EXPECT_EQ(items(*same), all);
    EXPECT_EQ(same->Caption(), QStringLiteral("Anna"));
    EXPECT_FALSE(combo->itemData(1, Qt::CheckStateRole).isValid());

    // Outside a refill every box reads for itself.
    project->exec(QStringLiteral("INSERT INTO customers VALUES (5, 'Eve', 'Ray', 1, 2, 1)"));
    // Outside the sharing block each dbUpdate runs its own statement, two in all, and both boxes
    // pick up the new row.
    SqlTrace trace;
    combo->dbUpdate();
    same->dbUpdate();
    EXPECT_EQ(trace.statements.size(), 2);
    EXPECT_EQ(items(*combo).last(), QStringLiteral("Eve"));
    EXPECT_EQ(items(*same).last(), QStringLiteral("Eve"));
}

// A list put off at start-up is not read when its box first shows: the box
// shows no item then, as it would after the read. Each way the user
// reaches the list reads it first, and the user meets the same list.
TEST_P(LookupOnDatabase, ListPutOffIsReadWhenTheUserReachesIt)
{
    const QStringList all{"", "Anna", "Joanne", "ANNE", "Bob"};
    struct Case {
        const char* way;
        bool editable;
        std::function<void(TdbComboBox*)> act;
        QString text; // shown afterwards
        int id;       // what a save would write (a list's choice)
    };
    const Case cases[] = {
        {"mouse opens the list", false, [](TdbComboBox* c) { input::mouseClick(c); }, QString(), -1},
        {"arrow key steps to the first record", false,
         [](TdbComboBox* c) { input::keyClick(c, Qt::Key_Down); }, QStringLiteral("Anna"), 1},
        {"typing completes from the list", true, [](TdbComboBox* c) { input::type(c, QStringLiteral("jo")); },
         QStringLiteral("Joanne"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        QWidget window;
        auto* box = new TdbComboBox(&window);
        box->setObjectName(QStringLiteral("cmbPutOff"));
        box->setdbForeignKey(QStringLiteral("orders.id_customers"));
        box->setdbField(QStringLiteral("first"));
        if (c.editable)
            box->setStyle(ctl::csDropDown);
        box->setGeometry(10, 10, 140, 24);
        // The read is put off: showing the window runs no statement and the box shows no text.
        // Each way of reaching the list then runs exactly one read of all five items.
        box->dbUpdateWhenNeeded();
        SqlTrace trace;
        window.show();
        EXPECT_TRUE(trace.statements.isEmpty());
        EXPECT_EQ(box->currentText(), QString());
        input::focus(box);
        // A mouse click opens the list without selecting anything (id -1), the Down key selects
        // the first record (Anna, id 1), and typing "jo" completes to Joanne.
        c.act(box);
        QCoreApplication::processEvents();
        EXPECT_EQ(trace.statements.size(), 1);
        EXPECT_EQ(items(*box), all);
        if (c.editable) {
            // the typed part as typed, the completed rest selected
            EXPECT_EQ(box->lineEdit()->text().compare(c.text, Qt::CaseInsensitive), 0) << box->lineEdit()->text().toStdString();
            // mid(2) skips the two typed letters, leaving "anne" as the completed, selected rest.
            EXPECT_EQ(box->lineEdit()->selectedText(), c.text.mid(2));
        } else {
            EXPECT_EQ(box->currentText(), c.text);
            EXPECT_EQ(box->dbItemID(), c.id);
        }
        // Closes any list the action opened before the window goes out of scope.
        box->hidePopup();
    }
}

// What shows or is measured at the first show still comes from the list:
// the default record, and a size hint taken on the items' texts.
TEST_P(LookupOnDatabase, ListPutOffShowsTheDefaultRecordAndMeasuresItsItems)
{
    // A long first name makes the size hints depend on the items' texts; the 80-pixel width is
    // narrower than that text.
    project->exec(QStringLiteral("UPDATE customers SET first = 'Maximiliana-Josephina' WHERE id = 3"));
    QWidget window;
    auto makeBox = [&window](int defaultId) {
        auto* box = new TdbComboBox(&window);
        box->setdbForeignKey(QStringLiteral("orders.id_customers"));
        box->setdbField(QStringLiteral("first"));
        box->setdbDefaultID(defaultId);
        box->setGeometry(10, 10, 80, 24);
        return box;
    };
    TdbComboBox* readNow = makeBox(0);
    readNow->dbUpdate();
    TdbComboBox* putOff = makeBox(0);
    putOff->dbUpdateWhenNeeded();
    TdbComboBox* withDefault = makeBox(2);
    withDefault->dbUpdateWhenNeeded();
    // At the first show, the box with default id 2 shows Joanne, and the put-off box measures and
    // lists exactly as the box that was read at once.
    window.show();
    EXPECT_EQ(withDefault->currentText(), QStringLiteral("Joanne"));
    EXPECT_EQ(putOff->sizeHint(), readNow->sizeHint());
    EXPECT_EQ(putOff->minimumSizeHint(), readNow->minimumSizeHint());
    EXPECT_EQ(items(*putOff), items(*readNow));
}

// The MySQL parameter is named MariaDB in the test names, the other SQLite.
INSTANTIATE_TEST_SUITE_P(Databases, LookupOnDatabase,
                         ::testing::Values(TestProject::Db::SQLite, TestProject::Db::MySQL),
                         [](const auto& info) {
                             return info.param == TestProject::Db::MySQL ? std::string("MariaDB")
                                                                          : std::string("SQLite");
                         });
