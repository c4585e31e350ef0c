#pragma once
// Boolean field; the grayed state stands for NULL.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QCheckBox>

// Checked and State are two views of one Qt check state; writing Checked, true or false, never
// leaves the box grayed.
class TdbCheckBox : public QCheckBox, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Click) KESTRO_DBON(Enter) KESTRO_DBON(Exit) KESTRO_DBON(KeyDown)
    KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp) KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter)
    KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE setAllowGrayed)
    Q_PROPERTY(ctl::TCheckBoxState State READ State WRITE setState)
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(ctl::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(QString sqlValue READ sqlValue)
    KESTRO_DB_TABLE
    KESTRO_DB_FIELD
    KESTRO_STORED(QString, dbIncremSearch, {})
    KESTRO_STORED(ctl::TCheckBoxState, dbDefaultState, ctl::cbUnchecked)

public:
    explicit TdbCheckBox(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    kestro::RequiredValue requiredValue() const override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    kestro::Variant recordValue() const override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    QStringList loadFields() const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;
    QString markerField(const QString& mapTable, bool fieldList) const override;
    void showMarkerValue(const kestro::Variant& value) override;
    kestro::Variant markerValue() override;

    // Grayed corresponds to Qt::PartiallyChecked.
    ctl::TCheckBoxState State() const;
    void setState(ctl::TCheckBoxState v);
    bool AllowGrayed() const { return allowGrayed_; }
    void setAllowGrayed(bool v) { allowGrayed_ = v; }
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool v) { wordWrap_ = v; }
    ctl::TAlignment Alignment() const { return alignment_; }
    void setAlignment(ctl::TAlignment v);

    // There is no setter, so the property is read-only.
    QString sqlValue() const;

protected:
    // Qt calls this on a user click in place of its own toggle.
    void nextCheckState() override;

private:
    // Only the user's clicking depends on this flag; code can set grayed at any time.
    bool allowGrayed_ = false;
    // The value is kept only; nothing shown applies it to the widget.
    bool wordWrap_ = false;
    // Right-justified is the start value and needs no layout change, since the constructor leaves
    // Qt's box-then-caption order as it is.
    ctl::TAlignment alignment_ = ctl::taRightJustify;
};
