#pragma once
// A combo box whose list can show a check box in front of every item
// (MultiSelect): clicking an item or pressing space toggles it, and Caption
// lists the checked items separated by commas. The first item may stand for
// "all". Base of the lookup combo box. The items of the open list are drawn
// by the draw-item event when something handles it.

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleOptionViewItem>
#include <QPointer>
#include <QVector>

#include <functional>

class TCheckComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE setMultiSelect)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int SelectedCount READ SelectedCount)
    Q_PROPERTY(bool AutoWidth READ AutoWidth WRITE setAutoWidth)
    Q_PROPERTY(bool HideTextIfNotExists READ HideTextIfNotExists WRITE setHideTextIfNotExists)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex)
    Q_PROPERTY(int ItemCount READ itemCount)

public:
    explicit TCheckComboBox(QWidget* parent = nullptr);

    bool MultiSelect() const { return multiSelect_; }
    void setMultiSelect(bool v);
    QString Caption() const;
    void setCaption(const QString& v);
    int SelectedCount() const;
    // The items as scripts and the runtime see them: a list still to be
    // read is read first.
    int itemCount() const;
    int itemIndex() const;
    void setItemIndex(int index);
    bool AutoWidth() const { return autoWidth_; }
    void setAutoWidth(bool v) { autoWidth_ = v; }
    bool HideTextIfNotExists() const { return hideText_; }
    void setHideTextIfNotExists(bool v) { hideText_ = v; }
    bool firstItemIsAll() const { return firstIsAll_; }
    void setFirstItemIsAll(bool v) { firstIsAll_ = v; }

    Q_INVOKABLE bool GetChecked(int index);
    Q_INVOKABLE void SetChecked(int index, bool checked);
    Q_INVOKABLE void SetAllCheckBoxes(bool checked);
    Q_INVOKABLE virtual void Clear();

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The width the drop-down list got when it last opened.
    int droppedWidth() const { return droppedWidth_; }

    // The state bits a draw-item event receives (the owner-draw set's items).
    enum OwnerDrawState { odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8, odFocused = 16 };
    // The painter of the list item being drawn by the draw-item event; null
    // outside of it.
    QPainter* itemPainter() const { return itemPainter_; }
    // Draws one item of the open list through the draw-item event; false
    // when nothing handled it (the list then draws the item itself).
    bool drawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    // Runs before the draw-item event of each item (a canvas takes the
    // item's font and colours there).
    std::function<void(const QStyleOptionViewItem&)> beforeDrawItem;

signals:
    // The control's change notification (OnChange).
    void changed();

protected:
    // Reads a list whose reading was put off until it is needed; the entry
    // points above call it first.
    virtual void ensureItems() const {}
    void updateCaption();
    // The drop-down list once it has been opened; null before.
    QAbstractItemView* watchedList() const { return list_; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // The mode switch made the box editable (and read-only): a new edit part.
    virtual void editPartCreated() {}
    virtual void droppedDown() {}
    virtual void closedUp() {}
    // Raises the draw-item event (index, rectangle, state); true when a
    // handler ran.
    virtual bool drawItemEvent(int index, const QRect& rect, int state)
    {
        Q_UNUSED(index); Q_UNUSED(rect); Q_UNUSED(state);
        return false;
    }

private:
    void syncStates();
    void showCheckMarks();
    void setCheckedSilently(int index, bool checked);

    QPointer<QAbstractItemView> list_;
    QPainter* itemPainter_ = nullptr;
    mutable bool measured_ = false;
    QVector<bool> states_;
    QString caption_;
    int checkedCount_ = 0;
    int droppedWidth_ = 0;
    bool multiSelect_ = false, autoWidth_ = false, hideText_ = true, firstIsAll_ = true;
};
