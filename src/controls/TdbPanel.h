/*
 * Declares a panel whose caption, caption visibility and two alignments live in fields. Every
 * setter for them calls showCaption, which copies all of them into the child label at once.
 * BevelWidth is QFrame's line width, and BorderWidth becomes equal contents margins on all four
 * sides.
 */
#pragma once

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QFrame>

class QLabel;

class TdbPanel : public QFrame, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_COLOR_PROPERTY
    KESTRO_BEVEL_PROPERTIES
    KESTRO_BORDER_PROPERTY
    KESTRO_ROLE_STD
    KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter) KESTRO_DBON(Exit)
    KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove)
    KESTRO_DBON(MouseUp) KESTRO_DBON(Resize) KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE setShowCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    Q_PROPERTY(ctl::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(ctl::TVerticalAlignment VerticalAlignment READ VerticalAlignment WRITE setVerticalAlignment)

public:
    explicit TdbPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString& v) { caption_ = v; showCaption(); }
    bool ShowCaption() const { return showCaption_; }
    /* Hiding empties the label's text but keeps caption_. */
    void setShowCaption(bool v) { showCaption_ = v; showCaption(); }
    bool AutoSize() const { return autoSize_; }
    /* Only stored. */
    void setAutoSize(bool v) { autoSize_ = v; }
    int BevelWidth() const { return lineWidth(); }
    void setBevelWidth(int v) { setLineWidth(v); }
    int BorderWidth() const { return borderWidth_; }
    /* A width of 4 sets 4-pixel margins on each side, so contentsRect, which the caption label
       fills, becomes 8 pixels smaller each way. */
    void setBorderWidth(int v) { borderWidth_ = v; setContentsMargins(v, v, v, v); }
    ctl::TAlignment Alignment() const { return alignment_; }
    void setAlignment(ctl::TAlignment v) { alignment_ = v; showCaption(); }
    ctl::TVerticalAlignment VerticalAlignment() const { return vertical_; }
    void setVerticalAlignment(ctl::TVerticalAlignment v) { vertical_ = v; showCaption(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    /* Re-applies text, alignment and geometry together, so any one setter leaves the label
       consistent. */
    void showCaption();
    QLabel* captionLabel_;
    QString caption_;
    bool showCaption_ = true, autoSize_ = false;
    int borderWidth_ = 0;
    ctl::TAlignment alignment_ = ctl::taCenter;
    /* By default the caption is centred both ways. */
    ctl::TVerticalAlignment vertical_ = ctl::taVerticalCenter;
};
