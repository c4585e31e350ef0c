/*
 * Shows a record's picture, held in held_ together with the bytes it was decoded from. Records,
 * LoadFromDatabase, LoadPicture and the open button all load through LoadPictureFromStream into
 * setPicture, and addToSave hands the held bytes or the linked name to the save. dbFileName names
 * the picture's file, and dbImageIsChanged marks a picture that an update must write. The hover
 * tool bar is a sibling under the label's parent. It is moved there whenever the parent changes or
 * the label resizes, shown on enter and hidden on a leave that goes outside the picture or when
 * the label hides.
 */
#include "controls/TdbImageDataBase.h"
#include "controls/PicturePaint.h"

#include "database/Globals.h"
#include "database/ShellServices.h"
#include "database/Lang.h"
#include "database/SqlExec.h"
#include "platform/graphics/HeldPicture.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "platform/ui/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>

namespace {

// Separates the lines of the SQL error label.
const QChar CR = u'\r';

// Used only when OpenDialogFilter is empty; the entries alternate a caption and its patterns,
// separated by '|'.
QString pictureFilter()
{
    return QStringLiteral("All (*.gif;*.png;*.jpg;*.jpeg;*.bmp)|*.gif;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.bmp|"
                          "GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|"
                          "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
                          "TIFF Image File (*.tif; *.tiff)|*.tif;*.tiff|Bitmaps (*.bmp)|*.bmp");
}

// The last part of a path written with either separator.
QString bareName(const QString& path)
{
    // Example: "C:\pics/a.png" has '/' at 7 and '\' at 2, so the result is "a.png"; with no
    // separator both give -1 and the whole string is kept.
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

} // namespace

TdbImageDataBase::TdbImageDataBase(QWidget* parent) : QLabel(parent), DbControl(this)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    // The bar is built while parentWidget() may still be null; placeToolBar gives it the parent
    // later.
    buildToolBar();
}

// The bar belongs to the form; only one never given a form goes with us.
TdbImageDataBase::~TdbImageDataBase()
{
    // bar_ is a QPointer, so it reads null once its parent has deleted it.
    if (bar_ && !bar_->parent())
        delete bar_;
}

void TdbImageDataBase::buildToolBar()
{
    using kestro::Lang;
    // A sibling, not a child, because OnMouseImageEnter places it with the label's own x() and
    // y(), which are parent coordinates.
    bar_ = new QToolBar(parentWidget());
    bar_->setObjectName(objectName() + QStringLiteral("_ToolBar"));
    bar_->hide();
    bar_->setFloatable(false);
    bar_->setMovable(false);
    bar_->setIconSize(QSize(24, 24));
    bar_->setContentsMargins(0, 0, 0, 0);
    bar_->layout()->setContentsMargins(0, 0, 0, 0);
    bar_->layout()->setSpacing(0);
    // Image 0 is open, 1 save, 2 delete; a missing image gives an empty icon.
    const QList<QIcon> icons = kestro::shellServices().imageIcons(kestro::ImageListKind::ImageListImageDataBase);
    // Made delete, save, open; each goes in front, so the bar reads open, save, delete.
    const struct { QAction** slot; int image; const QString* hint; void (TdbImageDataBase::*click)(); } buttons[] = {
        {&delete_, 2, &Lang.Delete_Image, &TdbImageDataBase::DeleteButtonClick},
        {&save_, 1, &Lang.Export_image_from_database, &TdbImageDataBase::SaveButtonClick},
        {&open_, 0, &Lang.Open_image_to_save_the_database, &TdbImageDataBase::OpenButtonClick},
    };
    for (const auto& b : buttons) {
        auto* a = new QAction(icons.value(b.image), *b.hint, bar_);
        a->setToolTip(*b.hint);
        // On an empty bar value(0) is null, so the first action is appended.
        bar_->insertAction(bar_->actions().value(0), a);
        if (auto* w = bar_->widgetForAction(a))
            w->setFixedSize(26, 26);
        connect(a, &QAction::triggered, this, b.click);
        *b.slot = a;
    }
    bar_->adjustSize();
    // Lets eventFilter see the bar's own leave events.
    bar_->installEventFilter(this);
}

// Null when the action has no widget or it is not a tool button.
QToolButton* TdbImageDataBase::ButtonOpen() const { return qobject_cast<QToolButton*>(bar_->widgetForAction(open_)); }
QToolButton* TdbImageDataBase::ButtonSave() const { return qobject_cast<QToolButton*>(bar_->widgetForAction(save_)); }
QToolButton* TdbImageDataBase::ButtonDelete() const
{
    return qobject_cast<QToolButton*>(bar_->widgetForAction(delete_));
}

