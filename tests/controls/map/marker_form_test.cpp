// The marker form: which fields a marker keeps, the form filled from a
// marker, and the values read back when the user confirms.

#include "../Fixtures.h"

#include "controls/AssignEvents.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/map/TdbMap.h"
#include "controls/TdbMemo.h"
#include "controls/TdbMonthCalendar.h"
#include "database/Schema.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QTimer>

using kestro::Variant;

namespace {

const char* tablesIni = R"ini([shops]
-name=TEXT
-price=CURRENCY
-note=TEXT
-open=BOOLEAN
-day=DATE
-at=DATETIME
[other]
-name=TEXT
)ini";

// The save button of a form shown for a marker closes it with OK.
struct MarkerShell : kestro::EventSink {
    // Only OnButtonClick acts. The sender's top-level window is taken as the form, and only a form
    // flagged as a marker form is handled: the flag is cleared, ModalResult is set to 1 and the
    // form is closed. The tests' later checks that IsMarkerForm is false after a confirm depend on
    // this reset.
    void handle(const QString& handler, QObject* sender, kestro::VariantArray&) override
    {
        if (handler != u"OnButtonClick")
            return;
        auto* form = qobject_cast<TAForm*>(static_cast<QWidget*>(sender)->window());
        if (form && form->IsMarkerForm()) {
            form->setIsMarkerForm(false);
            form->setProperty("ModalResult", 1);
            form->close();
        }
    }
};

// Builds frmShop, the form a marker opens, with its controls. It also puts a map on the route form
// that the base fixture opens, and points that map's marker form at frmShop.
class MarkerForm : public FormOnDatabase<MarkerShell> {
protected:
    void SetUp() override
    {
        // The tables give shops the fields the marker form binds. They also give other a field of
        // the same name, so that a control on another table can be shown to drop out of the marker
        // fields.
        openProject(TestProject::Db::SQLite, tablesIni, "frmRoute");
        markerForm = std::make_unique<TAForm>();
        markerForm->setObjectName(QStringLiteral("frmShop"));
        name = add<TdbEdit>("Edit1", "shops", "name");
        price = add<TdbEdit>("Edit2", "shops", "price");
        price->setdbCurrency(true);
        note = add<TdbMemo>("Memo1", "shops", "note");
        open = add<TdbCheckBox>("Check1", "shops", "open");
        // Check2 is bound to no table or field and defaults to checked. The fill test expects it
        // still checked, so marker values never touch it.
        loose = add<TdbCheckBox>("Check2", "", "");
        loose->setdbDefaultState(ctl::cbChecked);
        foreign = add<TdbEdit>("Edit3", "other", "name");
        save = new TdbButton(markerForm.get());
        save->setObjectName(QStringLiteral("btnSave"));
        save->setdbActionType(ctl::adbSaveRecord);
        // Six names are listed. Edit3 is bound to table other, and Nothing matches no control, so
        // only four of them become marker fields.
        save->setdbListControls(QStringLiteral("Edit1,Edit2,Memo1,Check1,Edit3,Nothing"));
        map = new TdbMap(form.get());
        map->setObjectName(QStringLiteral("mapShops"));
        map->setdbTable(QStringLiteral("shops"));
        map->setFormMarker(QStringLiteral("frmShop"));
        // Wires the save button's events so that its click can reach MarkerShell::handle.
        kestro::AssignEvents(save);
        // a form the test fails to close must not hold the run
        QTimer::singleShot(10000, markerForm.get(), [f = markerForm.get()] { f->close(); });
    }
    void TearDown() override
    {
        // The marker form and the controls it owns are destroyed before the base fixture tears
        // down the route form and the project.
        markerForm.reset();
        FormOnDatabase::TearDown();
    }
    template <class C>
    C* add(const char* objectName, const char* table, const char* field)
    {
        // The control is parented to markerForm, which owns it and deletes it with itself.
        auto* c = new C(markerForm.get());
        c->setObjectName(QString::fromLatin1(objectName));
        c->setdbTable(QString::fromLatin1(table));
        c->setdbField(QString::fromLatin1(field));
        return c;
    }
    // Shows the form for the marker; `confirm` clicks save, else closes it.
    bool show(int marker, bool asNew, bool confirm, std::function<void()> whileShown = {})
    {
        // The task is queued with zero delay so it runs once ShowMarkerForm has shown the form.
        // The by-reference capture relies on ShowMarkerForm not returning before the form is
        // closed.
        QTimer::singleShot(0, [&] {
            if (whileShown) whileShown();
            if (confirm) save->click();
            else markerForm->close();
        });
        // The tests expect true only when the form was confirmed with save, and false when it was
        // closed, already visible or unknown.
        return map->ShowMarkerForm(marker, asNew);
    }

