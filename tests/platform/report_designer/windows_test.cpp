// A designer window after another one was used and closed starts as the
// first one did, and what is done in it reaches its own report only.

#include "designer_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::design;
using namespace kestro::report::design::test;
using report::test::band;
using report::test::memo;
using report::test::reportXml;

namespace {

QByteArray twoPages()
{
    const QString first = QString::fromUtf8(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 40,
                                                           memo(QStringLiteral("mCustomer"), QStringLiteral("[Report.\"customer\"]"), 8, 4, 120, 20),
                                                           QStringLiteral("DataSet=\"Report\" DataSetName=\"Report\""))));
    return QString(first).replace(QStringLiteral("</TfrxReport>"),
                                  QStringLiteral("<TfrxReportPage Name=\"Page2\" PaperWidth=\"210\" PaperHeight=\"297\"/></TfrxReport>"))
        .toUtf8();
}

// What the user can see of a window, as text to compare.
QString seen(DesignerFixture& f)
{
    DesignerWindow* w = f.window.get();
    QStringList out{w->windowTitle(), w->statusLabel()->text()};
    QStringList names;
    for (QAction* a : w->findChildren<QAction*>())
        if (!a->objectName().isEmpty()) names << a->objectName();
    names.sort();
    for (const QString& n : names) {
        QAction* a = w->action(n);
        out << QStringLiteral("%1 enabled=%2 checked=%3 tip=%4").arg(n).arg(a->isEnabled()).arg(a->isChecked()).arg(a->toolTip());
    }
    QTabBar* tabs = w->pageTabs();
    for (int i = 0; i < tabs->count(); ++i) out << QStringLiteral("tab ") + tabs->tabText(i);
    DesignCanvas* c = f.canvas();
    out << QStringLiteral("current tab %1, canvas shown %2, page %3, selected %4, insert '%5', snap %6, scrolled %7,%8")
               .arg(tabs->currentIndex())
               .arg(c->isVisible())
               .arg(c->page() ? c->page()->name() : QString())
               .arg(c->selection().size())
               .arg(c->insertClass())
               .arg(c->snapToGrid())
               .arg(c->horizontalScrollBar()->value())
               .arg(c->verticalScrollBar()->value());
    PropertyPanel* in = f.inspector();
    out << QStringLiteral("inspector %1 rows over %2, current row %3")
               .arg(in->rowCount())
               .arg(in->node() ? in->node()->name() : QString())
               .arg(in->currentRow());
    QPlainTextEdit* script = w->scriptEditor();
    out << QStringLiteral("script '%1' undo %2").arg(script->toPlainText()).arg(script->document()->isUndoAvailable());
    QTreeWidget* tree = w->dataTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << QStringLiteral("tree %1 children %2 expanded %3")
                   .arg(tree->topLevelItem(i)->text(0))
                   .arg(tree->topLevelItem(i)->childCount())
                   .arg(tree->topLevelItem(i)->isExpanded());
    out << QStringLiteral("inspector width %1, tree width %2").arg(in->width()).arg(tree->width());
    return out.join(u'\n');
}

void expectSame(const QString& shown, const QString& expected)
{
    const QStringList a = shown.split(u'\n'), b = expected.split(u'\n');
    EXPECT_EQ(a.size(), b.size());
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) EXPECT_EQ(a[i], b[i]);
}

void clickTab(DesignerFixture& f, int index)
{
    QTabBar* tabs = f.window->pageTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    QApplication::processEvents();
}

void clickObject(DesignerFixture& f, const QString& name)
{
    Node* n = f.report.model().find(name);
    ASSERT_NE(n, nullptr) << name.toStdString();
    QTest::mouseClick(f.canvas()->viewport(), Qt::LeftButton, {}, f.canvas()->viewportPoint(n, {10, 10}));
    QApplication::processEvents();
}

