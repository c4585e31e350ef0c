#pragma once
// The base class of every project form and of the main window: why the form
// was opened, who opened it, its tree and marker links, tray behaviour and
// its script procedure names. Its record behaviour (ShowRecord,
// NewRecordPrepare, CheckNotNull) belongs to the shell, which installs it
// through FormActions.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QPointer>
#include <QWidget>

class TAForm;

// What the shell adds to forms.
class FormActions {
public:
    virtual ~FormActions() = default;
    virtual void ShowRecord(TAForm* form, const QString& tableName, int id) = 0;
    virtual void NewRecordPrepare(TAForm* form, const QString& parentTable, int parentTableId) = 0;
    virtual bool CheckNotNull(TAForm* form, const QStringList& controls) = 0;
    virtual void SetFocusNextControl(TAForm* form) = 0;
};
void setFormActions(FormActions* actions);
FormActions* formActions();

class TAForm : public QWidget, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_DBON(Click) KESTRO_DBON(Close) KESTRO_DBON(DoubleClick) KESTRO_DBON(KeyDown)
    KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp) KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter)
    KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp) KESTRO_DBON(Resize)
    KESTRO_DBON(Show) KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
    Q_PROPERTY(int ClientWidth READ width WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ height WRITE setClientHeight)
    Q_PROPERTY(TAForm* CalledForm READ CalledForm WRITE setCalledForm)
    KESTRO_STORED(QString, dbAction, {})
    KESTRO_STORED(int, dbIdAfterNewRecord, -1)
    KESTRO_STORED(bool, IsTreeViewForm, false)
    KESTRO_STORED(int, ParentIDTreeView, -1)
    KESTRO_STORED(QString, ParentIDFieldTreeView, {})
    KESTRO_STORED(bool, IsMarkerForm, false)
    KESTRO_STORED(bool, MinimizeToTray, false)
    KESTRO_STORED(bool, ShowOnTaskbar, false)
    KESTRO_STORED(bool, InitAnchors, false)
    KESTRO_STORED(bool, KeyPreview, false)

public:
    explicit TAForm(QWidget* parent = nullptr);

    TAForm* CalledForm() const { return calledForm_; }
    void setCalledForm(TAForm* f) { calledForm_ = f; }
    void setClientWidth(int v) { resize(v, height()); }
    void setClientHeight(int v) { resize(width(), v); }

    void ShowRecord(const QString& tableName, int id);
    void NewRecordPrepare(const QString& parentTable, int parentTableId);
    bool CheckNotNull(const QStringList& controls);
    void SetFocusNextControl();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QPointer<TAForm> calledForm_;
};
