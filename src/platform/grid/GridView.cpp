#include "platform/grid/GridView.h"

#include "platform/grid/GridModel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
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
            const int x = h->sectionViewportPosition(c);
            const QRect r(x + 2, 0, h->sectionSize(c) - 4, height());
            p.drawText(r, int(m->column(c).footerAlignment | Qt::AlignVCenter), m->footerText(c));
        }
    }

private:
    GridView* view_;
};

// The input line above the cells: one editor per column, aligned with the
// header's sections. Each editor keeps its column's InputValue.
class InputBar : public QWidget {
public:
    explicit InputBar(GridView* view) : QWidget(view), view_(view) {}

    void rebuild()
    {
        if (isHidden() && editors_.isEmpty())
            return; // built when the input line is shown
        // The editor may be the one whose Return led here: delete it later.
        for (QWidget* w : std::as_const(editors_)) {
            w->hide();
            w->deleteLater();
        }
        editors_.clear();
        GridModel* m = view_->gridModel();
        for (int c = 0; c < m->ColumnCount(); ++c) {
            GridColumn& col = m->column(c);
            QWidget* w;
            if (col.kind == ColumnKind::List) {
                auto* box = new QComboBox(this);
                box->addItems(col.items);
                box->setCurrentIndex(col.InputValue.toInt());
                QObject::connect(box, &QComboBox::currentIndexChanged, this,
                                 [m, c](int i) { m->column(c).InputValue = QString::number(std::max(i, 0)); });
                w = box;
            } else {
                auto* edit = new QLineEdit(col.InputValue, this);
                QObject::connect(edit, &QLineEdit::textChanged, this,
                                 [m, c](const QString& t) { m->column(c).InputValue = t; });
                QObject::connect(edit, &QLineEdit::returnPressed, view_, &GridView::inputAccepted);
                if (!col.canInput || col.kind == ColumnKind::Increment || col.kind == ColumnKind::CheckBox ||
                    col.kind == ColumnKind::Graphic) {
                    edit->setEnabled(false);
                    edit->setPlaceholderText(col.inputCaption);
                }
                w = edit;
            }
            w->setEnabled(w->isEnabled() && col.canInput);
            editors_.append(w);
        }
        place();
    }
    void place()
    {
        if (isHidden())
            return;
        QHeaderView* h = view_->header();
        for (int c = 0; c < editors_.size(); ++c) {
            QWidget* w = editors_[c];
            w->setVisible(!h->isSectionHidden(c));
            w->setGeometry(h->sectionViewportPosition(c), 0, h->sectionSize(c), height());
        }
    }
    QWidget* editor(int c) const { return c >= 0 && c < editors_.size() ? editors_[c] : nullptr; }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            emit view_->inputAccepted();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    GridView* view_;
    QList<QWidget*> editors_;
};

namespace {

// Rows take the grid's row size once one is set, unless a row has a height
// of its own; a delegate rather than a style sheet, which would give every
// grid a style of its own to build and polish.
class RowSizeDelegate : public QStyledItemDelegate {
public:
    explicit RowSizeDelegate(GridView* view) : QStyledItemDelegate(view), view_(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (view_->rowSizeSet() && !index.data(Qt::SizeHintRole).isValid())
            s.setHeight(std::max(view_->RowSize(), 1));
        return s;
    }

private:
    GridView* view_;
};

} // namespace