    std::unique_ptr<TAForm> markerForm;
    TdbEdit *name = nullptr, *price = nullptr, *foreign = nullptr;
    TdbMemo* note = nullptr;
    TdbCheckBox *open = nullptr, *loose = nullptr;
    TdbButton* save = nullptr;
    TdbMap* map = nullptr;
};

// MarkerComponents keeps every listed name in list order. MarkerFields keeps only the fields of
// controls bound to the map's table.
TEST_F(MarkerForm, FieldsFromTheSaveButtonOfTheMapsTable)
{
    ASSERT_TRUE(map->FindMarkerFields(markerForm.get()));
    EXPECT_EQ(map->MarkerComponents, (QStringList{"Edit1", "Edit2", "Memo1", "Check1", "Edit3", "Nothing"}));
    EXPECT_EQ(map->MarkerFields, (QStringList{"name", "price", "note", "open"}));
    // table names compare without regard to case: forms.xml may write them
    // otherwise than tables.ini, and a field left out would be lost
    map->setdbTable(QStringLiteral("SHOPS"));
    ASSERT_TRUE(map->FindMarkerFields(markerForm.get()));
    EXPECT_EQ(map->MarkerFields, (QStringList{"name", "price", "note", "open"}));
    // With the button no longer a save action, no save button is found for the table. The call
    // then gives false and empties the components from the call before.
    save->setdbActionType(ctl::adbSearch);
    map->setdbTable(QStringLiteral("shops"));
    EXPECT_FALSE(map->FindMarkerFields(markerForm.get()));
    EXPECT_TRUE(map->MarkerComponents.isEmpty());
}

TEST_F(MarkerForm, FilledFromTheMarkerAndReadBackOnOk)
{
    map->FindMarkerFields(markerForm.get());
    // The marker lists NAME in upper case with a null value and has no entry for open. This lets
    // one show cover case folding, null clearing, a kept value and an absent field.
    auto& m = map->model().marker(map->AddMarker(1, 2, 7, QString()));
    m.arrayFields = {QStringLiteral("NAME"), QStringLiteral("price"), QStringLiteral("note")};
    m.arrayValues = {Variant::null(), Variant(12.5), Variant(QStringLiteral("corner"))};
    name->setText(QStringLiteral("left over"));
    QString shownName, shownPrice;
    ctl::TCheckBoxState shownOpen = ctl::cbUnchecked, shownLoose = ctl::cbUnchecked;
    ASSERT_TRUE(show(0, false, true, [&] {
        shownName = name->Text();
        shownPrice = price->text();
        shownOpen = open->State();
        shownLoose = loose->State();
        // the user types a name
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Kiosk"));
    }));
    // The left-over text is gone, so a null marker value clears the control rather than leaving
    // what it held.
    EXPECT_EQ(shownName, QString());
    // Price is a currency edit, so only the digits 12 and 50 are checked, whatever separator or
    // symbol the locale adds.
    EXPECT_TRUE(shownPrice.contains(QStringLiteral("12")) && shownPrice.contains(QStringLiteral("50"))) << shownPrice.toStdString();
    // open has no value in the marker, so its box shows grayed. It then reads back as null.
    EXPECT_EQ(shownOpen, ctl::cbGrayed);
    EXPECT_EQ(shownLoose, ctl::cbChecked);
    EXPECT_TRUE(m.dataChanged);
    EXPECT_FALSE(markerForm->IsMarkerForm());
    // After OK the field list is rewritten in the form's order and case. Each value is read back
    // from its control: Kiosk was typed, 12.5 stays a Double, and note is unchanged.
    EXPECT_EQ(m.arrayFields, (QStringList{"name", "price", "note", "open"}));
    EXPECT_EQ(m.arrayValues[0].toString(), QStringLiteral("Kiosk"));
    EXPECT_EQ(m.arrayValues[1].type(), Variant::Type::Double);
    EXPECT_DOUBLE_EQ(m.arrayValues[1].toDouble(), 12.5);
    EXPECT_EQ(m.arrayValues[2].toString(), QStringLiteral("corner"));
    EXPECT_TRUE(m.arrayValues[3].isNull());
}

