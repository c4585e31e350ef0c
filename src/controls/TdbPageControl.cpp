#include "controls/TdbPageControl.h"

#include "controls/TdbTabSheet.h"

#include <QMouseEvent>
#include <QTabBar>

TdbPageControl::TdbPageControl(QWidget* parent) : QTabWidget(parent), DbControl(this)
{
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!rebuilding_)
            fire(QStringLiteral("OnChange"));
    });
    tabBar()->installEventFilter(this);
}

TdbPageControl::~TdbPageControl()
{
    const auto pages = pages_;
    pages_.clear();
    for (TdbTabSheet* p : pages)
        p->detachPageControl();
}

void TdbPageControl::setTabPosition(ctl::TTabPosition v)
{
    position_ = v;
    static const QTabWidget::TabPosition map[] = {North, South, West, East};
    QTabWidget::setTabPosition(map[v]);
}

// A click on another tab asks OnChanging first; AllowChange False keeps the page.
bool TdbPageControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        const int i = tabBar()->tabAt(e->position().toPoint());
        if (i >= 0 && i != currentIndex()) {
            kestro::VariantArray args{true};
            if (fire(QStringLiteral("OnChanging"), args) && !args[0].toBool())
                return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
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
    pages_.move(from, qBound(0, index, int(pages_.size()) - 1));
    rebuildTabs();
}

void TdbPageControl::setPageVisible(TdbTabSheet*, bool) { rebuildTabs(); }

void TdbPageControl::setPageCaption(TdbTabSheet* sheet, const QString& caption)
{
    const int i = indexOf(sheet);
    if (i >= 0)
        setTabText(i, caption);
}

// QTabWidget has no hidden tabs of its own: the visible pages are its tabs.
void TdbPageControl::rebuildTabs()
{
    QWidget* current = currentWidget();
    rebuilding_ = true;
    while (count() > 0)
        QTabWidget::removeTab(0);
    for (TdbTabSheet* p : pages_)
        if (p->TabVisible())
            QTabWidget::addTab(p, p->Caption());
    if (current && indexOf(current) >= 0)
        setCurrentWidget(current);
    rebuilding_ = false;
}
