#include "controls/TCheckComboBox.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStringList>
#include <QStyle>
#include <QStylePainter>

namespace {

// Comma text: elements separated by commas or blanks, a quoted element may
// hold both.
QStringList commaText(const QString& s)
{
    QStringList out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        while (i < n && (s.at(i) == u' ' || s.at(i) == u','))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (s.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (s.at(i) == u'"') {
                    if (i + 1 < n && s.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s.at(i++);
            }
        } else {
            while (i < n && s.at(i) != u',' && s.at(i) != u' ')
                item += s.at(i++);
        }
        out << item;
    }
    return out;
}

// The list's delegate as the box sees it: an item goes to the box's
// draw-item event first; what no handler draws, the list's own delegate
// draws (the check box included).
class ItemDrawing : public QAbstractItemDelegate {
public:
    ItemDrawing(QAbstractItemDelegate* own, TCheckComboBox* box) : QAbstractItemDelegate(box), own_(own), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!box_->drawItem(painter, option, index) && own_)
            own_->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return own_ ? own_->sizeHint(option, index) : QSize();
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        return own_ && own_->editorEvent(event, model, option, index);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        return own_ && own_->helpEvent(event, view, option, index);
    }

private:
    QPointer<QAbstractItemDelegate> own_;
    TCheckComboBox* box_;
};

} // namespace

TCheckComboBox::TCheckComboBox(QWidget* parent) : QComboBox(parent) {}

bool TCheckComboBox::drawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    syncStates();
    const int row = index.row();
    int state = 0;
    if (option.state & QStyle::State_Selected)
        state |= odSelected;
    if (!(option.state & QStyle::State_Enabled))
        state |= odDisabled;
    if (multiSelect_ && row >= 0 && row < states_.size() && states_.at(row))
        state |= odChecked;
    if (option.state & QStyle::State_HasFocus)
        state |= odFocused;
    // a handler that paints the list again must not find a stale painter
    QPainter* outer = std::exchange(itemPainter_, painter);
    struct Restore {
        QPainter*& slot;
        QPainter* value;
        ~Restore() { slot = value; }
    } restore{itemPainter_, outer};
    if (beforeDrawItem)
        beforeDrawItem(option);
    return drawItemEvent(row, option.rect, state);
}

void TCheckComboBox::syncStates()
{
    states_.resize(count(), false);
}

int TCheckComboBox::itemCount() const
{
    ensureItems();
    return count();
}

int TCheckComboBox::itemIndex() const
{
    ensureItems();
    return currentIndex();
}

void TCheckComboBox::setItemIndex(int index)
{
    ensureItems();
    setCurrentIndex(index);
}

bool TCheckComboBox::GetChecked(int index)
{
    ensureItems();
    syncStates();
    if (index < 0 || index >= states_.size())
        throw std::out_of_range("List index out of bounds");
    return states_.at(index);
}

