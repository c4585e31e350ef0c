// Events a user raises, through the project's procedures and back to what
// the user and the script see: keys a procedure changes are the keys the
// edit takes, a web link's look is what the edit's published look answers,
// and a changed parent empties every list below it.

#include "../HostFixture.h"

#include "controls/TdbComboBox.h"
#include "controls/TdbEdit.h"
#include "database/Globals.h"
#include "platform/sql/Connection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kTables = R"([countries]
-name=TEXT

[regions]
+id_countries=countries
-name=TEXT

[cities]
+id_regions=regions
-name=TEXT

[people]
+id_cities=cities
-name=TEXT
)";

const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Events" Width="600" Height="400" ScriptEnabled="True" dbOnKeyPress="FormKeyPress">
    <TdbEdit Name="edtKeys" Left="10" Top="10" Width="200" Height="21" dbOnKeyPress="EditKeyPress" dbOnKeyDown="EditKeyDown"/>
    <TdbEdit Name="edtLink" Left="10" Top="40" Width="200" Height="21" FontColor="255" FontStyle="1"/>
    <TdbComboBox Name="cmbCountry" Left="10" Top="80" Width="150" Height="23" dbForeignKey="regions.id_countries" dbField="name"/>
    <TdbComboBox Name="cmbRegion" Left="10" Top="110" Width="150" Height="23" dbForeignKey="cities.id_regions" dbField="name" dbParentCombo="cmbCountry"/>
    <TdbComboBox Name="cmbCity" Left="10" Top="140" Width="150" Height="23" dbForeignKey="people.id_cities" dbField="name" dbParentCombo="cmbRegion"/>
    <TdbComboBox Name="cmbCity2" Left="10" Top="170" Width="150" Height="23" dbForeignKey="people.id_cities" dbField="name" dbParentCombo="cmbRegion"/>
  </frmMain>
</main>
)";

const char* kScript = R"(
var FormKeys: string;

procedure FormKeyPress(Sender: TObject; var Key: string);
begin
  FormKeys := FormKeys + Key;
  if Key = 'q' then Key := 'b';
end;

// b is typed as Z, x is swallowed; Left goes to the start of the text.
procedure EditKeyPress(Sender: TObject; var Key: string);
begin
  if Key = 'b' then Key := 'ZZ';
  if Key = 'x' then Key := '';
end;

procedure EditKeyDown(Sender: TObject; var Key: Word; Shift, Alt, Ctrl: Boolean);
begin
  if Key = 37 then Key := 36;
end;

procedure Preview(On: Boolean);
begin
  frmMain.KeyPreview := On;
  FormKeys := '';
end;

function SeenByTheForm: string;
begin
  Result := FormKeys;
end;

function Look: string;
var E: TdbEdit;
begin
  E := frmMain.edtLink;
  Result := IntToStr(E.FontColor) + ' ' + IntToStr(Integer(E.FontStyle)) + ' ' + IntToStr(E.Cursor);
end;

procedure ReloadCountries;
begin
  frmMain.cmbCountry.dbUpdate;
end;

function Lists: string;
begin
  Result := IntToStr(frmMain.cmbRegion.GetCount) + ' ' + IntToStr(frmMain.cmbCity.GetCount) + ' '
    + IntToStr(frmMain.cmbCity2.GetCount);
end;
begin
end.
)";

class EventRoads : public ScriptApiTest {
protected:
    EventRoads() : ScriptApiTest(kForms, kScript) { p.write("tables.ini", kTables); }
    void started() override
    {
        QApplication::setActiveWindow(main);
        for (const char* sql : {"INSERT INTO countries (name) VALUES ('Norway'), ('Italy')",
                                "INSERT INTO regions (id_countries, name) VALUES (1, 'Viken'), (2, 'Lazio')",
                                "INSERT INTO cities (id_regions, name) VALUES (1, 'Drammen'), (2, 'Rome'), (2, 'Tivoli')"})
            currentConnection()->execute(QString::fromLatin1(sql));
        run(QStringLiteral("ReloadCountries"));
    }
    void TearDown() override
    {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    }
    // Chooses an item as the user does: the keyboard on the closed box.
    void choose(TdbComboBox* box, const QString& text)
    {
        box->setFocus();
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        for (int step = 0; step < 10 && box->currentIndex() != target; ++step)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(box->currentText(), text);
    }
};

TEST_F(EventRoads, TheEditTakesTheCharacterTheProcedureGaveBack)
{
    auto* edit = child<TdbEdit>("edtKeys");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abxc"));
    EXPECT_EQ(edit->text(), "aZc");
}

TEST_F(EventRoads, TheEditTakesTheKeyTheKeyDownProcedureGaveBack)
{
    auto* edit = child<TdbEdit>("edtKeys");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("hello"));
    QTest::keyClick(edit, Qt::Key_Left); // Home
    EXPECT_EQ(edit->cursorPosition(), 0);
    QTest::keyClicks(edit, QStringLiteral("o"));
    EXPECT_EQ(edit->text(), "ohello");
}

// A form that previews the keys sees each once; its control then sees the
// key as the form's procedure left it.
TEST_F(EventRoads, AFormPreviewingKeysSeesEachKeyOnceAndItsControlTheChangedOne)
{
    run("Preview", {Variant(true)});
    auto* edit = child<TdbEdit>("edtKeys");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("aqc"));
    EXPECT_EQ(edit->text(), "aZc");
    EXPECT_EQ(run("SeenByTheForm").toString(), "aqc");
    run("Preview", {Variant(false)});
}

// The look the user sees is the look the script reads: hot-light colour,
// underline (with the edit's bold) and the hand cursor, then the edit's own.
TEST_F(EventRoads, ALinksLookIsWhatTheEditsPublishedLookAnswers)
{
    auto* edit = child<TdbEdit>("edtLink");
    edit->setFocus();
    EXPECT_EQ(run("Look").toString(), "255 1 0");
    QTest::keyClicks(edit, QStringLiteral("https://example.org"));
    EXPECT_TRUE(edit->font().underline());
    EXPECT_EQ(run("Look").toString(), "-16777190 5 -21");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("plain"));
    EXPECT_FALSE(edit->font().underline());
    EXPECT_EQ(run("Look").toString(), "255 1 0");
}

// Every list below a changed box shows only what belongs to the choice
// above it: with no region chosen, both city lists are empty.
TEST_F(EventRoads, AChangedParentEmptiesEveryListBelowIt)
{
    choose(child<TdbComboBox>("cmbCountry"), QStringLiteral("Italy"));
    choose(child<TdbComboBox>("cmbRegion"), QStringLiteral("Lazio"));
    EXPECT_EQ(run("Lists").toString(), "1 2 2");
    choose(child<TdbComboBox>("cmbCountry"), QStringLiteral("Norway"));
    EXPECT_EQ(run("Lists").toString(), "1 0 0");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

} // namespace