GridView::GridView(QWidget* parent) : QTreeView(parent)
{
    setItemDelegate(new RowSizeDelegate(this));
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
    input_ = new InputBar(this);
    input_->hide();
    connect(header(), &QHeaderView::sectionResized, input_, [this] { input_->place(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, input_, [this] { input_->place(); });
    connect(model_, &QAbstractItemModel::modelReset, input_, [this] { input_->rebuild(); });
    connect(model_, &QAbstractItemModel::columnsInserted, input_, [this] { input_->rebuild(); });
    connect(model_, &QAbstractItemModel::columnsRemoved, input_, [this] { input_->rebuild(); });
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (!(options_ & gridpack::goHeader))
            return;
        const bool asc = model_->sortedColumn() == c ? !model_->sortAscending() : true;
        model_->sortBy(c, asc);
        header()->setSortIndicatorShown(true);
        header()->setSortIndicator(c, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
        emit userSorted(c);
    });
    connect(header(), &QHeaderView::sectionResized, footer_, [this] { footer_->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
    setOptions(gridpack::TGridOptions());
    // The branches follow the tree column last inserted; the column keeps
    // them through inserts, removals and moves of the others.
    connect(model_, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        int inserted = -1;
        for (int c = first; c <= last; ++c)
            if (model_->column(c).kind == ColumnKind::Tree)
                inserted = c;
        if (inserted >= 0)
            branchColumn_ = inserted;
        else if (branchColumn_ >= first)
            branchColumn_ += last - first + 1;
        placeTreeColumn();
    });
    connect(model_, &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (branchColumn_ > last)
            branchColumn_ -= last - first + 1;
        else if (branchColumn_ >= first)
            branchColumn_ = -1;
        placeTreeColumn();
    });
    connect(model_, &QAbstractItemModel::columnsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int dest) {
        const int to = dest > from ? dest - 1 : dest;
        if (branchColumn_ == from)
            branchColumn_ = to;
        else if (from < branchColumn_ && branchColumn_ <= to)
            --branchColumn_;
        else if (to <= branchColumn_ && branchColumn_ < from)
            ++branchColumn_;
        placeTreeColumn();
        input_->rebuild(); // each editor writes its column's input value by index
    });
    // A row that loses its last child keeps the mark the view had for it;
    // one that gains its first keeps the mark the model had.
    connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        for (int r : model_->formerParents())
            model_->setLeafExpanded(r, QTreeView::isExpanded(model_->indexOfRow(r)));
    });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (model_->newParents().isEmpty())
            return;
        const QSignalBlocker quiet(this);
        for (const auto& [r, open] : std::as_const(model_->newParents()))
            QTreeView::setExpanded(model_->indexOfRow(r), open);
        model_->newParents().clear();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        branchColumn_ = -1;
        placeTreeColumn();
        if (!model_->hasRowHeights())
            setUniformRowHeights(true);
    });
}

void GridView::placeTreeColumn()
{
    int pos = 0;
    if (branchColumn_ >= 0 && branchColumn_ < model_->ColumnCount() &&
        model_->column(branchColumn_).kind == ColumnKind::Tree) {
        pos = branchColumn_;
    } else {
        for (int c = 0; c < model_->ColumnCount(); ++c)
            if (model_->column(c).kind == ColumnKind::Tree) {
                pos = c;
                break;
            }
    }
    if (treePosition() != pos)
        setTreePosition(pos);
}

int GridView::rowHeightAt(int r) const
{
    if (r < 0 || r >= model_->RowCount())
        return 0;
    if (const int own = model_->rowHeight(r))
        return own;
    const QModelIndex i = model_->indexOfRow(r, 0);
    const int shown = i.isValid() ? rowHeight(i) : 0;
    if (shown > 0)
        return shown;
    // Not laid out (beyond the rows served, or under a collapsed row).
    return std::max(rowSize_, fontMetrics().height());
}

void GridView::setRowHeightAt(int r, int height)
{
    if (r < 0 || r >= model_->RowCount())
        return;
    model_->ensureServed(r);
    // The first height of its own ends uniform rows: lay out once then; after
    // that the changed row alone is measured again.
    const bool relayout = height > 0 && uniformRowHeights();
    if (relayout)
        setUniformRowHeights(false);
    model_->setRowHeight(r, height);
    if (relayout)
        doItemsLayout();
}

void GridView::bestFitRow(int r)
{
    if (r < 0 || r >= model_->RowCount())
        return;
    const QFontMetrics fm(font());
    int h = fm.height();
    for (int c = 0; c < model_->ColumnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        if (model_->column(c).kind == ColumnKind::Graphic) {
            const QImage image = model_->cell(c, r).value<QImage>();
            h = std::max(h, image.height());
            continue;
        }
        const QString text = model_->cellText(c, r);
        if (text.isEmpty())
            continue;
        QFont f = font();
        const int style = model_->cellFontStyle(c, r);
        f.setBold(style & fsBold);
        f.setItalic(style & fsItalic);
        const int lines = int(text.count(u'\n')) + 1;
        h = std::max(h, QFontMetrics(f).lineSpacing() * lines);
    }
    setRowHeightAt(r, h + 4);
}

