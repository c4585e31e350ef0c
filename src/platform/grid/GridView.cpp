#include "platform/grid/GridView.h"

#include "platform/grid/GridModel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>
#include <utility>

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
    // A click is a press and a release over the same column's footer.
    void mousePressEvent(QMouseEvent* e) override
    {
        pressed_ = e->button() == Qt::LeftButton ? columnAt(e->position().toPoint()) : -1;
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int c = columnAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && c >= 0 && c == pressed_)
            emit view_->footerClicked(c);
        pressed_ = -1;
    }

private:
    GridView* view_;
    int pressed_ = -1;
    int columnAt(QPoint p) const { return rect().contains(p) ? view_->header()->logicalIndexAt(p.x()) : -1; }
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
                box->setMaxVisibleItems(kInputListRows);
                box->addItems(col.items);
                box->setCurrentIndex(col.InputValue.toInt());
                QObject::connect(box, &QComboBox::currentIndexChanged, this,
                                 [m, c](int i) { m->column(c).InputValue = QString::number(std::max(i, 0)); });
                w = box;
            } else if (col.kind == ColumnKind::Text && !col.items.isEmpty()) {
                w = pickListEditor(m, c);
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
            w->installEventFilter(this);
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
            // A line editor told its Return already (returnPressed) and
            // passes the key on.
            if (!qobject_cast<QLineEdit*>(focusWidget()))
                emit view_->inputAccepted();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    // An editor taking the focus selects its cell of the input line.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn) {
            const int c = editors_.indexOf(static_cast<QWidget*>(watched));
            if (c >= 0)
                emit view_->inputCellSelected(c);
        }
        return QWidget::eventFilter(watched, e);
    }

private:
    static constexpr int kInputListRows = 25;
    // A text column with a pick list: its input value is the chosen item's text.
    QWidget* pickListEditor(GridModel* m, int c)
    {
        auto* box = new QComboBox(this);
        box->setMaxVisibleItems(kInputListRows);
        const GridColumn& col = m->column(c);
        box->addItems(col.items);
        box->setCurrentIndex(std::max<int>(int(col.items.indexOf(col.InputValue)), 0));
        m->column(c).InputValue = box->currentText();
        QObject::connect(box, &QComboBox::currentTextChanged, this,
                         [m, c](const QString& t) { m->column(c).InputValue = t; });
        return box;
    }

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
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GridModel* m = view_->gridModel();
        if (!m->isTree() || index.column() != view_->treePosition()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The tree column: the row's indent, and its arrow left of the text
        // (the arrow of a top row goes in the view's own branch area).
        const int r = m->rowOf(index);
        const int indent = view_->treeIndent(r);
        const int step = view_->indentation();
        if (indent > 0) {
            // the indent is part of the cell: its background and selection
            QStyleOptionViewItem margin(option);
            initStyleOption(&margin, index);
            margin.rect.setWidth(indent);
            view_->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &margin, painter, view_);
        }
        if (indent > 0 && m->rowHasChildren(r)) {
            QStyleOption branch;
            branch.initFrom(view_);
            branch.rect = QRect(option.rect.left() + indent - step, option.rect.top(), step, option.rect.height());
            branch.state = QStyle::State_Item | QStyle::State_Children;
            if (m->rowExpanded(r))
                branch.state |= QStyle::State_Open;
            view_->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, view_);
        }
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + indent);
        QStyledItemDelegate::paint(painter, shifted, index);
    }

private:
    GridView* view_;
};

// Widening a selection to whole rows goes by the view's rows, which would
// turn a row hidden in a tree into its shown ancestor: a range that names
// one row is widened by that row.
class RowSelectionModel : public QItemSelectionModel {
public:
    explicit RowSelectionModel(GridModel* model, QObject* parent)
        : QItemSelectionModel(model, parent), model_(model)
    {
    }
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (!model_->isTree() || !(command & Rows)) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        QItemSelection rows;
        const int last = model_->ColumnCount() - 1;
        for (const QItemSelectionRange& range : selection) {
            if (!range.isValid())
                continue;
            const int first = model_->rowOf(range.topLeft());
            if (range.top() == range.bottom() && !model_->rowShown(first))
                rows.append(QItemSelectionRange(model_->indexOfRow(first, 0), model_->indexOfRow(first, last)));
            else
                rows.append(QItemSelectionRange(model_->index(range.top(), 0), model_->index(range.bottom(), last)));
        }
        QItemSelectionModel::select(rows, command & ~Rows);
    }