void TCheckComboBox::setCheckedSilently(int index, bool checked)
{
    syncStates();
    if (index < 0 || index >= states_.size())
        throw std::out_of_range("List index out of bounds");
    states_[index] = checked;
    if (multiSelect_)
        setItemData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TCheckComboBox::SetChecked(int index, bool checked)
{
    ensureItems();
    syncStates();
    if (index < 0 || index >= states_.size())
        throw std::out_of_range("List index out of bounds");
    if (index == 0 && firstIsAll_)
        for (int k = 1; k < states_.size(); ++k)
            SetChecked(k, checked);
    if (states_.at(index) == checked)
        return;
    setCheckedSilently(index, checked);
    updateCaption();
    emit changed();
}

void TCheckComboBox::SetAllCheckBoxes(bool checked)
{
    ensureItems();
    syncStates();
    bool any = false;
    for (int i = 0; i < states_.size(); ++i) {
        if (states_.at(i) != checked) {
            setCheckedSilently(i, checked);
            any = true;
        }
    }
    if (any) {
        updateCaption();
        emit changed();
    }
}

void TCheckComboBox::Clear()
{
    clear();
    if (lineEdit())
        lineEdit()->clear();
    states_.clear();
    caption_.clear();
    checkedCount_ = 0;
}

void TCheckComboBox::updateCaption()
{
    syncStates();
    checkedCount_ = 0;
    caption_.clear();
    if (multiSelect_) {
        for (int i = firstIsAll_ ? 1 : 0; i < count(); ++i) {
            if (!states_.at(i))
                continue;
            if (checkedCount_ > 0)
                caption_ += u',';
            caption_ += itemText(i);
            ++checkedCount_;
        }
    } else {
        caption_ = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    }
    if (hideText_ && lineEdit())
        lineEdit()->setText(caption_);
    update();
}

// The caption update leaves the "all" item out already, so it is not
// subtracted a second time.
int TCheckComboBox::SelectedCount() const
{
    ensureItems();
    return checkedCount_;
}

QString TCheckComboBox::Caption() const
{
    ensureItems();
    return caption_;
}

void TCheckComboBox::setCaption(const QString& v)
{
    ensureItems();
    syncStates();
    if (multiSelect_) {
        for (int i = 0; i < states_.size(); ++i)
            setCheckedSilently(i, false);
        for (const QString& e : commaText(v)) {
            const int i = findText(e.trimmed(), Qt::MatchFixedString);
            if (i >= 0)
                SetChecked(i, true);
        }
    } else {
        setCurrentIndex(findText(v, Qt::MatchFixedString));
    }
    updateCaption();
}

void TCheckComboBox::showCheckMarks()
{
    syncStates();
    for (int i = 0; i < count(); ++i)
        setItemData(i, multiSelect_ ? QVariant(states_.at(i) ? Qt::Checked : Qt::Unchecked) : QVariant(),
                    Qt::CheckStateRole);
}

void TCheckComboBox::setMultiSelect(bool v)
{
    multiSelect_ = v;
    if (v) {
        const bool created = !isEditable();
        setEditable(true);
        lineEdit()->setReadOnly(true);
        setCompleter(nullptr);
        if (created)
            editPartCreated();
    }
    showCheckMarks();
    updateCaption();
}

void TCheckComboBox::showPopup()
{
    ensureItems();
    // The list is made on first use, so it is watched from here on; a
    // filter installed twice still runs once.
    if (list_ != view()) {
        list_ = view();
        // on the view itself: the box would drop its own delegate
        list_->setItemDelegate(new ItemDrawing(list_->itemDelegate(), this));
    }
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    list_->window()->setFont(font());
    if (multiSelect_)
        showCheckMarks();
    QComboBox::showPopup();
    if (autoWidth_) {
        const int extra = style()->pixelMetric(QStyle::PM_ScrollBarExtent) * 2;
        int w = width() - extra;
        QFont f = font();
        const QFontMetrics fm(f);
        for (int i = 0; i < count(); ++i)
            w = qMax(w, fm.horizontalAdvance(itemText(i)));
        w += extra;
        view()->setMinimumWidth(w);
        droppedWidth_ = w;
    } else {
        droppedWidth_ = view()->width();
    }
    droppedDown();
}

void TCheckComboBox::hidePopup()
{
    QComboBox::hidePopup();
    updateCaption();
    closedUp();
}

// The hint may be measured on the items' texts.
QSize TCheckComboBox::sizeHint() const
{
    ensureItems();
    measured_ = true;
    return QComboBox::sizeHint();
}

QSize TCheckComboBox::minimumSizeHint() const
{
    ensureItems();
    measured_ = true;
    return QComboBox::minimumSizeHint();
}

// QComboBox makes its drop-down list on a font change only to hand the font
// on. While there is no list and no size hint was measured with the old
// font, nothing else depends on the font: the list gets it when it opens.
void TCheckComboBox::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange && !measured_) {
        const auto windows = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (std::none_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isWindow(); })) {
            QResizeEvent same(size(), size());
            QComboBox::resizeEvent(&same); // places the edit part as the handler would
            QWidget::changeEvent(e);
            return;
        }
    }
    QComboBox::changeEvent(e);
}

void TCheckComboBox::focusOutEvent(QFocusEvent* e)
{
    updateCaption();
    QComboBox::focusOutEvent(e);
}

// Toggling in the open list: a click on an item or the space bar toggles its
// check box instead of choosing it; the scroll bar toggles nothing.
bool TCheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (multiSelect_ && list_ && watched == list_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                const QModelIndex idx = view()->indexAt(e->position().toPoint());
                if (idx.isValid())
                    SetChecked(idx.row(), !GetChecked(idx.row()));
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease)
            return true; // swallowed: the list stays open
    }
    if (multiSelect_ && list_ && watched == list_ && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Space) {
            const QModelIndex idx = view()->currentIndex();
            if (idx.isValid())
                SetChecked(idx.row(), !GetChecked(idx.row()));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// A non-editable box in multi-select mode shows the caption, not an item.
void TCheckComboBox::paintEvent(QPaintEvent* e)
{
    if (!multiSelect_ || isEditable()) {
        QComboBox::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = caption_;
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