void TdbImageDataBase::placeToolBar()
{
    // Only a label with a parent moves the bar, and only when the parents differ; a reparented bar
    // is hidden until the next enter shows it.
    if (bar_ && parentWidget() && bar_->parentWidget() != parentWidget())
        bar_->setParent(parentWidget());
}

void TdbImageDataBase::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::ParentChange)
        placeToolBar();
}

void TdbImageDataBase::resizeEvent(QResizeEvent* e)
{
    // Placed before the base handler so the bar follows the label's current parent.
    placeToolBar();
    QLabel::resizeEvent(e);
}

// The empty placeholder: the button face with a dotted frame along the edges.
void TdbImageDataBase::paintEvent(QPaintEvent* e)
{
    if (!isEmpty()) {
        if (!Proportional() || !kestro::paintProportional(this))
            QLabel::paintEvent(e);
        return;
    }
    // A zero-sized widget would give a negative rectangle below.
    if (width() < 1 || height() < 1)
        return;
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    // Pen width 0 draws one pixel; with width-1 and height-1, a 100x50 label is framed at 0..99
    // and 0..49, inside the widget.
    p.setPen(QPen(Qt::black, 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, width() - 1, height() - 1);
}

void TdbImageDataBase::setPicture(kestro::HeldPicture picture)
{
    held_ = std::move(picture);
    // dbFileName and dbImageIsChanged are left for the callers to set.
    setPixmap(QPixmap::fromImage(held_.image));
    update();
}

void TdbImageDataBase::removePicture()
{
    // An empty held_ makes isEmpty true, which turns on the placeholder.
    held_ = {};
    setPixmap(QPixmap());
    update();
}

void TdbImageDataBase::Clear()
{
    removePicture();
    setdbFileName(QString());
}

bool TdbImageDataBase::LoadPictureFromStream(const QByteArray* stream, const QString& FileName)
{
    kestro::HeldPicture loaded;
    // A given stream wins, and FileName is then not read.
    if (stream)
        loaded = kestro::LoadHeldPicture(*stream);
    else if (QFileInfo(FileName).isFile())
        loaded = kestro::LoadPictureFile(FileName);
    // Unknown kind or no file: the current picture stays.
    if (loaded.isNull())
        return false;
    setPicture(std::move(loaded));
    return true;
}

bool TdbImageDataBase::LoadPicture(const QString& FileName)
{
    if (!LoadPictureFromStream(nullptr, FileName))
        return false;
    // Set only after a successful load; "C:/a/b.png" leaves "b.png" in dbFileName.
    setdbImageIsChanged(true);
    setdbFileName(QFileInfo(FileName).fileName());
    return true;
}

QString TdbImageDataBase::LinkedPicturePath(const QString& stored, const QString& databaseFile)
{
    return kestro::LinkedFilePath(stored, databaseFile);
}

void TdbImageDataBase::rethrowNamed(const kestro::EPictureError& e, const QString& table, const QString& field,
                                    int id) const
{
    // The second arg fills %4; for id 7 the message ends "(table t, field f, id 7)". It always
    // throws.
    throw kestro::EPictureError(QStringLiteral("%1 (table %2, field %3, id %4)").arg(e.message(), table, field).arg(id));
}

// Cleared first: a record without a picture never shows the one before.
bool TdbImageDataBase::LoadFromDatabase(const QString& TableName, const QString& FieldName, int id)
{
    using kestro::Lang;
    // Checked before Clear, so an undeclared field keeps the picture shown.
    if (!kestro::FieldExists(TableName, FieldName))
        return false;
    Clear();
    const QString sql = QStringLiteral("SELECT ") + kestro::QuoteIdentifier(FieldName) + QStringLiteral(", ") +
                        kestro::QuoteIdentifier(FieldName + QStringLiteral("_filename")) + QStringLiteral(" FROM ") +
                        kestro::QuoteIdentifier(TableName) + QStringLiteral(" WHERE id=") + QString::number(id);
    bool stored = false;
    QByteArray blob;
    QString linked;
    try {
        // Only the first row is read.
        kestro::sql::ResultSet rs = kestro::ReadyConnection(kestro::currentConnection()).query(sql);
        if (rs.next()) {
            const kestro::Variant picture = rs.value(0);
            // A blob counts as stored only when it is non-null bytes; a non-null value of another
            // type matches neither branch, so the control stays cleared.
            if (!rs.isNull(0) && picture.type() == kestro::Variant::Type::Bytes) {
                stored = true;
                blob = picture.toBytes();
                if (!rs.isNull(1))
                    setdbFileName(rs.value(1).toString());
            } else if (rs.isNull(0) && !rs.isNull(1)) {
                linked = rs.value(1).toString();
                setdbFileName(linked);
            }
        }
    } catch (const kestro::sql::Error& e) {
        // Told without an owner window, naming the script function that read.
        kestro::SqlSource source = kestro::SqlSource::ofControl(this);
        source.owner = nullptr;
        // The label ends with a blank line, the script caption and the function's name.
        source.label += QString(CR) + CR + kestro::FixedText::Script() + CR + QStringLiteral("function LoadFromDatabase");
        kestro::ShowSqlError(source, e.message(), sql);
        return false;
    }
    try {
        if (stored) {
            LoadPictureFromStream(&blob, dbFileName());
            // Stored gives true whether or not the blob decoded to a known kind.
            return true;
        }
        if (!linked.isEmpty())
            LoadPictureFromStream(nullptr, LinkedPicturePath(linked, kestro::SQLiteDatabaseFile));
    } catch (const kestro::EPictureError& e) {
        rethrowNamed(e, TableName, FieldName, id);
    }
    // rethrowNamed never returns, so this is reached only without a decode error.
    return false;
}

// --- the tool bar and the preview --------------------------------------------

void TdbImageDataBase::OnMouseImageEnter()
{
    if (!dbShowButtons() || !isEnabled() || !bar_)
        return;
    placeToolBar();
    // Save and delete need a picture.
    save_->setEnabled(!isEmpty());
    delete_->setEnabled(!isEmpty());
    open_->setVisible(ShowButtonOpen());
    save_->setVisible(ShowButtonSave());
    delete_->setVisible(ShowButtonDelete());
    bar_->adjustSize();
    // Centred over the label, one pixel below its top: x 10, width 200 and bar 80 give 70.
    bar_->move(x() + width() / 2 - bar_->width() / 2, y() + 1);
    bar_->show();
    bar_->raise();
}

bool TdbImageDataBase::cursorOutside() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    // A 5-pixel inset: on a 100-wide label, x below 5 or above 95 counts as outside.
    return p.x() < 5 || p.x() > width() - 5 || p.y() < 5 || p.y() > height() - 5;
}