private:
    GridModel* model_;
};

} // namespace

void GridView::setSelectionModel(QItemSelectionModel* selectionModel)
{
    if (selectionModel && model_ && selectionModel->model() == model_
        && !dynamic_cast<RowSelectionModel*>(selectionModel)) {
        // The plain one attaching the model just made: no one else holds it.
        QTreeView::setSelectionModel(new RowSelectionModel(model_, this));
        selectionModel->deleteLater();
        return;
    }
    QTreeView::setSelectionModel(selectionModel);
}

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
    // Most grids of a project sit on forms never opened in a run: a fill
    // attaches the model, as the header must know the columns it sizes.
    for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::rowsInserted})
        connect(model_, signal, this, [this] { attachModel(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->ColumnCount() > 0) // not a switch of an empty model's kind
            attachModel();
    });
    footer_ = new FooterBar(this);
    footer_->hide();
    header()->setSortIndicatorShown(false);
    // The header takes clicks (a view that does not sort by itself ignores
    // them); the grid sorts on its own.
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (!(options_ & gridpack::goHeader) || c < 0 || c >= model_->ColumnCount() || !model_->column(c).canSort)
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
        if (input_)
            input_->rebuild(); // each editor writes its column's input value by index
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        branchColumn_ = -1;
        placeTreeColumn();
        if (!model_->hasRowHeights())
            setUniformRowHeights(true);
    });
}

void GridView::attachModel()
{
    if (attached_)
        return;
    attached_ = true;
    setItemDelegate(new RowSizeDelegate(this));
    setModel(model_);
    placeTreeColumn();
    if (placePending_)
        updateGeometries();
}

void GridView::setPendingFill(std::function<void()> fill)
{
    pendingFill_ = std::move(fill);
}

void GridView::prepareNow()
{
    attachModel();
    // The fill reads the model itself: it is no longer pending then.
    if (std::function<void()> fill = std::exchange(pendingFill_, nullptr))
        fill();
}