TEST(DesignerWindows, AWindowAfterAUsedOneStartsAsAFreshOne)
{
    DesignerOptions denied;
    denied.saveAllowed = false;
    denied.saveDeniedHint = QStringLiteral("Only administrators may save report files.");
    auto used = std::make_unique<DesignerFixture>(denied);
    auto fresh = std::make_unique<DesignerFixture>(); // built while the other is open
    const QString freshShown = seen(*fresh);
    const QString file = writeFile(fresh->path(QStringLiteral("a.fr3")), twoPages());
    ASSERT_TRUE(fresh->window->openReport(file));
    const QString freshOpened = seen(*fresh);

    // everything the user can leave behind in a window
    used->window->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(used->window->openReport(file));
    clickObject(*used, QStringLiteral("mCustomer"));
    used->typeProperty(QStringLiteral("Left"), QStringLiteral("24"));
    QTest::keyClick(used->canvas()->viewport(), Qt::Key_Right);
    used->trigger("snapToGrid");
    used->window->action(QStringLiteral("insertTfrxShapeView"))->trigger();
    used->window->action(QStringLiteral("editCopy"))->trigger();
    used->canvas()->verticalScrollBar()->setValue(200);
    used->window->findChild<QSplitter*>()->setSizes({100, 900, 200});
    clickTab(*used, used->window->pageTabs()->count() - 1);
    QTest::keyClicks(used->window->scriptEditor(), QStringLiteral("begin end."));
    const QString usedShown = seen(*used);
    used->window->close();
    used->window.reset();
    fresh->window.reset();

    DesignerFixture again;
    EXPECT_NE(usedShown, freshShown);
    expectSame(seen(again), freshShown);
    ASSERT_TRUE(again.window->openReport(file));
    expectSame(seen(again), freshOpened);
    EXPECT_FALSE(again.window->action(QStringLiteral("editPaste"))->isEnabled()) << "nothing copied in this window";

    // the new window edits its own report, and saves it
    clickObject(again, QStringLiteral("mCustomer"));
    again.typeProperty(QStringLiteral("Top"), QStringLiteral("12"));
    EXPECT_EQ(again.report.model().find(QStringLiteral("mCustomer"))->attr(QStringLiteral("Top")), QStringLiteral("12"));
    EXPECT_EQ(used->report.model().find(QStringLiteral("mCustomer"))->attr(QStringLiteral("Top")), QStringLiteral("4"));
    EXPECT_EQ(used->report.model().find(QStringLiteral("mCustomer"))->attr(QStringLiteral("Left")), QStringLiteral("28"));
    QTest::keyClick(again.window.get(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(again.window->isModified());
    TfrxReport saved;
    ASSERT_TRUE(saved.LoadFromFile(file));
    EXPECT_EQ(saved.model().find(QStringLiteral("mCustomer"))->attr(QStringLiteral("Top")), QStringLiteral("12"));
    EXPECT_EQ(saved.model().find(QStringLiteral("mCustomer"))->attr(QStringLiteral("Left")), QStringLiteral("8"));
}

// Classes registered after a window was closed are in the next one's palette.
TEST(DesignerWindows, APaletteFollowsClassesRegisteredSinceTheLastWindow)
{
    { DesignerFixture first; }
    ObjectClass gauge;
    gauge.className = QStringLiteral("TfrxTestGaugeView");
    gauge.description = QStringLiteral("Test gauge");
    registerObjectClass(gauge);
    DesignerFixture f;
    QAction* a = f.window->action(QStringLiteral("insertTfrxTestGaugeView"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("Test gauge"));
}

} // namespace

namespace {

// The page from its top left corner.
QImage canvasImage(DesignerFixture& f)
{
    f.settle();
    for (QScrollBar* bar : {f.canvas()->horizontalScrollBar(), f.canvas()->verticalScrollBar()}) bar->setValue(bar->minimum());
    f.settle();
    return f.canvas()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The canvas keeps its texts laid out between paints and windows: a text
// edited in the inspector is drawn as it now reads, as a window that never
// saw the old text draws it.
TEST(DesignerWindows, AnEditedTextIsDrawnAsAFreshWindowDrawsIt)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(QStringLiteral("texts.fr3")), twoPages());
    QImage edited, before;
    {
        DesignerFixture f;
        ASSERT_TRUE(f.window->openReport(file));
        before = canvasImage(f);
        clickObject(f, QStringLiteral("mCustomer"));
        f.typeProperty(QStringLiteral("Text"), QStringLiteral("Customer name"));
        f.key(Qt::Key_Escape); // nothing selected, as in a fresh window
        edited = canvasImage(f);
        QTest::keyClick(f.window.get(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_FALSE(f.window->isModified());
        f.window->close();
    }
    DesignerFixture again;
    ASSERT_TRUE(again.window->openReport(file));
    EXPECT_EQ(again.report.model().find(QStringLiteral("mCustomer"))->attr(QStringLiteral("Text")), QStringLiteral("Customer name"));
    EXPECT_NE(edited, before);
    const QImage shown = canvasImage(again);
    EXPECT_EQ(shown, edited);
}

// A memo's font is kept with its item: a change to the font of the memo or
// of the band it takes its font from is drawn as a fresh window draws it.
TEST(DesignerWindows, AChangedFontIsDrawnAsAFreshWindowDrawsIt)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(QStringLiteral("fonts.fr3")), twoPages());
    DesignerFixture f;
    ASSERT_TRUE(f.window->openReport(file));
    const QImage before = canvasImage(f);
    Node* memo = f.report.model().find(QStringLiteral("mCustomer"));
    Node* band = f.report.model().find(QStringLiteral("MasterData1"));
    ASSERT_TRUE(memo && band);

    const auto drawnAsFresh = [&](const char* what) {
        const QImage shown = canvasImage(f);
        DesignerFixture fresh;
        ASSERT_TRUE(fresh.window->openReport(writeFile(dir.filePath(QStringLiteral("now.fr3")), saveReport(f.report.model()))));
        EXPECT_EQ(shown, canvasImage(fresh)) << what;
        EXPECT_NE(shown, before) << what;
    };
    memo->set(QStringLiteral("Font.Style"), QStringLiteral("1"));
    f.canvas()->viewport()->update();
    drawnAsFresh("bold memo");
    memo->set(QStringLiteral("Font.Style"), QStringLiteral("0"));
    memo->set(QStringLiteral("ParentFont"), QStringLiteral("True"));
    band->set(QStringLiteral("Font.Height"), QStringLiteral("-20"));
    f.canvas()->viewport()->update();
    drawnAsFresh("the band's larger font");
}

void expectLaidOutAsAPlainBar(QTabBar* tabs)
{
    QTabBar plain;
    plain.setExpanding(false);
    plain.setFont(tabs->font());
    for (int i = 0; i < tabs->count(); ++i) plain.addTab(tabs->tabText(i));
    plain.resize(tabs->size());
    plain.setCurrentIndex(tabs->currentIndex());
    for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabRect(i), plain.tabRect(i)) << tabs->tabText(i).toStdString();
}

QString manyPages()
{
    QString pages;
    for (int i = 1; i <= 20; ++i)
        pages += QStringLiteral("<TfrxReportPage Name=\"%1\" PaperWidth=\"210\" PaperHeight=\"297\"/>")
                     .arg(i % 3 ? QStringLiteral("Page%1").arg(i) : QStringLiteral("Summary of quarter %1").arg(i));
    return QString::fromUtf8(twoPages()).replace(QStringLiteral("</TfrxReport>"), pages + QStringLiteral("</TfrxReport>"));
}

// Many pages: each tab sits where a plain tab bar puts it, and a click on
// it shows its page.
TEST(DesignerWindows, ManyPageTabsAreLaidOutAndClickedAsAPlainTabBarDoes)
{
    const QString xml = manyPages();
    DesignerFixture f;
    ASSERT_TRUE(f.window->openReport(writeFile(f.path(QStringLiteral("pages.fr3")), xml.toUtf8())));
    f.settle();
    QTabBar* tabs = f.window->pageTabs();
    ASSERT_EQ(tabs->count(), 23);

    expectLaidOutAsAPlainBar(tabs);

    for (const int i : {5, 1, 2}) {
        if (!tabs->tabRect(i).intersects(tabs->rect())) continue; // behind the scroll buttons
        clickTab(f, i);
        ASSERT_NE(f.canvas()->page(), nullptr);
        EXPECT_EQ(f.canvas()->page()->name(), tabs->tabText(i));
    }
}

// Tab sizes measured in one window serve the next, in the font they were
// measured in: a bar in another font is measured anew.
TEST(DesignerWindows, PageTabsOfALaterWindowAndInAnotherFontSitWhereAPlainBarPutsThem)
{
    const QByteArray xml = manyPages().toUtf8();
    {
        DesignerFixture first;
        ASSERT_TRUE(first.window->openReport(writeFile(first.path(QStringLiteral("pages.fr3")), xml)));
        first.settle();
    }
    DesignerFixture f;
    ASSERT_TRUE(f.window->openReport(writeFile(f.path(QStringLiteral("pages.fr3")), xml)));
    f.settle();
    QTabBar* tabs = f.window->pageTabs();
    ASSERT_EQ(tabs->count(), 23);
    expectLaidOutAsAPlainBar(tabs);
    const int before = tabs->tabRect(2).width();

    QFont larger = tabs->font();
    larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
    tabs->setFont(larger);
    f.settle();
    EXPECT_GT(tabs->tabRect(2).width(), before);
    expectLaidOutAsAPlainBar(tabs);
}

} // namespace