// A leave onto the bar, which lies inside the picture, keeps it shown.
void TdbImageDataBase::OnMouseImageLeave()
{
    if (!dbShowButtons() || !isEnabled() || !bar_)
        return;
    if (cursorOutside())
        bar_->hide();
}

// Leaving the bar out of the picture, or the form closing, leaves no bar
// shown where the mouse is not.
bool TdbImageDataBase::eventFilter(QObject* watched, QEvent* e)
{
    // Leaving the bar onto the picture keeps it shown.
    if (watched == bar_ && e->type() == QEvent::Leave && cursorOutside())
        bar_->hide();
    return QLabel::eventFilter(watched, e);
}

void TdbImageDataBase::hideEvent(QHideEvent* e)
{
    // As a sibling, the bar would otherwise stay shown after the label hides.
    if (bar_)
        bar_->hide();
    QLabel::hideEvent(e);
}

void TdbImageDataBase::OnImageClick()
{
    if (!EnablePreview() || isEmpty())
        return;
    if (QWidget* viewer = kestro::shellServices().fixedWindow(kestro::FixedWindow::frmKestroImageViewer))
        QMetaObject::invokeMethod(viewer, "ShowImageViewer", Q_ARG(QImage, held_.image));
}

void TdbImageDataBase::OpenButtonClick()
{
    const QString filter = OpenDialogFilter().isEmpty() ? pictureFilter() : OpenDialogFilter();
    const QString chosen = kestro::Ui::openFileName(QString(), dbInitialDir(), filter, window());
    // A cancelled dialog or a path that is not a file changes nothing.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    try {
        if (!LoadPicture(chosen))
            return;
    } catch (const kestro::EPictureError& e) {
        kestro::shellServices().AppException(e.message());
        return;
    }
    // Replaces the bare name LoadPicture stored with the full chosen path.
    setdbFileName(chosen);
    setdbImageIsChanged(true);
}

// Written as it was read: a PNG stays PNG whatever extension is chosen.
void TdbImageDataBase::SaveButtonClick()
{
    if (isEmpty())
        return;
    QString name = bareName(dbFileName());
    // "photo.jpg" gives "jpg"; a name without a dot gives an empty extension.
    const QString ext = name.contains(u'.') ? name.mid(name.lastIndexOf(u'.') + 1) : QString();
    if (!kestro::shellServices().runFileDialog(kestro::FileDialogKind::SavePictureDialog, name, QString(), ext))
        return;
    // The file written is whatever name holds after the dialog.
    QSaveFile f(name);
    // A failed open, a short write or a failed commit each show the error; QSaveFile replaces the
    // target only on commit.
    if (!f.open(QIODevice::WriteOnly) || f.write(held_.bytes) != held_.bytes.size() || !f.commit())
        kestro::Ui::message(kestro::Lang.Error, QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()),
                            kestro::MsgIcon::Error, kestro::MsgOk, window());
}

