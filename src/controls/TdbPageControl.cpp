/*
 * Keeps its own ordered list of TdbTabSheet pages and rebuilds the QTabWidget's tabs from it, so
 * only visible sheets become tabs. Sheets register through the page methods, and each of those
 * reruns rebuildTabs. The rebuilding_ flag hides the resulting index changes from OnChange and
 * OnChanging. A page change from a script, a click, the arrow keys, the wheel or Ctrl+Tab first
 * asks allowChange, which raises OnChanging so the script can refuse the change.
 */
#include "controls/TdbPageControl.h"

#include "controls/TdbTabSheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

TdbPageControl::TdbPageControl(QWidget* parent) : QTabWidget(parent), DbControl(this)
{
    connect(this, &QTabWidget::currentChanged, this, [this] {
        // Removing and re-adding tabs moves the current index, and those moves are not reported.
        if (!rebuilding_)
            fire(QStringLiteral("OnChange"));
    });
    // The filter sees clicks, keys and wheel events on the bar before the bar acts on them, so a
    // refused change can be swallowed.
    tabBar()->installEventFilter(this);
}

TdbPageControl::~TdbPageControl()
{
    // Walks a copy and empties pages_ first, so anything a sheet does while detaching sees no
    // pages and cannot change the list being walked.
    const auto pages = pages_;
    pages_.clear();
    for (TdbTabSheet* p : pages)
        p->detachPageControl();
}

void TdbPageControl::setTabPosition(ctl::TTabPosition v)
{
    position_ = v;
    // Indexed by the enum's value, so ctl::TTabPosition values 0 to 3 must follow the order North,
    // South, West, East.
    static const QTabWidget::TabPosition map[] = {North, South, West, East};
    QTabWidget::setTabPosition(map[v]);
}

void TdbPageControl::setActivePageIndex(int v)
{
    // A refusal keeps the current page; an out-of-range index is passed through to
    // setCurrentIndex.
    if (allowChange(v))
        setCurrentIndex(v);
}

// OnChanging is asked before every change of page; AllowChange False keeps the page.
bool TdbPageControl::allowChange(int target)
{
    // Invalid targets, the current page and changes during a rebuild are never refused, so -1 from
    // nextEnabledTab passes too.
    if (target < 0 || target >= count() || target == currentIndex() || rebuilding_)
        return true;
    kestro::VariantArray args{true};
    // If fire returns false, the change is allowed whatever args holds; otherwise the value the
    // script leaves in args[0] decides.
    return !fire(QStringLiteral("OnChanging"), args) || args[0].toBool();
}

// The tab the bar's own keys and wheel would move to: disabled tabs are skipped, -1 when none.
int TdbPageControl::nextEnabledTab(int step, bool wrap) const
{
    const int n = count();
    int i = currentIndex();
    // At most n steps are taken, so if every other tab is disabled the loop ends and returns -1.
    for (int k = 0; k < n; ++k) {
        i += step;
        if (wrap)
            i = (i + n) % n;
        else if (i < 0 || i >= n)
            return -1;
        if (isTabEnabled(i))
            return i;
    }
    return -1;
}

bool TdbPageControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar()) {
        int target = -1;
        if (event->type() == QEvent::MouseButtonPress) {
            target = tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // In a right-to-left layout, the Right arrow moves back.
            const bool back = key == (isRightToLeft() ? Qt::Key_Right : Qt::Key_Left);
            if (key == Qt::Key_Left || key == Qt::Key_Right)
                target = nextEnabledTab(back ? -1 : 1, false);
        } else if (event->type() == QEvent::Wheel) {
            const QPoint d = static_cast<QWheelEvent*>(event)->angleDelta();
            // The larger axis wins, and a positive delta moves back one tab.
            const int delta = qAbs(d.x()) > qAbs(d.y()) ? d.x() : d.y();
            if (delta != 0)
                target = nextEnabledTab(delta > 0 ? -1 : 1, false);
        }
        // Events aimed at no tab get target -1 and pass. A refused change is swallowed before the
        // bar sees it.
        if (!allowChange(target))
            return true;
    }
    return QTabWidget::eventFilter(watched, event);
}

// The page-cycling shortcuts of the tab widget itself.
void TdbPageControl::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int step = 0;
    if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab))
        step = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
    // Only a refusal is handled here; an allowed change is left to the base class, which performs
    // it.
    if (step != 0 && count() > 1 && !allowChange(nextEnabledTab(step, true))) {
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

void TdbPageControl::addPage(TdbTabSheet* sheet)
{
    if (!pages_.contains(sheet))
        pages_.append(sheet);
    rebuildTabs();
}

void TdbPageControl::removePage(TdbTabSheet* sheet)
{
    pages_.removeAll(sheet);
    rebuildTabs();
}

void TdbPageControl::movePage(TdbTabSheet* sheet, int index)
{
    const int from = pages_.indexOf(sheet);
    if (from < 0)
        return;
    // The index is clamped: 10 in a list of 4 pages puts the sheet last.
    pages_.move(from, qBound(0, index, int(pages_.size()) - 1));
    rebuildTabs();
}

// The rebuild reads visibility from the sheet itself, so the arguments are not needed.
void TdbPageControl::setPageVisible(TdbTabSheet*, bool) { rebuildTabs(); }

void TdbPageControl::setPageCaption(TdbTabSheet* sheet, const QString& caption)
{
    // A hidden sheet has no tab, so its new caption only appears at the next rebuild.
    const int i = indexOf(sheet);
    if (i >= 0)
        setTabText(i, caption);
}

// QTabWidget has no hidden tabs of its own: the visible pages are its tabs.
void TdbPageControl::rebuildTabs()
{
    // Remembered as a widget, because its index shifts while the tabs are rebuilt.
    QWidget* current = currentWidget();
    rebuilding_ = true;
    while (count() > 0)
        QTabWidget::removeTab(0);
    for (TdbTabSheet* p : pages_)
        if (p->TabVisible())
            QTabWidget::addTab(p, p->Caption());
    // If the current page was hidden or removed, the tab QTabWidget chose stays current.
    if (current && indexOf(current) >= 0)
        setCurrentWidget(current);
    rebuilding_ = false;
}
