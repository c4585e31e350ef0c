/*
 * Checks that loading a forms file both stores each control's attributes as readable properties
 * and applies them to the live widget's font and palette. Each test loads a file into the
 * fixture's main form with load(), then compareProps walks a list of control, property and
 * expected-text triples and returns one line per mismatch, so an empty list means all matched.
 * Font and palette checks then look at the real QWidget, which shows what the stored values did
 * rather than just what was kept.
 */
#include "LoaderTestSupport.h"
#include "WidgetDump.h"

#include "loader/ControlKinds.h"
#include "loader/FormsLoader.h"

#include "controls/TAForm.h"

#include <gtest/gtest.h>

using namespace kestro::loader;

namespace {

using CommonAttributes = LoadedForms;

// Colour properties compare as decimal text, so the two default colours are turned into their
// number strings once here; each use calls toUtf8().constData(), whose temporary lives until the
// end of the whole compareProps call.
const QString window = QString::number(clWindow), face = QString::number(clBtnFace);

TEST_F(CommonAttributes, StoredAndApplied)
{
    load("common.xml");
    // Font size and height exclude each other: the one given is kept and the other reads -1, as
    // edtFont (12 and -1) and edtHeight (-1 and -11) show; a style of 256 ends as an empty set,
    // and LIKE is stored as the "=" filter.
    const QStringList diffs = compareProps(&main, {
        {"edtFont", "FontName", "DejaVu Serif"}, {"edtFont", "FontSize", "12"}, {"edtFont", "FontHeight", "-1"},
        {"edtFont", "FontColor", "255"}, {"edtFont", "FontStyle", "[fsBold,fsUnderline]"},
        {"edtFont", "dbDefaultFontColor", "255"}, {"edtFont", "dbDefaultFontStyle", "[fsBold,fsUnderline]"},
        {"edtFont", "Left", "10"}, {"edtFont", "Top", "20"}, {"edtFont", "Width", "100"}, {"edtFont", "Height", "23"},
        {"edtHeight", "FontHeight", "-11"}, {"edtHeight", "FontSize", "-1"},
        {"edtPixels", "FontHeight", "-16"}, {"edtPixels", "FontSize", "-1"},
        {"edtPlain", "FontSize", "8"}, {"edtPlain", "FontHeight", "-1"}, {"edtPlain", "FontColor", "0"},
        {"edtPlain", "FontStyle", "[]"}, {"edtPlain", "Anchors", "[akLeft,akTop]"},
        {"edtPlain", "Color", window.toUtf8().constData()}, {"edtPlain", "TabStop", "False"},
        {"edtStyle256", "FontStyle", "[]"},
        {"edtAnchors", "Anchors", "[akTop,akRight]"},
        {"edtShortAnchors", "Anchors", "[akLeft,akTop]"},
        {"edtAllAnchors", "Anchors", "[akLeft,akTop,akRight,akBottom]"},
        {"edtFilterLE", "dbFilter", "<="}, {"edtFilterNE", "dbFilter", "<>"}, {"edtFilterLike", "dbFilter", "="},
        {"dtpFilter", "dbFilter", "="},
        {"btnZero", "Enabled", "False"}, {"btnZero", "TabStop", "False"},
        {"btnFalse", "Enabled", "False"}, {"btnFalse", "Visible", "False"}, {"btnFalse", "TabStop", "True"},
        {"btnOdd", "Enabled", "True"}, {"btnOdd", "Visible", "True"}, {"btnOdd", "Cursor", "-21"},
        {"btnOdd", "Hint", "two\r\nlines"}, {"btnOdd", "ShowHint", "True"}, {"btnZero", "ShowHint", "False"},
        {"grid", "Color", window.toUtf8().constData()},
        {"pnl", "Color", face.toUtf8().constData()}, {"pnl", "BevelOuter", "bvRaised"},
        {"pnl", "BevelInner", "bvNone"}, {"pnl", "BorderStyle", "bsNone"},
        {"edtPlain", "BevelOuter", "bvLowered"}, {"edtPlain", "BevelInner", "bvRaised"},
        {"edtPlain", "BorderStyle", "bsSingle"},
        {"lbl", "Caption", "a\r\nb"}, {"lbl", "Color", "255"},
        {"edtMaxed", "MaxHeight", "40"}, {"edtMaxed", "MinWidth", "20"}, {"edtMaxed", "MaxWidth", "0"},
    });
    // Joining the mismatches prints every failing property at once instead of only the first.
    EXPECT_TRUE(diffs.isEmpty()) << qPrintable(diffs.join(u'\n'));

    // The stored font reaches the widget's font after loading.
    QWidget* edt = control(&main, "edtFont");
    // The assertion ends the test before the null widget would be dereferenced by the font checks.
    ASSERT_TRUE(edt);
    EXPECT_EQ(edt->font().family(), "DejaVu Serif");
    EXPECT_EQ(edt->font().pointSize(), 12);
    EXPECT_TRUE(edt->font().bold());
    EXPECT_TRUE(edt->font().underline());
    EXPECT_FALSE(edt->font().italic());
    // A stored FontColor of 255 reads back as pure red, so the number keeps red in its lowest
    // byte.
    EXPECT_EQ(edt->palette().color(QPalette::Text), QColor(255, 0, 0));
    // edtPixels was stored with FontHeight -16 and so gets a pixel size of 16, while edtPlain's
    // FontSize 8 gives a point size.
    EXPECT_EQ(control(&main, "edtPixels")->font().pixelSize(), 16);
    EXPECT_EQ(control(&main, "edtPlain")->font().pointSize(), 8);

    // The text colour joins the colours a control set itself; the rest of
    // the palette still comes from its parent.
    QWidget* lbl = control(&main, "lbl");
    ASSERT_TRUE(lbl);
    // The label's Color of 255 fills the Window role, while its text stays black because no font
    // colour was set.
    EXPECT_EQ(lbl->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(lbl->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QWidget* plain = control(&main, "edtPlain");
    EXPECT_EQ(plain->palette().color(QPalette::Text), QColor(0, 0, 0));
    // Roles the control never set must still equal the main form's, proving that setting one
    // colour does not replace the whole inherited palette.
    EXPECT_EQ(plain->palette().color(QPalette::Highlight), main.palette().color(QPalette::Highlight));
    EXPECT_EQ(edt->palette().color(QPalette::Base), main.palette().color(QPalette::Base));
}

// The font colour is the text colour of the enabled look: a control takes
// its own even inside a container of another, and a disabled one shows the
// style's greyed text. Sizes and styles too are each control's own.
TEST_F(CommonAttributes, FontColourIsTheEnabledTextColour)
{
    load("fontpass.xml");
    const QColor red(255, 0, 0), black(0, 0, 0);
    struct Case {
        const char* name;
        QPalette::ColorRole role;
        QColor color;
    };
    // Each case names the palette role that carries text for that kind of control: WindowText for
    // panels and labels, Text for edits, ButtonText for buttons.
    for (const Case& c : {Case{"pnlRed", QPalette::WindowText, red}, Case{"lblBlack", QPalette::WindowText, black},
                          Case{"lblRed", QPalette::WindowText, red}, Case{"edtBlack", QPalette::Text, black},
                          Case{"btnOff", QPalette::ButtonText, red}}) {
        QWidget* w = control(&main, c.name);
        ASSERT_TRUE(w) << c.name;
        // Only the Active and Inactive groups hold the font colour; the Disabled group is checked
        // separately for the disabled button below.
        for (auto group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(w->palette().color(group, c.role), c.color) << c.name;
    }
    EXPECT_EQ(control(&main, "pnlRed")->font().pointSize(), 12);
    EXPECT_EQ(control(&main, "lblBlack")->font().pointSize(), 8);
    EXPECT_FALSE(control(&main, "lblBlack")->font().bold());
    EXPECT_EQ(control(&main, "lblRed")->font().pointSize(), 12);
    EXPECT_TRUE(control(&main, "lblRed")->font().bold());
    QWidget* off = control(&main, "btnOff");
    // btnOff still stores red for its enabled look, but its Disabled ButtonText must match the
    // main form's, so the style's grey text is left in place.
    EXPECT_FALSE(off->isEnabled());
    EXPECT_EQ(off->palette().color(QPalette::Disabled, QPalette::ButtonText),
              main.palette().color(QPalette::Disabled, QPalette::ButtonText));
}

TEST_F(CommonAttributes, AButtonGetsNoColourFromTheFile)
{
    load("common.xml");
    // The test expects propText to report "<no property>", meaning a button exposes no Color
    // property at all, even though the file sets one.
    EXPECT_EQ(propText(control(&main, "btnOdd"), "Color"), "<no property>");
}

} // namespace