bool GridView::event(QEvent* e)
{
    // Polished first, before it is first shown or measured; a fill then
    // measures with the style's look.
    const bool done = QTreeView::event(e);
    if (e->type() == QEvent::Polish)
        prepare();
    return done;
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
    prepare();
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
    prepare();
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
    prepare();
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
    prepare();
    if (c < 0 || c >= model_->ColumnCount())
        return;
    model_->sortBy(c, ascending);
    if (model_->sortedColumn() != c)
        return;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(c, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void GridView::moveColumn(int from, int to)
{
    prepare();
    if (from < 0 || from >= model_->ColumnCount() || to < 0 || to >= model_->ColumnCount())
        return;
    model_->moveColumn(from, to);
    header()->moveSection(header()->visualIndex(to), to);
}

int GridView::selectedRow() const
{
    prepare();
    const QModelIndex i = currentIndex();
    if (i.isValid() && selectionModel()->isRowSelected(i.row(), i.parent()))
        return model_->rowOf(i);
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> GridView::selectedRows() const
{
    prepare();
    // By range: a row hidden in a tree is selected at its shown ancestor's
    // place, and only the range's corners still name it.
    QList<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!range.isValid())
            continue;
        rows.append(model_->rowOf(range.topLeft()));
        for (int row = range.top() + 1; row < range.bottom(); ++row)
            rows.append(model_->rowOf(model_->index(row, range.left())));
        if (range.bottom() > range.top())
            rows.append(model_->rowOf(range.bottomRight()));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeAll(-1);
    return rows;
}

void GridView::selectRow(int r)
{
    prepare();
    if (r < 0 || r >= model_->RowCount() || model_->ColumnCount() == 0) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    model_->ensureServed(r);
    const QModelIndex i = model_->indexOfRow(r, 0);
    if (model_->rowShown(r)) {
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    // Hidden under a collapsed row: selected by its own indexes, which the
    // selection model would otherwise widen to its shown ancestor's row.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(i, model_->indexOfRow(r, model_->ColumnCount() - 1)),
                             QItemSelectionModel::ClearAndSelect);
}

void GridView::scrollToSelected()
{
    prepare();
    const QModelIndex i = currentIndex();
    if (i.isValid())
        scrollTo(i);
}

int GridView::scrollPosition() const
{
    prepare();
    return verticalScrollBar()->value();
}

void GridView::setScrollPosition(int v)
{
    prepare();
    verticalScrollBar()->setValue(v);
}

void GridView::bestFitColumns(int extra)
{
    prepare();
    const QFontMetrics fm(font());
    const QFontMetrics hm(header()->font());
    // A tree's served rows are places in its shown list; it fits by row.
    const int rows = std::min(model_->isTree() ? model_->RowCount() : model_->servedRows(), 2000);
    // Measuring a text shapes it, which costs far more than reading it.
    // Columns repeat their texts (lookups) and their patterns (numbers,
    // dates, numbered names): where the font's ten digits share one advance,
    // as in nearly every font, texts that differ only in their digits take
    // the same room, and each pattern is measured once.
    const QFontMetricsF exact(font());
    const qreal zeroWidth = exact.horizontalAdvance(QChar(u'0'));
    bool digitsAlike = true;
    for (char16_t d = u'1'; d <= u'9' && digitsAlike; ++d)
        digitsAlike = exact.horizontalAdvance(QChar(d)) == zeroWidth;
    for (int c = 0; c < model_->ColumnCount(); ++c) {
        int w = 0;
        for (const QString& line : model_->column(c).caption.split(u'\n'))
            w = std::max(w, hm.horizontalAdvance(line));
        w += 12;
        QSet<QString> measured;
        for (int r = 0; r < rows; ++r) {
            QString text = model_->cellText(c, r);
            if (digitsAlike)
                for (QChar& ch : text)
                    if (ch >= u'1' && ch <= u'9')
                        ch = u'0';
            if (!measured.contains(text)) {
                w = std::max(w, fm.horizontalAdvance(text) + 8);
                measured.insert(text);
            }
        }
        if (model_->column(c).footer != FooterFormula::None)
            w = std::max(w, fm.horizontalAdvance(model_->footerText(c)) + 8);
        header()->resizeSection(c, w + extra);
    }
}

bool GridView::isExpanded(const QModelIndex& index) const
{
    prepare();
    if (!model_->isTree() || index.model() != model_)
        return QTreeView::isExpanded(index);
    return model_->rowExpanded(model_->rowOf(index));
}

void GridView::setExpanded(const QModelIndex& index, bool expanded)
{
    prepare();
    if (!model_->isTree() || index.model() != model_) {
        QTreeView::setExpanded(index, expanded);
        return;
    }
    const int r = model_->rowOf(index);
    if (r >= 0)
        setRowsExpanded({r}, expanded);
}

void GridView::expandAll()
{
    prepare();
    if (!model_->isTree()) {
        QTreeView::expandAll();
        return;
    }
    QVector<int> rows(model_->RowCount());
    std::iota(rows.begin(), rows.end(), 0);
    setRowsExpanded(rows, true);
}

void GridView::collapseAll()
{
    prepare();
    if (!model_->isTree()) {
        QTreeView::collapseAll();
        return;
    }
    QVector<int> rows(model_->RowCount());
    std::iota(rows.begin(), rows.end(), 0);
    setRowsExpanded(rows, false);
}

void GridView::setRowsExpanded(const QVector<int>& rows, bool on)
{
    // The selection model keeps a hidden row's selection only as its shown
    // ancestor's: the selected rows are put back by row.
    QItemSelectionModel* sel = selectionModel();
    const QModelIndex current = currentIndex();
    const int currentRow = model_->rowOf(current);
    const QList<int> selected = selectedRows();
    const QVector<int> changed = model_->setRowsExpanded(rows, on);
    if (changed.isEmpty())
        return;
    if (sel && (currentRow >= 0 || !selected.isEmpty())) {
        const QSignalBlocker quiet(sel);
        // Rows shown one under the other go back as one range.
        QItemSelection back;
        const int last = model_->ColumnCount() - 1;
        QModelIndex top, bottom;
        for (int r : selected) {
            const QModelIndex first = model_->indexOfRow(r, 0);
            if (top.isValid() && model_->rowShown(r) && model_->rowShown(model_->rowOf(bottom)) &&
                first.row() == bottom.row() + 1) {
                bottom = first;
                continue;
            }
            if (top.isValid())
                back.append(QItemSelectionRange(top, model_->indexOfRow(model_->rowOf(bottom), last)));
            top = bottom = first;
        }
        if (top.isValid())
            back.append(QItemSelectionRange(top, model_->indexOfRow(model_->rowOf(bottom), last)));
        sel->select(back, QItemSelectionModel::ClearAndSelect);
        if (currentRow >= 0)
            sel->setCurrentIndex(model_->indexOfRow(currentRow, current.column()), QItemSelectionModel::NoUpdate);
        viewport()->update();
    }
    if (signalsBlocked())
        return;
    rowsExpandedChanged(changed, on);
    // Each row is announced only to those listening.
    const QMetaMethod signal =
        on ? QMetaMethod::fromSignal(&QTreeView::expanded) : QMetaMethod::fromSignal(&QTreeView::collapsed);
    for (int r : changed) {
        if (signalsBlocked() || !isSignalConnected(signal))
            break;
        if (on)
            emit expanded(model_->indexOfRow(r));
        else
            emit collapsed(model_->indexOfRow(r));
    }
}

int GridView::treeIndent(int r) const
{
    if (r < 0 || r >= model_->RowCount())
        return 0;
    // A top row's arrow goes in the view's branch area, before the cell.
    return model_->rowLevel(r) * indentation();
}

QRect GridView::branchRect(const QModelIndex& index) const
{
    if (!model_->isTree() || !index.isValid())
        return {};
    const int r = model_->rowOf(index);
    if (!model_->rowHasChildren(r) || (model_->rowLevel(r) == 0 && !rootIsDecorated()))
        return {};
    const QRect cell = visualRect(index.sibling(index.row(), treePosition()));
    return {cell.left() + treeIndent(r) - indentation(), cell.top(), indentation(), cell.height()};
}

void GridView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    QTreeView::drawBranches(painter, rect, index); // background and selection
    if (!model_->isTree())
        return;
    const int r = model_->rowOf(index);
    if (r < 0 || model_->rowLevel(r) != 0 || !model_->rowHasChildren(r) || rect.width() <= 0)
        return;
    QStyleOption branch;
    branch.initFrom(this);
    const int step = indentation();
    branch.rect = QRect(rect.right() + 1 - step, rect.top(), step, rect.height());
    branch.state = QStyle::State_Item | QStyle::State_Children;
    if (model_->rowExpanded(r))
        branch.state |= QStyle::State_Open;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, this);
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    prepare();
    if (!model_->isTree() || index.model() != model_) {
        QTreeView::scrollTo(index, hint);
        return;
    }
    // A row under a collapsed one: its ancestors open first, the nearest first.
    const int r = model_->rowOf(index);
    if (r >= 0 && !model_->rowShown(r) && itemsExpandable() && state() == NoState)
        for (int p = model_->rowParent(r); p >= 0; p = model_->rowParent(p))
            if (!model_->rowExpanded(p))
                setRowsExpanded({p}, true);
    if (r >= 0)
        model_->ensureServed(r);
    QTreeView::scrollTo(r >= 0 ? model_->indexOfRow(r, index.column()) : index, hint);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveEnd)
        model_->serveAll();
    const QModelIndex current = currentIndex();
    if (!model_->isTree() || !current.isValid() || (action != MoveLeft && action != MoveRight) ||
        !itemsExpandable() ||
        (selectionBehavior() != SelectRows && current.column() != treePosition()))
        return QTreeView::moveCursor(action, modifiers);
    // Right opens a row, then goes to its first child; left closes it, then
    // goes to its parent.
    const int r = model_->rowOf(current);
    const bool children = model_->rowHasChildren(r);
    if (action == MoveRight) {
        if (children && !model_->rowExpanded(r)) {
            setRowsExpanded({r}, true);
            return currentIndex();
        }
        if (children) {
            model_->ensureServed(r + 1); // the first child
            return model_->index(current.row() + 1, current.column());
        }
        return QTreeView::moveCursor(action, modifiers);
    }
    if (children && model_->rowExpanded(r)) {
        setRowsExpanded({r}, false);
        return currentIndex();
    }
    const int p = model_->rowParent(r);
    return p >= 0 ? model_->indexOfRow(p, current.column()) : QTreeView::moveCursor(action, modifiers);
}

