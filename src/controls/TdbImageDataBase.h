#pragma once
// A picture stored in or linked from the database: its published settings,
// the loads from a record, a stream or a file, the hover tool bar with open,
// save and delete, the empty placeholder and the preview. The picture is
// held with the bytes it was read from, which a save stores unchanged.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "platform/graphics/HeldPicture.h"

#include <QLabel>
#include <QPointer>
#include <QToolBar>

class QToolButton;

class TdbImageDataBase : public QLabel, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter)
    KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove) KESTRO_DBON(MouseUp)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Center READ Center WRITE setCenter)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    KESTRO_DB_TABLE
    KESTRO_DB_FIELD
    KESTRO_STORED(QString, dbFileName, {})
    KESTRO_STORED(bool, dbImageIsChanged, false)
    KESTRO_STORED(ctl::TTypeFileDatabase, dbType, ctl::tflStore)
    KESTRO_STORED(QString, dbCopyTo, {})
    KESTRO_STORED(QString, dbInitialDir, {})
    KESTRO_STORED(bool, dbShowButtons, true)
    KESTRO_STORED(bool, ShowButtonOpen, true)
    KESTRO_STORED(bool, ShowButtonSave, true)
    KESTRO_STORED(bool, ShowButtonDelete, true)
    KESTRO_STORED(bool, EnablePreview, false)
    KESTRO_STORED(QString, OpenDialogFilter, {})
    KESTRO_STORED(bool, Proportional, false)
    KESTRO_STORED(bool, Transparent, false)
    Q_PROPERTY(bool isEmpty READ isEmpty)

public:
    explicit TdbImageDataBase(QWidget* parent = nullptr);
    ~TdbImageDataBase() override;

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    void clearRecord() override;
    kestro::RequiredValue requiredValue() const override;
    kestro::Variant recordValue() const override;
    bool addToSave(kestro::RecordSave& save, QWidget* owner) override;
    QStringList loadFields() const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v) { autoSize_ = v; }
    bool Center() const { return alignment() & Qt::AlignCenter; }
    void setCenter(bool v) { setAlignment(v ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop); }
    bool Stretch() const { return hasScaledContents(); }
    void setStretch(bool v) { setScaledContents(v); }
    bool isEmpty() const { return held_.isNull(); }
    const kestro::HeldPicture& picture() const { return held_; }

    // Removes the picture and forgets its file name; dbImageIsChanged stays.
    Q_INVOKABLE void Clear();

    // The relays' follow-ups: the preview on a click, the tool bar on enter
    // and leave.
    Q_INVOKABLE void OnImageClick();
    Q_INVOKABLE void OnMouseImageEnter();
    Q_INVOKABLE void OnMouseImageLeave();
    // The tool bar's buttons.
    void OpenButtonClick();
    void SaveButtonClick();
    void DeleteButtonClick();

    QToolBar* toolBar() const { return bar_; }
    QToolButton* ButtonOpen() const;
    QToolButton* ButtonSave() const;
    QToolButton* ButtonDelete() const;
    // With stream: the picture in it, its kind read from its first bytes.
    // Without: the file FileName when it exists, its kind by its extension.
    // False (nothing changed) for an unknown kind or a missing file; a
    // picture of a known kind that does not decode throws EPictureError.
    // dbFileName and dbImageIsChanged are left alone.
    bool LoadPictureFromStream(const QByteArray* stream, const QString& FileName);
    // The file by its extension, as the picture changed by the user: the
    // name without its folder kept in dbFileName. False (nothing changed)
    // for a missing file or another kind.
    bool LoadPicture(const QString& FileName);
    // The picture of record id: stored in the blob column FieldName (True),
    // or linked by the companion column FieldName_filename (loaded, False).
    // A field tables.ini does not declare runs nothing; a failed query shows
    // the error box and gives False.
    bool LoadFromDatabase(const QString& TableName, const QString& FieldName, int id);

    // The file a stored linked path names: "\" read as "/", a leading single
    // "\" taken from the SQLite database's folder and kept inside it (empty
    // when it would leave it).
    static QString LinkedPicturePath(const QString& stored, const QString& databaseFile);

    // Shows a picture as it is (a script's drawing); dbFileName and
    // dbImageIsChanged are left alone.
    void setPicture(kestro::HeldPicture picture);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void removePicture();
    // The cursor at a place where a leave hides the tool bar.
    bool cursorOutside() const;
    void buildToolBar();
    void placeToolBar();
    // Names the record in the error of a picture that does not decode.
    [[noreturn]] void rethrowNamed(const kestro::EPictureError& e, const QString& table, const QString& field,
                                   int id) const;

    bool autoSize_ = false;
    kestro::HeldPicture held_;
    QPointer<QToolBar> bar_;
    QAction* open_ = nullptr;
    QAction* save_ = nullptr;
    QAction* delete_ = nullptr;
};
