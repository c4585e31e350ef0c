/*
 * Publishes a QLabel to scripts as a captioned label whose properties map onto QLabel state.
 * Alignment and Layout are kept in two fields and merged by align() into one Qt alignment whenever
 * either changes. Transparent is the inverse of autoFillBackground, which the constructor turns
 * off, so a new label starts transparent.
 */
#pragma once

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QLabel>

class TdbLabel : public QLabel, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_COLOR_PROPERTY
    KESTRO_ROLE_STD
    KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter)
    KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(ctl::TTextLayout Layout READ Layout WRITE setLayout)
    Q_PROPERTY(ctl::TAlignment Alignment READ Alignment WRITE setAlignment)

public:
    explicit TdbLabel(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& v);
    /* Kept here so setCaption can resize the label after each new text; turning it off leaves the
       current size as it is. */
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v);
    bool WordWrap() const { return wordWrap(); }
    void setWordWrap(bool v) { QLabel::setWordWrap(v); }
    bool Transparent() const { return !autoFillBackground(); }
    void setTransparent(bool v) { setAutoFillBackground(!v); }
    ctl::TTextLayout Layout() const { return layout_; }
    /* Layout supplies the vertical half of the alignment, so both setters must rerun align(). */
    void setLayout(ctl::TTextLayout v) { layout_ = v; align(); }
    ctl::TAlignment Alignment() const { return alignment_; }
    void setAlignment(ctl::TAlignment v) { alignment_ = v; align(); }

private:
    void align();
    bool autoSize_ = false;
    /* With these defaults, align() places the text at the top left. */
    ctl::TTextLayout layout_ = ctl::tlTop;
    ctl::TAlignment alignment_ = ctl::taLeftJustify;
};
