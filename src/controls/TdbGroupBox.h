/*
 * A group box that carries the database controls' common behaviour and publishes its title as the
 * Caption property.
 */
#pragma once

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QGroupBox>

class TdbGroupBox : public QGroupBox, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter) KESTRO_DBON(Exit)
    KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove)
    KESTRO_DBON(MouseUp) KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit TdbGroupBox(QWidget* parent = nullptr) : QGroupBox(parent), DbControl(this) {}
    /* Caption reads and writes the group box title directly and keeps no copy of its own. */
    QString Caption() const { return title(); }
    void setCaption(const QString& v) { setTitle(v); }
};
