#pragma once
// The base class of every project form and of the main window: why the form
// was opened, who opened it, its tree and marker links, tray behaviour and
// its script procedure names. Its record behaviour (ShowRecord,
// NewRecordPrepare) belongs to the shell and is reached through
// ShellServices.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class TAForm : public QWidget, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_DBON(Click) KESTRO_DBON(Close) KESTRO_DBON(DoubleClick) KESTRO_DBON(KeyDown)
    KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp) KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter)
    KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp) KESTRO_DBON(Resize)
    KESTRO_DBON(Show) KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE setClientHeight)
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
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE setKeyPreview)
    KESTRO_STORED(bool, Scaled, true)
    KESTRO_STORED(bool, AutoScroll, false)
    KESTRO_STORED(bool, TransparentColor, false)
    KESTRO_STORED(int, TransparentColorValue, 0)
    KESTRO_COLOR_PROPERTY
    KESTRO_STORED(ctl::TPosition, Position, ctl::poScreenCenter)
    KESTRO_STORED(ctl::TDefaultMonitor, DefaultMonitor, ctl::dmActiveForm)
    KESTRO_STORED(ctl::TPopupMode, PopupMode, ctl::pmNone)
    Q_PROPERTY(QObject* TrayPopupMenu READ TrayPopupMenu WRITE setTrayPopupMenu)
    Q_PROPERTY(bool AlphaBlend READ AlphaBlend WRITE setAlphaBlend)
    Q_PROPERTY(int AlphaBlendValue READ AlphaBlendValue WRITE setAlphaBlendValue)
    Q_PROPERTY(ctl::TFormBorderStyle BorderStyle READ FormBorderStyle WRITE setFormBorderStyle)
    Q_PROPERTY(ctl::TBorderIcons BorderIcons READ BorderIcons WRITE setBorderIcons)
    Q_PROPERTY(ctl::TWindowState WindowState READ WindowState WRITE setWindowStateValue)
    KESTRO_TAB_PROPERTIES

public:
    explicit TAForm(QWidget* parent = nullptr);

    // rises with every form made: the screen lists forms in this order
    quint64 creationOrder() const { return creationOrder_; }

    TAForm* CalledForm() const { return calledForm_; }
    void setCalledForm(TAForm* f) { calledForm_ = f; }
    // The client area is where the controls live: the whole form, or what
    // lies below its menu bar.
    QWidget* clientArea() { return client_ ? client_ : this; }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height() - menuHeight(); }
    void setClientWidth(int v);
    void setClientHeight(int v);
    // The menu bar goes above the client area; the form grows by its height.
    // Call before any control is put on the form.
    void setMenuBar(QWidget* bar);

    QObject* TrayPopupMenu() const { return trayMenu_; }
    void setTrayPopupMenu(QObject* menu) { trayMenu_ = menu; }
    bool AlphaBlend() const { return alphaBlend_; }
    void setAlphaBlend(bool v) { alphaBlend_ = v; applyOpacity(); }
    int AlphaBlendValue() const { return alphaValue_; }
    void setAlphaBlendValue(int v) { alphaValue_ = qBound(0, v, 255); applyOpacity(); }
    ctl::TFormBorderStyle FormBorderStyle() const { return borderStyle_; }
    void setFormBorderStyle(ctl::TFormBorderStyle v) { borderStyle_ = v; applyWindowFlags(); }
    ctl::TBorderIcons BorderIcons() const { return borderIcons_; }
    void setBorderIcons(ctl::TBorderIcons v) { borderIcons_ = v; applyWindowFlags(); }
    bool KeyPreview() const { return keyPreview_; }
    // True: the form's key events see a key before the focused control and can eat it.
    void setKeyPreview(bool v);
    ctl::TWindowState WindowState() const;
    void setWindowStateValue(ctl::TWindowState v);

    Q_INVOKABLE void ShowRecord(const QString& tableName, int id);
    Q_INVOKABLE void NewRecordPrepare(const QString& parentTable, int parentTableId);
    // Shows the form modally until it hides or is freed; answers the
    // ModalResult it was closed with (1 = OK, 0 when it was freed or closed
    // without one).
    int ShowModal();

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void applyOpacity() { setWindowOpacity(alphaBlend_ ? alphaValue_ / 255.0 : 1.0); }
    void applyWindowFlags();
    void placeByPosition();
    int menuHeight() const;
    void layoutClientArea();

    QPointer<TAForm> calledForm_;
    quint64 creationOrder_ = 0;
    QPointer<QObject> trayMenu_;
    QPointer<QWidget> menuBar_;
    QWidget* client_ = nullptr;
    bool alphaBlend_ = false, placed_ = false, keyPreview_ = false;
    int alphaValue_ = 255;
    ctl::TFormBorderStyle borderStyle_ = ctl::TFormBorderStyle::bsSizeable;
    ctl::TBorderIcons borderIcons_ = ctl::TBorderIcons(ctl::biSystemMenu | ctl::biMinimize | ctl::biMaximize);
};

namespace kestro {
// Where controls put on `w` live: a form's client area, else `w` itself.
QWidget* clientAreaOf(QWidget* w);
// The parent a script sees: the form rather than its client area.
QWidget* parentForScripts(const QWidget* w);
// Runs a change Qt makes by hiding a window (new window flags, a new
// parent) and shows the window again when it was shown: that showing is
// no new one, so it runs no show handler and ends no modal run.
void changeKeepingShown(QWidget* w, const std::function<void()>& change);
// Whether `w` is being shown again by changeKeepingShown.
bool showingAgain(const QWidget* w);
} // namespace kestro