TEST_F(MarkerForm, CancelLeavesTheMarkerAsItWas)
{
    map->FindMarkerFields(markerForm.get());
    auto& m = map->model().marker(map->AddMarker(1, 2, 7, QString()));
    m.arrayFields = {QStringLiteral("name")};
    m.arrayValues = {Variant(QStringLiteral("Shop"))};
    // The typed x is discarded. A closed form gives false and leaves both the values and
    // dataChanged as they were.
    EXPECT_FALSE(show(0, false, false, [&] { QTest::keyClicks(name, QStringLiteral("x")); }));
    EXPECT_FALSE(m.dataChanged);
    EXPECT_EQ(m.arrayValues, kestro::VariantArray{Variant(QStringLiteral("Shop"))});
    EXPECT_FALSE(markerForm->IsMarkerForm());
    // a form already shown is not shown again
    markerForm->show();
    EXPECT_FALSE(map->ShowMarkerForm(0, false));
    markerForm->hide();
    map->setFormMarker(QStringLiteral("frmNoSuch"));
    EXPECT_FALSE(map->ShowMarkerForm(0, false));
}

TEST_F(MarkerForm, SetMarkerHereKeepsOnlyAConfirmedMarker)
{
    map->FindMarkerFields(markerForm.get());
    // A right click at 55.5, 37.5 fills the map's menu, and its first action places a marker there
    // and opens the form. Closing the form without saving leaves no marker.
    map->OnGoogleMapClick(55.5, 37.5, 0, 0, TdbMap::mbRight);
    QTimer::singleShot(0, [&] { markerForm->close(); });
    map->menu()->actions()[0]->trigger();
    EXPECT_EQ(map->markerCount(), 0);
    map->menu()->hide();

    map->OnGoogleMapClick(55.5, 37.5, 0, 0, TdbMap::mbRight);
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(name, QStringLiteral("New"));
        save->click();
    });
    map->menu()->actions()[0]->trigger();
    ASSERT_EQ(map->markerCount(), 1);
    const auto& m = map->model().marker(0);
    // dbID -1 marks a marker that has no database record yet. The form reports NewRecord as its
    // action.
    EXPECT_EQ(m.dbID, -1);
    EXPECT_FALSE(m.dataChanged);  // a new marker is inserted whole
    EXPECT_EQ(m.arrayValues.value(0).toString(), QStringLiteral("New"));
    EXPECT_EQ(markerForm->dbAction(), QStringLiteral("NewRecord"));
}

// Pick1 is a year-kind picker on DATE day, so 2024-07-15 reads back as a value starting
// 2024-01-01. Pick2 is a time picker on DATETIME at that takes its date from Cal1. Cal1 is not in
// the save list, yet the two combine into 2023-02-01 10:30.
TEST_F(MarkerForm, DatesAreShapedByTheirFieldType)
{
    auto* day = add<TdbDateTimePicker>("Pick1", "shops", "day");
    day->setdbKind(QStringLiteral("dtkYear"));
    auto* cal = add<TdbMonthCalendar>("Cal1", "shops", "at");
    auto* time = add<TdbDateTimePicker>("Pick2", "shops", "at");
    time->setKind(ctl::dkTime);
    time->setdbCalendarControl(QStringLiteral("Cal1"));
    save->setdbListControls(QStringLiteral("Pick1,Pick2"));
    map->FindMarkerFields(markerForm.get());
    EXPECT_EQ(map->MarkerFields, (QStringList{"day", "at"}));
    map->AddMarker(1, 2, 7, QString());
    ASSERT_TRUE(show(0, false, true, [&] {
        day->setChecked(true);
        day->setdbSQLDateTime(QStringLiteral("2024-07-15"));
        cal->setdbSQLDateTime(QStringLiteral("2023-02-01"));
        time->setChecked(true);
        time->setdbSQLDateTime(QStringLiteral("2000-01-01 10:30:00"));
    }));
    const auto& m = map->model().marker(0);
    ASSERT_EQ(m.arrayValues.size(), 2);
    EXPECT_TRUE(m.arrayValues[0].toString().startsWith(QStringLiteral("2024-01-01"))) << m.arrayValues[0].toString().toStdString();
    EXPECT_TRUE(m.arrayValues[1].toString().startsWith(QStringLiteral("2023-02-01 10:30"))) << m.arrayValues[1].toString().toStdString();
}

} // namespace