void GridView::sortColumn(int c, bool ascending)
{
    if (c < 0 || c >= model_->ColumnCount())
        return;
    model_->sortBy(c, ascending);
    if (model_->sortedColumn() != c)
        return; // a tree keeps its order
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(c, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void GridView::moveColumn(int from, int to)
{
    if (from < 0 || from >= model_->ColumnCount() || to < 0 || to >= model_->ColumnCount())
        return;
    model_->moveColumn(from, to);
    header()->moveSection(header()->visualIndex(to), to);
}

int GridView::selectedRow() const
{
    const QModelIndex i = currentIndex();
    if (i.isValid() && selectionModel()->isRowSelected(i.row(), i.parent()))
        return model_->rowOf(i);
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> GridView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (!rows.contains(model_->rowOf(i)))
            rows.append(model_->rowOf(i));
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
    const QModelIndex i = model_->indexOfRow(r, 0);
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

namespace {
// The row of a tree's index when that row has no children: its expanded
// mark is the model's. -1 otherwise.
int leafRow(const GridModel* m, const QModelIndex& index)
{
    if (!m->isTree() || index.model() != m)
        return -1;
    const int r = m->rowOf(index);
    return r >= 0 && !m->rowHasChildren(r) ? r : -1;
}
} // namespace

bool GridView::isExpanded(const QModelIndex& index) const
{
    const int leaf = leafRow(model_, index);
    return leaf >= 0 ? model_->leafExpanded(leaf) : QTreeView::isExpanded(index);
}

void GridView::setExpanded(const QModelIndex& index, bool expanded)
{
    const int leaf = leafRow(model_, index);
    if (leaf < 0) {
        QTreeView::setExpanded(index, expanded);
        return;
    }
    if (model_->leafExpanded(leaf) == expanded)
        return;
    model_->setLeafExpanded(leaf, expanded);
    if (expanded)
        emit this->expanded(index);
    else
        emit collapsed(index);
}

void GridView::expandAll()
{
    if (!model_->isTree()) {
        QTreeView::expandAll();
        return;
    }
    // The view announces the rows it opens while laying them out; here the
    // rows without children are marked too, so all are announced after, in
    // row order, each row that was not expanded before.
    const int n = model_->RowCount();
    QVector<bool> was(n);
    for (int r = 0; r < n; ++r)
        was[r] = isExpanded(model_->indexOfRow(r));
    {
        const QSignalBlocker quiet(this);
        QTreeView::expandAll();
    }
    for (int r = 0; r < n; ++r)
        if (!model_->rowHasChildren(r))
            model_->setLeafExpanded(r, true);
    for (int r = 0; r < n && !signalsBlocked(); ++r)
        if (!was[r])
            emit expanded(model_->indexOfRow(r));
}

void GridView::collapseAll()
{
    QVector<int> leaves;
    for (int r = 0; r < model_->RowCount(); ++r)
        if (model_->leafExpanded(r)) {
            model_->setLeafExpanded(r, false);
            leaves << r;
        }
    QTreeView::collapseAll();
    for (int r : std::as_const(leaves))
        if (!signalsBlocked())
            emit collapsed(model_->indexOfRow(r));
}

void GridView::resetInputLine()
{
    input_->rebuild();
}

QWidget* GridView::inputEditor(int column) const
{
    return input_->editor(column);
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
    // The tree view puts the header above the cells; the input line goes
    // between the two and the footer below the cells.
    QTreeView::updateGeometries();
    const bool footerOn = options_ & gridpack::goFooter;
    const bool inputOn = options_ & gridpack::goInput;
    const int fh = footerOn ? std::max(footerSize_, fontMetrics().height() + 4) : 0;
    const int ih = inputOn ? std::max(inputSize_, fontMetrics().height() + 6) : 0;
    const int hh = header()->isHidden() ? 0 : header()->sizeHint().height();
    setViewportMargins(0, hh + ih, 0, fh);
    const QRect vp = viewport()->geometry();
    if (hh > 0)
        header()->setGeometry(vp.left(), vp.top() - ih - hh, vp.width(), hh);
    footer_->setVisible(footerOn);
    if (footerOn) {
        footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), fh);
        footer_->update();
    }
    input_->setVisible(inputOn);
    if (inputOn) {
        if (!input_->editor(0) && model_->ColumnCount() > 0)
            input_->rebuild();
        input_->setGeometry(vp.left(), vp.top() - ih, vp.width(), ih);
        input_->place();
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
    if (footer_ && input_)
        updateGeometries();
}

void GridView::setRowSize(int v)
{
    rowSize_ = v;
    rowSizeSet_ = true;
    scheduleDelayedItemsLayout();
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