void GridView::mousePressEvent(QMouseEvent* e)
{
    if (model_->isTree() && itemsExpandable() && e->button() == Qt::LeftButton) {
        const QModelIndex i = indexAt(e->position().toPoint());
        if (branchRect(i).contains(e->position().toPoint())) {
            setExpanded(i, !isExpanded(i));
            e->accept();
            return;
        }
    }
    pressForMoving(e);
    QTreeView::mousePressEvent(e);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!model_->isTree()) {
        QTreeView::mouseDoubleClickEvent(e);
        return;
    }
    const QModelIndex i = indexAt(e->position().toPoint());
    if (branchRect(i).contains(e->position().toPoint())) {
        mousePressEvent(e);
        return;
    }
    const QPersistentModelIndex keep(i);
    QTreeView::mouseDoubleClickEvent(e);
    if (keep.isValid() && itemsExpandable() && expandsOnDoubleClick() && model_->rowHasChildren(model_->rowOf(keep)))
        setExpanded(keep, !isExpanded(keep));
}

// Most grids never show the input line: it is made when first shown.
void GridView::makeInputBar()
{
    if (input_)
        return;
    input_ = new InputBar(this);
    input_->hide();
    connect(header(), &QHeaderView::sectionResized, input_, [this] { input_->place(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, input_, [this] { input_->place(); });
    connect(model_, &QAbstractItemModel::modelReset, input_, [this] { input_->rebuild(); });
    connect(model_, &QAbstractItemModel::columnsInserted, input_, [this] { input_->rebuild(); });
    connect(model_, &QAbstractItemModel::columnsRemoved, input_, [this] { input_->rebuild(); });
}

void GridView::resetInputLine()
{
    prepare();
    if (input_) // a line not yet made is built from the columns when shown
        input_->rebuild();
}

QWidget* GridView::inputEditor(int column) const
{
    prepare();
    return input_ ? input_->editor(column) : nullptr;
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
    placePending_ = false;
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
    if (inputOn)
        makeInputBar();
    if (input_)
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
    // Only the header, footer and input line change the view's geometry.
    const gridpack::TGridOptions placed = gridpack::goHeader | gridpack::goFooter | gridpack::goInput;
    const bool replace = (options_ & placed) != (v & placed);
    options_ = v;
    header()->setVisible(v & gridpack::goHeader);
    header()->setSectionsMovable(!(v & gridpack::goDisableColumnMoving));
    setSelectionMode(v & gridpack::goMultiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    setSelectionBehavior(v & gridpack::goSelectFullRow ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
    if (replace && footer_) {
        // A view never placed yet is placed when its model is attached or
        // by the resize it gets when first shown; most are never shown.
        if (!attached_ && testAttribute(Qt::WA_PendingResizeEvent))
            placePending_ = true;
        else
            updateGeometries();
    }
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
    const QModelIndex current = currentIndex();
    if (model_->isTree() && current.isValid() && itemsExpandable() && state() != EditingState) {
        const int r = model_->rowOf(current);
        switch (e->key()) {
        case Qt::Key_Plus: setExpanded(current, true); return;
        case Qt::Key_Minus: setExpanded(current, false); return;
        case Qt::Key_Asterisk: {
            QVector<int> rows = model_->descendants(r);
            rows.prepend(r);
            setRowsExpanded(rows, true);
            return;
        }
        default: break;
        }
    }
    QTreeView::keyPressEvent(e);
}

} // namespace kestro::grid