void TdbImageDataBase::DeleteButtonClick()
{
    using kestro::Lang;
    // A picture shown without a file name cannot be removed here.
    if (dbFileName().isEmpty())
        return;
    if (kestro::Ui::message(Lang.Confirm, Lang.Are_you_sure_you_want_to_delete_the_image_from_the_database,
                            kestro::MsgIcon::Information, kestro::MsgYes | kestro::MsgNo, window())
        != kestro::MsgYes)
        return;
    removePicture();
    setdbFileName(QString());
    setdbImageIsChanged(true);
}

// --- the record ------------------------------------------------------------

void TdbImageDataBase::prepareNewRecord(const kestro::NewRecord&) { Clear(); }

void TdbImageDataBase::clearRecord()
{
    Clear();
    // Unlike Clear, a cleared record also starts unchanged.
    setdbImageIsChanged(false);
}

kestro::RequiredValue TdbImageDataBase::requiredValue() const
{
    // The value counts as missing when no file name is held.
    return kestro::requiredOf(dbTable(), dbField(), dbFileName().isEmpty());
}

// The picture's bytes; the name alone of one that could not be read.
kestro::Variant TdbImageDataBase::recordValue() const
{
    if (!held_.isNull())
        return kestro::Variant(held_.bytes);
    return dbFileName().isEmpty() ? kestro::Variant::null() : kestro::Variant(dbFileName());
}

// An unchanged picture of a stored record is left as it is; one linked to
// a folder stores nothing.
bool TdbImageDataBase::addToSave(kestro::RecordSave& save, QWidget*)
{
    // An insert always writes; an update writes only a changed picture.
    if (!isBound(*this) || (!save.insert && !dbImageIsChanged()))
        return true;
    if (dbType() == ctl::tflStore) {
        if (dbFileName().isEmpty()) {
            // Stored type without a name writes nulls for the field.
            save.addStoredNulls(dbField());
            return true;
        }
        // The bytes the picture was read from: re-encoding would turn a GIF
        // into PNG and lose JPEG quality at every save.
        save.addStoredBlob(dbField(), held_.bytes, dbFileName());
        if (save.insert && save.closesForm) {
            // The QPointer skips the clear when the control is gone before the insert finishes.
            QPointer<TdbImageDataBase> self = this;
            save.afterInsert.emplace_back([self] {
                if (self)
                    self->Clear();
            });
        }
        return true;
    }
    // Only linked files go on; other types add nothing.
    if (dbType() != ctl::tflLinkFile)
        return true;
    // The copy rule may rewrite dbFileName, and the rewritten name is saved.
    setdbFileName(kestro::applyCopyRule(dbFileName(), dbCopyTo(), objectName()));
    save.addLinkedName(dbField(), dbFileName());
    return true;
}

// The blob or link column first, then its _filename companion.
QStringList TdbImageDataBase::loadFields() const { return {dbField(), dbField() + QStringLiteral("_filename")}; }

// A stored picture from the blob; a linked one from its file, a path of
// the database's own folder taken there when pictures are copied in.
void TdbImageDataBase::loadColumn(const kestro::RecordRow& row, int i)
{
    if (!row.matches(dbTable(), dbField(), i))
        return;
    const int type = dbType();
    // A null stored blob keeps whatever the control already holds.
    if (type == ctl::tflLinkFolder || (type == ctl::tflStore && row.isNull(i)))
        return;
    const QString field = dbField() + QStringLiteral("_filename");
    // The table-qualified name is tried last, so it wins when both columns exist.
    for (const QString& n : {field, dbTable() + u'.' + field}) {
        const int at = row.rs->columnIndex(n);
        if (at >= 0 && !row.rs->isNull(at))
            setdbFileName(row.rs->value(at).toString());
    }
    try {
        if (type == ctl::tflStore) {
            const QByteArray blob = row.value(i).toBytes();
            LoadPictureFromStream(&blob, dbFileName());
        } else {
            // Without a copy-to folder no database file is passed for resolving the path.
            const QString folderOf = dbCopyTo().isEmpty() ? QString() : kestro::SQLiteDatabaseFile;
            LoadPictureFromStream(nullptr, LinkedPicturePath(dbFileName(), folderOf));
        }
    } catch (const kestro::EPictureError& e) {
        rethrowNamed(e, dbTable(), dbField(), row.id);
    }
}
