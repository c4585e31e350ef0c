/*
 * Declares the action button, a QPushButton that also takes part in records as a DbControl. It
 * carries the stored settings of its action for the shell to read: the kind of action, lists of
 * controls and fields, tables, sort order, SQL, report options and form options. Caption and
 * Default pass straight through to the QPushButton text and default flag. Style, Cancel,
 * ImageAlignment, CommandLinkHint and WordWrap are only kept in members by their inline setters.
 * The image state lives in images_, imageIndex_ and iconName_, whose setters are defined out of
 * line.
 */
#pragma once
// The action button: holds the settings of its action; the shell performs it.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QIcon>
#include <QList>
#include <QPushButton>

// QPushButton supplies the widget and DbControl the record hooks that are overridden below.
class TdbButton : public QPushButton, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_ROLE_BTN
    KESTRO_DBON(Click) KESTRO_DBON(AfterClick) KESTRO_DBON(Enter) KESTRO_DBON(Exit)
    KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp) KESTRO_DBON(MouseDown)
    KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp)
    KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(ctl::TButtonStyle Style READ Style WRITE setStyle)
    Q_PROPERTY(bool Cancel READ Cancel WRITE setCancel)
    Q_PROPERTY(bool Default READ Default WRITE setDefault)
    Q_PROPERTY(ctl::TImageAlignment ImageAlignment READ ImageAlignment WRITE setImageAlignment)
    Q_PROPERTY(QString CommandLinkHint READ CommandLinkHint WRITE setCommandLinkHint)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE setImageIndex)
    Q_PROPERTY(QString dbIconName READ dbIconName WRITE setdbIconName)

    KESTRO_STORED(ctl::TActionDbType, dbActionType, ctl::adbSearch)
    KESTRO_STORED(QString, dbListControls, {})
    KESTRO_STORED(QString, dbListFields, {})
    KESTRO_STORED(QString, dbListFieldsNames, {})
    KESTRO_STORED(QString, dbListFooters, {})
    KESTRO_STORED(QString, dbListAlignment, {})
    KESTRO_STORED(QString, dbListAlignmentHeader, {})
    KESTRO_STORED(QString, dbListRolesColumns, {})
    KESTRO_STORED(QString, dbResultControl, {})
    KESTRO_STORED(QString, dbGeneralTable, {})
    KESTRO_STORED(QString, dbFormName, {})
    KESTRO_STORED(ctl::TExportToExcel, dbExportTo, ctl::exptExcel)
    KESTRO_STORED(int, dbGeneralTableId, 0)
    KESTRO_STORED(QString, dbCustomOrderBy, {})
    KESTRO_STORED(QString, dbSortField, {})
    KESTRO_STORED(bool, dbSortAsc, true)
    KESTRO_STORED(QString, dbParentTable, {})
    KESTRO_STORED(int, dbParentTableId, -1)
    KESTRO_STORED(bool, dbDoCloseForm, true)
    KESTRO_STORED(bool, dbConfirmDelete, false)
    KESTRO_STORED(bool, dbCloseFormAfterSave, true)
    KESTRO_STORED(bool, dbCheckNotNull, false)
    KESTRO_STORED(bool, dbDontResetID, false)
    KESTRO_STORED(QString, dbSQL, {})
    KESTRO_STORED(QString, dbReportFile, {})
    KESTRO_STORED(QString, dbReportResultFile, {})
    KESTRO_STORED(ctl::TReportOpenIn, dbReportOpenIn, ctl::rpoPreview)
    KESTRO_STORED(QString, dbGetSqlStatement, {})
    KESTRO_STORED(QString, dbFilter, {})

public:
    explicit TdbButton(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord& record) override;
    // Only prepareNewRecord and loadRecord are overridden; unlike the check box and combo box, the
    // button declares no save column, SQL value or marker value.
    void loadRecord(const kestro::RecordRow& row) override;

    // Caption has no member of its own: it is the button's text, so setText and setCaption change
    // the same value.
    QString Caption() const { return text(); }
    void setCaption(const QString& v) { setText(v); }
    ctl::TButtonStyle Style() const { return style_; }
    // The value is only stored; nothing in this setter restyles the widget.
    void setStyle(ctl::TButtonStyle v) { style_ = v; }
    bool Cancel() const { return cancel_; }
    // The value is kept in cancel_ alone; unlike Default, it is not passed to QPushButton.
    void setCancel(bool v) { cancel_ = v; }
    bool Default() const { return isDefault(); }
    // Forwards to QPushButton, so in a QDialog pressing Enter clicks this button.
    void setDefault(bool v) { QPushButton::setDefault(v); }
    ctl::TImageAlignment ImageAlignment() const { return imageAlignment_; }
    void setImageAlignment(ctl::TImageAlignment v) { imageAlignment_ = v; }
    QString CommandLinkHint() const { return commandLinkHint_; }
    void setCommandLinkHint(const QString& v) { commandLinkHint_ = v; }
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool v) { wordWrap_ = v; }

    // The icon list the loader attaches (the main window's button icons).
    void setImages(const QList<QIcon>& images);
    int ImageIndex() const { return imageIndex_; }
    // Unlike the setters above, this one is defined out of line.
    void setImageIndex(int v);

    QString dbIconName() const { return iconName_; }
    void setdbIconName(const QString& v);

    // Image index of an icon name, -2 when the name is not one.
    static int iconIndex(const QString& name);

private:
    void showImage();

    // Start values of the stored-only properties: push button style, not a cancel button, no word
    // wrap, image on the left.
    ctl::TButtonStyle style_ = ctl::bsPushButton;
    bool cancel_ = false, wordWrap_ = false;
    ctl::TImageAlignment imageAlignment_ = ctl::iaLeft;
    QString commandLinkHint_, iconName_;
    QList<QIcon> images_;
    // Stays -1 until an index is set, which keeps it apart from the -2 that iconIndex gives for a
    // name that is not an icon.
    int imageIndex_ = -1;
};
