// The one value formatter in its three modes: the same controls, the values
// each statement kind receives.
#include "controls/TAForm.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbMemo.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Globals.h"
#include "database/Schema.h"
#include "platform/core/FormatSettings.h"
#include "shell/actions/SqlValueFormatter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestro;

namespace {

class Formatter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The controls below refer to these fields as name, price, qty and day, without the
        // leading underscore, and each expected value depends on the type declared here.
        QFile f(dir.path() + "/tables.ini");
        f.open(QIODevice::WriteOnly);
        f.write("[items]\n_name=TEXT\n_price=REAL\n_qty=INTEGER\n_day=DATE\n");
        f.close();
        // This runs before any control is formatted, because every case looks up the type of the
        // control's field in the loaded tables.
        LoadTablesIni(dir.path() + "/tables.ini");
        IsMySQL = false;
        // The global settings are copied after loading and put back in TearDown, because
        // CommaDecimalSeparatorNeverReachesTheStatement changes the separators for the whole
        // process.
        saved = FormatSettings::global();
    }
    void TearDown() override
    {
        FormatSettings::global() = saved;
        IsMySQL = false;
    }
    // Creates an edit owned by the fixture's form and bound to items.<field>. A caller may delete
    // it early, as the first test does on each pass; otherwise the form deletes it.
    TdbEdit* edit(const QString& name, const QString& field, const QString& text)
    {
        auto* e = new TdbEdit(&form);
        e->setObjectName(name);
        e->setdbTable("items");
        e->setdbField(field);
        e->setText(text);
        return e;
    }
    QTemporaryDir dir;
    TAForm form;
    FormatSettings saved;
};

struct Case {
    const char* field;
    const char* text;
    const char* save;
    const char* sqlAction;
    const char* report;
};

TEST_F(Formatter, EditValuesByFieldTypeAndMode)
{
    // Save quotes text and writes NULL for an empty box, while SqlAction and Report give the bare
    // escaped text and an empty string. For qty "7.9", Save and SqlAction give 7 and "-7.9" gives
    // -7, so the fraction is cut toward zero, while Report keeps 7.9 as typed.
    const Case cases[] = {
        {"name", "O'Brien", "'O''Brien'", "O''Brien", "O''Brien"},
        {"name", "", "NULL", "", ""},
        {"price", "3.5", "3.5", "3.5", "3.5"},
        // A report refuses text in a number field (the action shows the box).
        {"price", "abc", "0", "0", "<none>"},
        {"qty", "7.9", "7", "7", "7.9"},
        {"qty", "-7.9", "-7", "-7", "-7.9"},
        {"price", "", "NULL", "", ""},
        // A typed value is data, never part of the statement.
        {"name", "x' OR '1'='1", "'x'' OR ''1''=''1'", "x'' OR ''1''=''1", "x'' OR ''1''=''1"},
    };
    for (const Case& c : cases) {
        // Every pass reuses the object name E1, and the delete at the end of the pass keeps only
        // one E1 on the form at a time.
        TdbEdit* e = edit("E1", c.field, c.text);
        SCOPED_TRACE(std::string(c.field) + " / " + c.text);
        EXPECT_EQ(sqlValueOf(e, SqlValueMode::Save).text.value_or("<none>"), QString(c.save));
        EXPECT_EQ(sqlValueOf(e, SqlValueMode::SqlAction).text.value_or("<none>"), QString(c.sqlAction));
        EXPECT_EQ(sqlValueOf(e, SqlValueMode::Report).text.value_or("<none>"), QString(c.report));
        delete e;
    }
}

TEST_F(Formatter, CommaDecimalSeparatorNeverReachesTheStatement)
{
    // With a comma as the decimal separator and a dot for thousands, "2,5" is read by the local
    // settings and written with a dot in every mode.
    FormatSettings::global().decimalSeparator = u',';
    FormatSettings::global().thousandSeparator = u'.';
    TdbEdit* e = edit("E1", "price", "2,5");
    EXPECT_EQ(sqlValueOf(e, SqlValueMode::Save).text, QString("2.5"));
    EXPECT_EQ(sqlValueOf(e, SqlValueMode::SqlAction).text, QString("2.5"));
    EXPECT_EQ(sqlValueOf(e, SqlValueMode::Report).text, QString("2.5"));
    // The report reads the text strictly: no part of it survives unparsed.
    e->setText("2,5; DROP TABLE items");
    // On a refusal, text stays empty, error is NotANumber, and refused keeps the whole typed text
    // for the message box.
    const SqlValue refused = sqlValueOf(e, SqlValueMode::Report);
    EXPECT_FALSE(refused.text.has_value());
    EXPECT_EQ(refused.error, SqlValueError::NotANumber);
    EXPECT_EQ(refused.refused, QString("2,5; DROP TABLE items"));
}

TEST_F(Formatter, MySqlEscapesBackslashesAndDoubleQuotes)
{
    // Under MySQL a backslash is doubled and a double quote gets a backslash, on top of doubling
    // the single quote. Save adds the outer quotes; SqlAction does not.
    IsMySQL = true;
    TdbEdit* e = edit("E1", "name", "a\\b\"c'");
    EXPECT_EQ(sqlValueOf(e, SqlValueMode::Save).text, QString("'a\\\\b\\\"c'''"));
    EXPECT_EQ(sqlValueOf(e, SqlValueMode::SqlAction).text, QString("a\\\\b\\\"c''"));
}

