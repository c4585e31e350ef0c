/*
 * Checks how the loader fits fonts and geometry to the resolution passed in
 * LoadOptions::screenDpi. DpiFontCorrection is tested on its own against a table; the other tests
 * load fixture files onto a stack TAForm and read back fonts, sizes and stored property texts.
 * Forms whose layout stays at 96 dpi get pixel font sizes corrected for the screen, while scaled
 * forms grow their geometry and keep point sizes. Each test deletes the extra forms it loaded,
 * because only the main window lives on the stack.
 */
#include "LoaderTestSupport.h"
#include "WidgetDump.h"

#include "loader/FormsLoader.h"

#include "controls/TAForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>

using namespace kestro::loader;

namespace {

// Each row pairs a font height and a resolution with the expected correction. The rows at 104/105
// and 130/131 dpi sit on either side of a step in the result, and the positive height 150 shows
// that the result's sign follows the height's.
TEST(DpiFontCorrection, FactorsByResolutionRoundingHalfToEven)
{
    struct { int height, dpi, result; } cases[] = {
        {-13, 120, -2}, {-16, 144, -5}, {-12, 96, 0}, {-12, 104, 0}, {-12, 105, -2}, {-12, 130, -2},
        {-12, 131, -4}, {-50, 130, -8}, {150, 120, 26}, {-25, 131, -8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DpiFontCorrection(c.height, c.dpi), c.result) << c.height << " at " << c.dpi;
}

struct FontCase {
    int dpi;
    int plainPixels;  // 8 points on the unscaled form; 0: left in points
    int heightPixels; // FontHeight -16 on the unscaled form
};

// Runs one load of dpi.xml for each resolution in the table below.
class Fonts : public testing::TestWithParam<FontCase> {};

TEST_P(Fonts, UnscaledFormsGetTheCorrection)
{
    const FontCase& c = GetParam();
    TAForm main;
    LoadOptions options;
    options.screenDpi = c.dpi;
    const LoadResult r = loadFormsXml(&main, fixture("dpi.xml"), options);
    ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
    const QFont plain = control(&main, "edt8")->font();
    if (c.plainPixels) {
        EXPECT_EQ(plain.pixelSize(), c.plainPixels);
    } else {
        EXPECT_EQ(plain.pointSize(), 8);
    }
    EXPECT_EQ(control(&main, "edtPx")->font().pixelSize(), c.heightPixels);
    // Stored values stay as the file wrote them.
    EXPECT_EQ(propText(control(&main, "edt8"), "FontSize"), "8");
    // The layout of an unscaled form stays at 96 dpi.
    EXPECT_EQ(control(&main, "edt8")->geometry(), QRect(10, 10, 100, 20));
    // The first entry of forms is the stack-owned main window, so only the later ones are deleted.
    qDeleteAll(r.forms.mid(1));
}

// At 96 dpi edt8 stays in points and edtPx keeps 16 pixels. From 100 dpi up, edt8 moves to pixels,
// and edtPx drops to 13 and then to 11 as the resolution rises.
INSTANTIATE_TEST_SUITE_P(Table, Fonts, testing::Values(
    FontCase{96, 0, 16}, FontCase{100, 11, 16}, FontCase{105, 10, 13}, FontCase{120, 11, 13},
    FontCase{130, 12, 13}, FontCase{131, 10, 11}, FontCase{144, 11, 11}));

// The second loaded form is the scaled one. At 144 dpi every length grows by 1.5, so the label's
// width of 60 becomes 90 and its height of 15 becomes 22.5, expected as 23.
TEST(Scaling, ScaledFormsGrowWithTheScreenAndKeepTheirFonts)
{
    struct Case {
        int dpi;
        QRect edit, label;
        QSize form, formMin;
    };
    // the fixture's maximum sizes equal the 96 dpi sizes: unscaled, they would hold the layout back
    for (const Case& c : {Case{96, {10, 10, 100, 20}, {4, 30, 60, 15}, {400, 300}, {300, 200}},
                          Case{144, {15, 15, 150, 30}, {6, 45, 90, 23}, {600, 450}, {450, 300}}}) {
        const int dpi = c.dpi;
        TAForm main;
        LoadOptions options;
        options.screenDpi = dpi;
        const LoadResult r = loadFormsXml(&main, fixture("dpi.xml"), options);
        ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
        QWidget* form = r.forms.value(1);
        ASSERT_TRUE(form);
        EXPECT_EQ(control(form, "edt8")->geometry(), c.edit) << dpi;
        EXPECT_EQ(control(form, "lbl")->geometry(), c.label) << dpi;
        EXPECT_EQ(form->size(), c.form) << dpi;
        EXPECT_EQ(form->maximumSize(), c.form) << dpi;
        EXPECT_EQ(form->minimumSize(), c.formMin) << dpi;
        // The MinWidth and MinHeight properties report the scaled minimum, not the numbers stored
        // in the file.
        EXPECT_EQ(QSize(form->property("MinWidth").toInt(), form->property("MinHeight").toInt()), c.formMin) << dpi;
        EXPECT_EQ(control(form, "lbl")->maximumWidth(), c.label.width()) << dpi;
        EXPECT_EQ(control(form, "edt8")->font().pointSize(), 8) << dpi;
        qDeleteAll(r.forms.mid(1));
    }
}

// Most controls take the font they would have got each on their own through
// their client area; what they show is the same either way, and what takes
// no stored font (a calendar, the main window's menu bar) keeps the
// application's font.
TEST(Fonts, EachControlShowsItsStoredFontWhereverItComesFrom)
{
    // Runs once at 96 dpi, where fonts must match exactly, and once at 120 dpi, where their sizes
    // differ.
    for (int dpi : {96, 120}) {
        TAForm main;
        // The menu bar is set before loading, so it is present while the loader hands out fonts;
        // at the end it must still carry the application font.
        auto* bar = new QMenuBar(&main);
        main.setMenuBar(bar);
        LoadOptions options;
        options.screenDpi = dpi;
        const LoadResult r = loadFormsXml(&main, fixture("shared_fonts.xml"), options);
        ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
        QWidget* other = r.forms.value(1);
        ASSERT_TRUE(other);
        other->show();
        main.show();
        const QFont app = QApplication::font();
        // Expected fonts start from the application font, so whatever a case leaves out matches
        // it; an empty family keeps the application's family.
        auto font = [&app](const char* family, int points, bool bold, bool italic) {
            QFont f = app;
            if (*family)
                f.setFamily(QString::fromLatin1(family));
            f.setPointSize(points);
            f.setBold(bold);
            f.setItalic(italic);
            return f;
        };
        struct Case {
            QWidget* form;
            const char* name;
            QFont font;
            const char* storedSize;
        };
        // edtNoSize stores a size of 0 and so expects the application's point size.
        const Case cases[] = {
            {&main, "edtMain", font("", 8, false, false), "8"},
            {other, "edtPlain", font("", 8, false, false), "8"},
            {other, "edtOwn", font("DejaVu Serif", 12, true, false), "12"},
            {other, "edtNoSize", font("", app.pointSize(), false, false), "0"},
            {other, "lblInPanel", font("DejaVu Sans Mono", 8, false, false), "8"},
            {other, "lblInPlainPanel", font("", 8, false, true), "8"},
        };
        for (const Case& c : cases) {
            QWidget* w = control(c.form, QString::fromLatin1(c.name));
            ASSERT_TRUE(w) << c.name;
            if (dpi == 96) {
                EXPECT_EQ(w->font(), c.font) << c.name << ": " << qPrintable(w->font().toString());
            } else {
                // unscaled forms take pixel sizes at other resolutions
                EXPECT_EQ(w->font().family(), c.font.family()) << c.name << " at " << dpi;
                EXPECT_EQ(w->font().bold(), c.font.bold()) << c.name << " at " << dpi;
                EXPECT_EQ(w->font().italic(), c.font.italic()) << c.name << " at " << dpi;
            }
            // stored values read as the file wrote them
            EXPECT_EQ(propText(w, "FontSize"), QString::fromLatin1(c.storedSize)) << c.name;
        }
        // At 120 dpi an 8-point font becomes 11 pixels, the same value the Fonts table expects for
        // edt8 at that resolution.
        if (dpi == 120)
            EXPECT_EQ(control(other, "edtPlain")->font().pixelSize(), 11);
        EXPECT_EQ(control(other, "cal")->font(), app) << dpi;
        EXPECT_EQ(bar->font(), app) << dpi;
        qDeleteAll(r.forms.mid(1));
    }
}

} // namespace
