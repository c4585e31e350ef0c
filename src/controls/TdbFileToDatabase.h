#pragma once
// A file stored in or linked from the database, shown as an edit with a
// left (choose) and a right (menu) button. The buttons raise their events;
// the relays then run LeftButtonClick and RightButtonClick. A save stores
// the file named in dbFileName (or its link); a shown record shows the
// file's name, and its stored bytes are read only when opened or saved.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QIcon>
#include <QLineEdit>
#include <QList>

#include <optional>

class QAction;
class QMenu;

class TdbFileToDatabase : public QLineEdit, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_COLOR_PROPERTY
    KESTRO_BEVEL_PROPERTIES
    KESTRO_BORDER_PROPERTY
    KESTRO_ROLE_STD
    KESTRO_DBON(Change) KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter)
    KESTRO_DBON(Exit) KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp)
    KESTRO_DBON(LeftButtonClick) KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave)
    KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp) KESTRO_DBON(RightButtonClick) KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(ctl::TEditCharCase CharCase READ CharCase WRITE setCharCase)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE setHideSelection)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(QString TextHint READ placeholderText WRITE setPlaceholderText)
    Q_PROPERTY(ctl::TAlignment Alignment READ Alignment WRITE setAlignment)
    KESTRO_STORED(QString, dbFileName, {})
    KESTRO_DB_TABLE
    KESTRO_DB_FIELD
    KESTRO_STORED(int, dbID, -1)
    KESTRO_STORED(bool, dbFileIsChanged, false)
    KESTRO_STORED(ctl::TTypeFileDatabase, dbType, ctl::tflStore)
    KESTRO_STORED(QString, dbCopyTo, {})
    KESTRO_STORED(QString, dbInitialDir, {})

public:
    explicit TdbFileToDatabase(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    void clearRecord() override;
    kestro::RequiredValue requiredValue() const override;
    kestro::Variant recordValue() const override;
    bool addToSave(kestro::RecordSave& save, QWidget* owner) override;
    QStringList loadFields() const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;

    // 0 is no limit (the edit's own limit would cut the file's name to nothing).
    int MaxLength() const { return maxLength() == 32767 ? 0 : maxLength(); }
    void setMaxLength(int v) { QLineEdit::setMaxLength(v <= 0 ? 32767 : v); }
    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool v) { autoSelect_ = v; }
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v) { autoSize_ = v; }
    ctl::TEditCharCase CharCase() const { return charCase_; }
    void setCharCase(ctl::TEditCharCase v) { charCase_ = v; }
    bool HideSelection() const { return hideSelection_; }
    void setHideSelection(bool v) { hideSelection_ = v; }
    ctl::TAlignment Alignment() const { return alignment_; }
    void setAlignment(ctl::TAlignment v) { alignment_ = v; }

    // The main window's edit-button images: 0-3 the menu (right) button,
    // 4-6 the choose (left) button.
    void setButtonImages(const QList<QIcon>& images);

    QAction* leftButton() const { return left_; }
    QAction* rightButton() const { return right_; }
    QMenu* PopupMenu() const { return menu_; }

    // No file: empty text and name, dbID -1, unchanged, menu button off.
    Q_INVOKABLE void ClearEx();
    // Chooses the file (or folder) the record is to get.
    Q_INVOKABLE void LeftButtonClick();
    // The run/save/delete menu at the cursor.
    Q_INVOKABLE void RightButtonClick();
    // Captions and states of the menu for the kind of file.
    void PopupMenuPopup();
    // The stored bytes of record dbID (a NULL blob reads as empty); none when
    // no record is shown or it is missing. SQL errors are thrown.
    std::optional<QByteArray> ReadBlob();
    void RunFile();
    void SaveFile();
    void DeleteFileClick();

    // The folder the last folder dialog chose, shared by all file controls.
    static QString& rememberedFolder();

private:
    // dbFileName as a path here (see LinkedFilePath); empty: none.
    QString linkedPath() const;
    // Refuses a file that would run as a program; true when it was refused.
    bool refusedAsProgram(const QString& path);
    std::optional<QByteArray> storedFile();

    QAction* left_;
    QAction* right_;
    QMenu* menu_;
    QAction* runItem_;
    QAction* saveItem_;
    QAction* deleteItem_;
    bool autoSelect_ = true, autoSize_ = true, hideSelection_ = true;
    ctl::TEditCharCase charCase_ = ctl::ecNormal;
    ctl::TAlignment alignment_ = ctl::taLeftJustify;
};