TEST_F(Formatter, CounterTakesOnlyWholeNumbers)
{
    // The counter has a table but no field, so its result comes from the whole-number check alone:
    // "12" passes, empty gives NULL, and both a text with extra characters and "1.5" give
    // NotANumber and no text.
    auto* n = new TdbEditCount(&form);
    n->setdbTable("items");
    const struct { const char* text; const char* value; bool error; } cases[] = {
        {"12", "12", false}, {"", "NULL", false}, {"12); DELETE FROM items; --", "", true}, {"1.5", "", true},
    };
    for (const auto& c : cases) {
        n->setText(c.text);
        const SqlValue v = sqlValueOf(n, SqlValueMode::Save);
        EXPECT_EQ(v.error == SqlValueError::NotANumber, c.error) << c.text;
        EXPECT_EQ(v.text.value_or(""), QString(c.value)) << c.text;
    }
}

TEST_F(Formatter, ChoiceControls)
{
    auto* cb = new TdbCheckBox(&form);
    // Grayed is allowed so that all three states can be set. The checked, unchecked and grayed
    // states map to 1, 0 and NULL in both modes.
    cb->setAllowGrayed(true);
    const struct { ctl::TCheckBoxState s; const char* v; } states[] = {
        {ctl::cbChecked, "1"}, {ctl::cbUnchecked, "0"}, {ctl::cbGrayed, "NULL"}};
    for (const auto& s : states) {
        cb->setState(s.s);
        EXPECT_EQ(sqlValueOf(cb, SqlValueMode::Save).text, QString(s.v));
        EXPECT_EQ(sqlValueOf(cb, SqlValueMode::SqlAction).text, QString(s.v));
    }
    auto* combo = new TdbComboBox(&form);
    // A new combo box has nothing chosen, which Save writes as NULL and SqlAction as -1.
    EXPECT_EQ(sqlValueOf(combo, SqlValueMode::Save).text, QString("NULL"));
    EXPECT_EQ(sqlValueOf(combo, SqlValueMode::SqlAction).text, QString("-1"));
    // Only the report gives a tree's selection.
    auto* tree = new TdbTreeView(&form);
    EXPECT_FALSE(sqlValueOf(tree, SqlValueMode::SqlAction).text.has_value());
    EXPECT_EQ(sqlValueOf(tree, SqlValueMode::Report).text, QString("-1"));
}

TEST_F(Formatter, DatePickerUntickedOrHiddenCheckbox)
{
    // The picker is bound to items.day, which is declared DATE.
    auto* p = new TdbDateTimePicker(&form);
    p->setdbTable("items");
    p->setdbField("day");
    p->setKind(ctl::dkDate);
    p->setShowCheckbox(true);
    p->setChecked(false);
    // With the check box shown and not ticked, all three modes give NULL.
    EXPECT_EQ(sqlValueOf(p, SqlValueMode::Save).text, QString("NULL"));
    EXPECT_EQ(sqlValueOf(p, SqlValueMode::SqlAction).text, QString("NULL"));
    EXPECT_EQ(sqlValueOf(p, SqlValueMode::Report).text, QString("NULL"));
    // Without a check box the SQL action counts the picker as set; the
    // report still asks for the tick.
    p->setShowCheckbox(false);
    p->setChecked(false);
    p->setDateTimeValue(45000.75); // 2023-03-15 18:00
    // SqlAction takes the date at midnight, so the 18:00 part of the value is dropped.
    EXPECT_EQ(sqlValueOf(p, SqlValueMode::SqlAction).text, QString("'2023-03-15 00:00:00.000'"));
    EXPECT_EQ(sqlValueOf(p, SqlValueMode::Report).text, QString("NULL"));
    // Saving into a DATE field keeps the date part only.
    p->setChecked(true);
    EXPECT_EQ(sqlValueOf(p, SqlValueMode::Save).text, QString("'2023-03-15 00:00:00.000'"));
}

TEST_F(Formatter, PlaceholdersAreReplacedInOnePass)
{
    // E1's own text contains a placeholder and $id, which shows whether inserted text is scanned a
    // second time.
    TdbEdit* a = edit("E1", "name", "{E2} $id");
    TdbEdit* b = edit("E2", "name", "second");
    const QList<QObject*> controls{a, b};
    // {e1} matches E1 regardless of case and $ID matches $id, giving 12. E1's inserted text "{E2}
    // $id" is left as it is and not expanded again, and the unknown {Nope} stays.
    EXPECT_EQ(substitutePlaceholders("SELECT '{e1}', '{E2}', $ID, {Nope}", controls, SqlValueMode::SqlAction, 12),
              QString("SELECT '{E2} $id', 'second', 12, {Nope}"));
    // An id of -1 leaves $id in place.
    EXPECT_EQ(substitutePlaceholders("WHERE id=$id", controls, SqlValueMode::SqlAction, -1), QString("WHERE id=$id"));
}

} // namespace
