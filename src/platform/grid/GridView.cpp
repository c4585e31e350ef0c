#include "platform/grid/GridView.h"

#include "platform/grid/GridModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace kestro::grid {

// The footer row under the cells, aligned with the header's sections.
class FooterBar : public QWidget {
public:
    explicit FooterBar(GridView* view) : QWidget(view), view_(view) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        const GridModel* m = view_->gridModel();
        QHeaderView* h = view_->header();
        for (int c = 0; c < m->ColumnCount(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const int x = h->sectionViewportPosition(c) + view_->viewport()->x();
            const QRect r(x + 2, 0, h->sectionSize(c) - 4, height());
            p.drawText(r, int(m->column(c).footerAlignment | Qt::AlignVCenter), m->footerText(c));
        }
    }

private:
    GridView* view_;
};

GridView::GridView(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setMinimumSectionSize(1);
    header()->setStretchLastSection(false);
    model_ = new GridModel(this);
    setModel(model_);
    footer_ = new FooterBar(this);
    footer_->hide();
    connect(header(), &QHeaderView::sectionResized, footer_, [this] { footer_->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
    setOptions(gridpack::TGridOptions());
}

int GridView::selectedRow() const
{
    const QModelIndex i = currentIndex();
    if (i.isValid() && selectionModel()->isRowSelected(i.row(), {}))
        return i.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> GridView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void GridView::selectRow(int r)
{
    if (r < 0 || r >= model_->RowCount() || model_->ColumnCount() == 0) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    model_->ensureServed(r);
    const QModelIndex i = model_->index(r, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridView::scrollToSelected()
{
    const QModelIndex i = currentIndex();
    if (i.isValid())
        scrollTo(i);
}

int GridView::scrollPosition() const
{
    return verticalScrollBar()->value();
}

void GridView::setScrollPosition(int v)
{
    verticalScrollBar()->setValue(v);
}

void GridView::bestFitColumns(int extra)
{
    const QFontMetrics fm(font());
    const QFontMetrics hm(header()->font());
    const int rows = std::min(model_->servedRows(), 2000);
    for (int c = 0; c < model_->ColumnCount(); ++c) {
        int w = 0;
        for (const QString& line : model_->column(c).caption.split(u'\n'))
            w = std::max(w, hm.horizontalAdvance(line));
        w += 12;
        for (int r = 0; r < rows; ++r)
            w = std::max(w, fm.horizontalAdvance(model_->cellText(c, r)) + 8);
        if (model_->column(c).footer != FooterFormula::None)
            w = std::max(w, fm.horizontalAdvance(model_->footerText(c)) + 8);
        header()->resizeSection(c, w + extra);
    }
}

void GridView::updateFooters()
{
    footer_->update();
}

int GridView::footerHeight() const
{
    return footer_->isVisible() ? std::max(footerSize_, fontMetrics().height() + 4) : 0;
}

void GridView::updateGeometries()
{
    const bool on = options_ & gridpack::goFooter;
    const int h = on ? std::max(footerSize_, fontMetrics().height() + 4) : 0;
    setViewportMargins(0, 0, 0, h);
    QTreeView::updateGeometries();
    footer_->setVisible(on);
    if (on) {
        const QRect vp = viewport()->geometry();
        footer_->setGeometry(0, vp.bottom() + 1, width(), h);
        footer_->update();
    }
}

void GridView::setOptions(gridpack::TGridOptions v)
{
    options_ = v;
    header()->setVisible(v & gridpack::goHeader);
    header()->setSectionsMovable(!(v & gridpack::goDisableColumnMoving));
    setSelectionMode(v & gridpack::goMultiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    setSelectionBehavior(v & gridpack::goSelectFullRow ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
    if (footer_)
        updateGeometries();
}

void GridView::setRowSize(int v)
{
    rowSize_ = v;
    setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(qMax(v, 1)));
}

void GridView::setHeaderSize(int v)
{
    headerSize_ = v;
    header()->setFixedHeight(qMax(v, 1));
}

void GridView::setHideScrollBar(bool v)
{
    hideScrollBar_ = v;
    const auto policy = v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void GridView::setReadOnly(bool v)
{
    readOnly_ = v;
    if (v)
        setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void GridView::wheelEvent(QWheelEvent* e)
{
    if (!mouseWheel_) {
        e->ignore();
        return;
    }
    QTreeView::wheelEvent(e);
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    if (options_ & gridpack::goDisableKeys) {
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Tab && !wantTabs_) {
        e->ignore();
        return;
    }
    QTreeView::keyPressEvent(e);
}

} // namespace kestro::grid
