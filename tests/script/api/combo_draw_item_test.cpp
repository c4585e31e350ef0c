// A script draws the items of a checkable combo box's open list: its handler
// gets each item's index, rectangle and state and paints on the box's
// canvas; without a handler the list draws its items (and check boxes) itself.

#include "../HostFixture.h"

#include "controls/TdbComboBox.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QSet>
#include <QTest>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True">
    <TdbComboBox Name="cmb" Left="10" Top="10" Width="160" Height="23" MultiSelect="True"/>
  </frmMain>
</main>
)";

// Selected items red, the others green; each drawing noted once.
const char* kScript = R"(
procedure DrawIt(Control: TWinControl; Index: Integer; Rect: TRect; State: TOwnerDrawState);
var C: TCanvas;
begin
  C := TdbComboBox(Control).Canvas;
  if odSelected in State then C.Brush.Color := clRed else C.Brush.Color := clLime;
  C.FillRect(Rect);
  Note(IntToStr(Index) + ' checked ' + BoolToStr(odChecked in State, True) + ' selected ' + BoolToStr(odSelected in State, True));
end;

procedure Fill;
begin
  frmMain.cmb.dbAddRecord(1, 'one');
  frmMain.cmb.dbAddRecord(2, 'two');
  frmMain.cmb.dbAddRecord(3, 'three');
  frmMain.cmb.ItemsChecked[2] := True;
end;

procedure Attach;
begin
  frmMain.cmb.OnDrawItem := @DrawIt;
end;

procedure Detach;
begin
  frmMain.cmb.OnDrawItem := nil;
end;

begin
end.
)";

class ComboDrawItem : public ScriptApiTest {
protected:
    ComboDrawItem() : ScriptApiTest(kForms, kScript) {}
    void started() override
    {
        box = child<TdbComboBox>("cmb");
        ASSERT_NE(box, nullptr);
        run("Fill");
    }
    // Opens the list as a user does and waits until it shows.
    QAbstractItemView* open()
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        QAbstractItemView* list = box->view();
        if (!QTest::qWaitFor([&] { return list->isVisible(); })) return nullptr;
        return list;
    }
    // The middle of a row's rectangle in a fresh drawing of the list.
    QRgb middleOf(QAbstractItemView* list, int row)
    {
        const QImage shot = list->viewport()->grab().toImage();
        return shot.pixel(list->visualRect(list->model()->index(row, 0)).center());
    }
    // What the handler noted, each line once.
    QSet<QString> drawn()
    {
        const QString notes = run(QStringLiteral("Report")).toString();
        QSet<QString> out;
        for (const QString& l : notes.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) out.insert(l);
        return out;
    }
    TdbComboBox* box = nullptr;
};

TEST_F(ComboDrawItem, TheHandlerDrawsEachItemWithItsIndexAndState)
{
    run("Attach");
    QAbstractItemView* list = open();
    ASSERT_NE(list, nullptr);
    // what the handler should see of each row, item 2 being the checked one
    auto expected = [&] {
        QSet<QString> out;
        for (int row = 0; row < 3; ++row)
            out.insert(QStringLiteral("%1 checked %2 selected %3")
                           .arg(row)
                           .arg(row == 2 ? "True" : "False")
                           .arg(list->selectionModel()->isSelected(list->model()->index(row, 0)) ? "True" : "False"));
        return out;
    };
    auto colourOf = [&](int row) {
        return list->selectionModel()->isSelected(list->model()->index(row, 0)) ? QColor(Qt::red) : QColor(Qt::green);
    };
    drawn();
    for (int row = 0; row < 3; ++row) EXPECT_EQ(QColor(middleOf(list, row)), colourOf(row)) << row;
    EXPECT_EQ(drawn(), expected());

    // the keyboard moves the selection to the last item; the handler sees it
    for (int i = 0; i < 3; ++i) QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentIndex().row(), 2);
    ASSERT_TRUE(list->selectionModel()->isSelected(list->currentIndex()));
    drawn();
    for (int row = 0; row < 3; ++row) EXPECT_EQ(QColor(middleOf(list, row)), colourOf(row)) << row;
    EXPECT_EQ(colourOf(2), QColor(Qt::red));
    EXPECT_EQ(drawn(), expected());
}

TEST_F(ComboDrawItem, WithoutAHandlerTheListDrawsItsItems)
{
    run("Attach");
    run("Detach");
    QAbstractItemView* list = open();
    ASSERT_NE(list, nullptr);
    drawn();
    const QImage shot = list->viewport()->grab().toImage();
    EXPECT_TRUE(drawn().isEmpty());
    // the row holds a check box and text, not one filled colour
    const QRect row = list->visualRect(list->model()->index(2, 0));
    QSet<QRgb> colours;
    for (int x = row.left(); x <= row.right(); ++x) colours.insert(shot.pixel(x, row.center().y()));
    EXPECT_GT(colours.size(), 2);
    EXPECT_FALSE(colours.contains(QColor(Qt::green).rgb()));
}

} // namespace
