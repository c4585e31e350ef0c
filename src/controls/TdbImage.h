#pragma once
// A picture given by the project, with its published settings.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "platform/graphics/HeldPicture.h"

#include <QLabel>

class TdbImage : public QLabel, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter)
    KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Center READ Center WRITE setCenter)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    KESTRO_STORED(QString, dbFileName, {})
    KESTRO_STORED(bool, Proportional, false)
    KESTRO_STORED(bool, Transparent, false)

public:
    explicit TdbImage(QWidget* parent = nullptr) : QLabel(parent), DbControl(this) {}

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v) { autoSize_ = v; }
    bool Center() const { return alignment() & Qt::AlignCenter; }
    void setCenter(bool v) { setAlignment(v ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop); }
    bool Stretch() const { return hasScaledContents(); }
    void setStretch(bool v) { setScaledContents(v); }

    // The file by its extension; a missing file or another kind changes
    // nothing. dbFileName is the project's and stays. A file that does not
    // decode throws EPictureError.
    void LoadPicture(const QString& FileName);
    // Shows a decoded picture (the project's container, the clipboard).
    void setPicture(kestro::HeldPicture picture);
    const kestro::HeldPicture& picture() const { return held_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool autoSize_ = false;
    kestro::HeldPicture held_;
};
