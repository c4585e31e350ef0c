/*
 * Declares the counter control as a QLineEdit that is also a DbControl. Its properties let forms
 * set the table, a begin value that is handed to GetNextCounterValue, the alignment and an integer
 * Value. The record methods override DbControl's, addToSave among them, so the counter can take
 * its number at the moment the record is saved.
 */
#pragma once
// Read-only display of a table's counter (record_count).

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QLineEdit>

class TdbEditCount : public QLineEdit, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_COLOR_PROPERTY
    KESTRO_BEVEL_PROPERTIES
    KESTRO_BORDER_PROPERTY
    KESTRO_ROLE_INPUT
    KESTRO_DBON(Change) KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter)
    KESTRO_DBON(Exit) KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp)
    KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove)
    KESTRO_DBON(MouseUp) KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(ctl::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(int Value READ Value WRITE setValue)
    KESTRO_DB_TABLE
    KESTRO_STORED(int, dbBeginValue, 0)

public:
    explicit TdbEditCount(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    void clearRecord() override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    kestro::Variant recordValue() const override;
    bool addToSave(kestro::RecordSave& save, QWidget* owner) override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;
    QString markerField(const QString& mapTable, bool fieldList) const override;
    void showMarkerValue(const kestro::Variant& value) override;
    kestro::Variant markerValue() override;

    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool v) { autoSelect_ = v; }
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v) { autoSize_ = v; }
    ctl::TAlignment Alignment() const { return alignment_; }
    void setAlignment(ctl::TAlignment v);
    // Empty or non-numeric text reads as 0, so 0 does not tell those cases apart.
    int Value() const;
    // This goes through setText, so OnChange fires as for any other change.
    void setValue(int v) { setText(QString::number(v)); }

private:
    bool autoSelect_ = true, autoSize_ = true;
    ctl::TAlignment alignment_ = ctl::taLeftJustify;
};
