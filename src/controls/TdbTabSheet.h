/*
 * Declares a page that belongs to at most one page control. Caption and tab visibility are kept on
 * the sheet, while its index is read from and written to the control's list.
 */
#pragma once

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QPointer>
#include <QWidget>

class TdbPageControl;

class TdbTabSheet : public QWidget, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Enter) KESTRO_DBON(Exit) KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter)
    KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp) KESTRO_DBON(Resize)
    KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool TabVisible READ TabVisible WRITE setTabVisible)
    Q_PROPERTY(int PageIndex READ PageIndex WRITE setPageIndex)

public:
    explicit TdbTabSheet(QWidget* parent = nullptr) : QWidget(parent), DbControl(this) {}
    ~TdbTabSheet() override;

    TdbPageControl* PageControl() const { return pageControl_; }
    void setPageControl(TdbPageControl* pc);
    /* Clears the link without calling removePage, unlike setPageControl(nullptr). */
    void detachPageControl() { pageControl_ = nullptr; }

    QString Caption() const { return caption_; }
    void setCaption(const QString& v);
    bool TabVisible() const { return tabVisible_; }
    void setTabVisible(bool v);
    int PageIndex() const;
    void setPageIndex(int v);

private:
    /* Guarded, so it becomes null once the control is destroyed and later calls skip it. */
    QPointer<TdbPageControl> pageControl_;
    QString caption_;
    bool tabVisible_ = true;
};
