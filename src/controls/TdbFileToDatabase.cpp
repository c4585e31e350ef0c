/*
 * Implements a read-only line edit that stands for a file attached to a record. Under tflStore the
 * bytes live in a blob column next to a "<field>_filename" column; tflLinkFile and tflLinkFolder
 * keep only a path. The left button picks a file or folder and marks dbFileIsChanged. The right
 * button opens a menu that PopupMenuPopup relabels per type, whose items run, save or clear the
 * file, reading stored bytes through ReadBlob. addToSave hands a blob, nulls or a name to
 * RecordSave. loadColumn restores the file name and the record id that ReadBlob later needs; dbID
 * -1 means no stored record.
 */
#include "controls/TdbFileToDatabase.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Error.h"
#include "platform/sql/ResultSet.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>

#include <stdexcept>

namespace {

// This takes the part after the last '/' or '\\', so "C:\\docs\\a.pdf" gives "a.pdf". A path with
// neither separator is returned whole, because the index is -1.
QString bareName(const QString& path)
{
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

} // namespace

TdbFileToDatabase::TdbFileToDatabase(QWidget* parent)
    : QLineEdit(parent), DbControl(this),
      left_(addAction(QIcon(), QLineEdit::LeadingPosition)),
      right_(addAction(QIcon(), QLineEdit::TrailingPosition))
{
    setReadOnly(true);
    left_->setObjectName(QStringLiteral("LeftButton"));
    right_->setObjectName(QStringLiteral("RightButton"));
    connect(left_, &QAction::triggered, this, [this] { fire(QStringLiteral("OnLeftButtonClick")); });
    connect(right_, &QAction::triggered, this, [this] { fire(QStringLiteral("OnRightButtonClick")); });
    connect(this, &QLineEdit::textChanged, this, [this] { fire(QStringLiteral("OnChange")); });
    left_->setToolTip(kestro::Lang.Select_file_stored_in_database);
    right_->setToolTip(kestro::Lang.Saving_or_opening_file_from_database);

    menu_ = new QMenu(this);
    runItem_ = menu_->addAction(kestro::Lang.Open_file, this, &TdbFileToDatabase::RunFile);
    runItem_->setObjectName(QStringLiteral("mniRunFile"));
    saveItem_ = menu_->addAction(kestro::Lang.Save_file, this, &TdbFileToDatabase::SaveFile);
    saveItem_->setObjectName(QStringLiteral("mniSaveFile"));
    menu_->addSeparator();
    deleteItem_ = menu_->addAction(kestro::Lang.Delete_file, this, &TdbFileToDatabase::DeleteFileClick);
    deleteItem_->setObjectName(QStringLiteral("mniDeleteFile"));
    connect(menu_, &QMenu::aboutToShow, this, &TdbFileToDatabase::PopupMenuPopup);
}

// The folder is a function-local static shared by every instance, so the last folder chosen in any
// control starts the next folder dialog.
QString& TdbFileToDatabase::rememberedFolder()
{
    static QString folder;
    return folder;
}

// dbID -1 makes ReadBlob return none. The right button stays disabled until loadColumn enables it
// again.
void TdbFileToDatabase::ClearEx()
{
    setText(QString());
    setdbFileName(QString());
    setdbID(-1);
    setdbFileIsChanged(false);
    right_->setEnabled(false);
}

void TdbFileToDatabase::LeftButtonClick()
{
    if (dbType() == ctl::tflLinkFolder) {
        // A set initial folder overrides the remembered one each time.
        if (!dbInitialDir().isEmpty())
            rememberedFolder() = dbInitialDir();
        const QString chosen = kestro::Ui::directory(QStringLiteral("Select Folder"), rememberedFolder(), window());
        if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
            return;
        rememberedFolder() = chosen;
        setdbFileName(chosen);
        setText(chosen);
        setdbFileIsChanged(true);
        return;
    }
    QString chosen;
    // Only an existing regular file is accepted. The text shows its name, while dbFileName keeps
    // the full path.
    if (!kestro::shellServices().runFileDialog(kestro::FileDialogKind::OpenDialog, chosen, dbInitialDir(), QString())
        || !QFileInfo(chosen).isFile())
        return;
    setdbFileName(chosen);
    setText(QFileInfo(chosen).fileName());
    setdbFileIsChanged(true);
}

void TdbFileToDatabase::RightButtonClick() { menu_->popup(QCursor::pos()); }

// This runs on aboutToShow, so the labels and enabled states follow the current dbType.
void TdbFileToDatabase::PopupMenuPopup()
{
    using kestro::Lang;
    switch (dbType()) {
    case ctl::tflStore:
        runItem_->setText(Lang.Open_file);
        saveItem_->setText(Lang.Save_file);
        deleteItem_->setText(Lang.Delete_file);
        saveItem_->setVisible(true);
        // A file chosen but not saved yet is not in the database.
        runItem_->setEnabled(!dbFileIsChanged());
        saveItem_->setEnabled(!dbFileIsChanged());
        break;
    case ctl::tflLinkFile:
        runItem_->setText(Lang.Open_file);
        saveItem_->setText(Lang.Open_folder_with_file);
        deleteItem_->setText(Lang.Clear);
        saveItem_->setVisible(true);
        runItem_->setEnabled(true);
        saveItem_->setEnabled(true);
        break;
    // Folder links hide the save item, and the delete item only clears the control.
    default:
        runItem_->setText(Lang.Open);
        saveItem_->setVisible(false);
        deleteItem_->setText(Lang.Clear);
        runItem_->setEnabled(true);
        break;
    }
}

std::optional<QByteArray> TdbFileToDatabase::ReadBlob()
{
    // Without a loaded record id, nothing is read. A null or non-byte blob gives an empty array
    // rather than none.
    if (dbID() == -1)
        return std::nullopt;
    kestro::sql::Connection& conn = kestro::ReadyConnection(kestro::currentConnection());
    const QString sql = QStringLiteral("SELECT ") + kestro::QuoteIdentifier(dbField()) + u',' +
                        kestro::QuoteIdentifier(dbField() + QStringLiteral("_filename")) + QStringLiteral(" FROM ") +
                        kestro::QuoteIdentifier(dbTable()) + QStringLiteral(" WHERE id=") + QString::number(dbID());
    kestro::sql::ResultSet rs = conn.query(sql);
    if (!rs.next())
        return std::nullopt;
    const kestro::Variant blob = rs.value(0);
    QByteArray bytes = !rs.isNull(0) && blob.type() == kestro::Variant::Type::Bytes ? blob.toBytes() : QByteArray();
    // A second row for the same id is treated as no file.
    if (rs.next())
        return std::nullopt;
    return bytes;
}

QString TdbFileToDatabase::linkedPath() const
{
    // Only a linked file with a copy folder resolves its name against the database file; otherwise
    // no base is given.
    const bool fromDatabase = dbType() == ctl::tflLinkFile && !dbCopyTo().isEmpty();
    return kestro::LinkedFilePath(dbFileName(), fromDatabase ? kestro::SQLiteDatabaseFile : QString());
}

// The stored bytes, or none after telling why (the error, or no file).
std::optional<QByteArray> TdbFileToDatabase::storedFile()
{
    std::optional<QByteArray> data;
    // Database errors raised by ReadBlob are reported through AppException. An empty result only
    // shows a message, so the callers just stop.
    try {
        data = ReadBlob();
    } catch (const kestro::sql::Error& e) {
        kestro::shellServices().AppException(e.message());
        return std::nullopt;
    }
    if (!data)
        kestro::Ui::message(kestro::Lang.Error, kestro::Lang.There_is_no_file_to_save, kestro::MsgIcon::Information,
                            kestro::MsgOk, window());
    return data;
}

// A program or script from a record is never started; saving it stays possible.
bool TdbFileToDatabase::refusedAsProgram(const QString& path)
{
    // This returns true for any launchable path, whether or not the user chooses to save it. The
    // question defaults to No.
    if (!kestro::Desktop::isLaunchable(path))
        return false;
    const QString text = QStringLiteral("The file \"%1\" is a program or a script and is not opened. Save it instead?")
                             .arg(QFileInfo(path).fileName());
    if (kestro::Ui::message(kestro::Lang.Confirm, text, kestro::MsgIcon::Warning, kestro::MsgYes | kestro::MsgNo,
                            window(), kestro::MsgNo)
        == kestro::MsgYes)
        SaveFile();
    return true;
}

void TdbFileToDatabase::RunFile()
{
    // Linked paths open directly. Only linked files are checked for programs, so a linked folder
    // opens without the check.
    if (dbType() != ctl::tflStore) {
        const QString path = linkedPath();
        if (path.isEmpty() || (dbType() == ctl::tflLinkFile && refusedAsProgram(path)))
            return;
        kestro::Desktop::openDocument(path, window());
        return;
    }
    const std::optional<QByteArray> data = storedFile();
    if (!data)
        return;
    QString name = bareName(dbFileName());
    // An unusable stored name becomes "file" plus the id, for example "file42", so the temporary
    // copy always has a name.
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("file") + QString::number(dbID());
    const QString path = kestro::Desktop::writeTempCopy(name, *data);
    if (path.isEmpty()) {
        kestro::Ui::message(kestro::Lang.Error, QStringLiteral("Cannot create file \"%1\".").arg(name),
                            kestro::MsgIcon::Error, kestro::MsgOk, window());
        return;
    }
    // The temporary copy is checked again, because a stored file can be a program too.
    if (!refusedAsProgram(path))
        kestro::Desktop::openDocument(path, window());
}

void TdbFileToDatabase::SaveFile()
{
    // For a linked file, "save" shows its folder. Folder links do nothing here.
    if (dbType() == ctl::tflLinkFile) {
        if (const QString path = linkedPath(); !path.isEmpty())
            kestro::Desktop::showInFolder(path);
        return;
    }
    if (dbType() != ctl::tflStore)
        return;
    const std::optional<QByteArray> data = storedFile();
    if (!data)
        return;
    QString name = bareName(dbFileName());
    if (!kestro::shellServices().runFileDialog(kestro::FileDialogKind::SaveDialog, name, dbInitialDir(), QString()))
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file untouched.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(*data) != data->size() || !f.commit())
        kestro::Ui::message(kestro::Lang.Error, QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()),
                            kestro::MsgIcon::Error, kestro::MsgOk, window());
}

void TdbFileToDatabase::DeleteFileClick()
{
    if (kestro::Ui::message(kestro::Lang.Confirm, kestro::Lang.Do_you_really_want_to_delete_the_file_from_the_database,
                            kestro::MsgIcon::Question, kestro::MsgYes | kestro::MsgNo, window())
        != kestro::MsgYes)
        return;
    // ClearEx resets the changed flag, so the flag is set again after it. The next save of a
    // stored record then writes nulls in place of the old file.
    ClearEx();
    setdbFileIsChanged(true);
}

void TdbFileToDatabase::setButtonImages(const QList<QIcon>& images)
{
    // The icon list is indexed 4 for the left button and 0 for the right; QList::value gives an
    // empty icon for a missing index.
    left_->setIcon(images.value(4));
    right_->setIcon(images.value(0));
    left_->setVisible(true);
    right_->setVisible(true);
}

// --- the record ------------------------------------------------------------

void TdbFileToDatabase::prepareNewRecord(const kestro::NewRecord&) { ClearEx(); }

void TdbFileToDatabase::clearRecord() { ClearEx(); }

kestro::RequiredValue TdbFileToDatabase::requiredValue() const
{
    // The control counts as empty when no file name is held.
    return kestro::requiredOf(dbTable(), dbField(), dbFileName().isEmpty());
}

kestro::Variant TdbFileToDatabase::recordValue() const
{
    return dbFileName().isEmpty() ? kestro::Variant::null() : kestro::Variant(dbFileName());
}

// An unchanged file of a stored record is left as it is; a stored file
// that is gone keeps the one saved before.
bool TdbFileToDatabase::addToSave(kestro::RecordSave& save, QWidget*)
{
    // Unbound controls, and updates where the file did not change, add nothing to the save.
    if (!isBound(*this) || (!save.insert && !dbFileIsChanged()))
        return true;
    if (dbType() == ctl::tflStore) {
        const QString fileName = dbFileName();
        if (fileName.isEmpty()) {
            save.addStoredNulls(dbField());
        } else if (save.insert || QFileInfo::exists(fileName)) {
            QFile f(fileName);
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(QStringLiteral("Cannot open file \"%1\".").arg(fileName).toStdString());
            save.addStoredBlob(dbField(), f.readAll(), fileName);
        }
        return true;
    }
    if (dbType() == ctl::tflLinkFile)
        setdbFileName(kestro::applyCopyRule(dbFileName(), dbCopyTo(), objectName()));
    save.addLinkedName(dbField(), dbFileName());
    return true;
}

// Both the blob and its file-name column are requested, but loadColumn acts only on the file-name
// column.
QStringList TdbFileToDatabase::loadFields() const { return {dbField(), dbField() + QStringLiteral("_filename")}; }

void TdbFileToDatabase::loadColumn(const kestro::RecordRow& row, int i)
{
    // A null file name leaves the control as it was.
    if (!row.matches(dbTable(), dbField() + QStringLiteral("_filename"), i) || row.isNull(i))
        return;
    const QString fileName = row.text(i);
    setdbFileName(fileName);
    // Backslashes become slashes so that QFileInfo finds the bare name on any platform. A folder
    // link shows its full path.
    setText(dbType() == ctl::tflLinkFolder ? fileName : QFileInfo(QString(fileName).replace(u'\\', u'/')).fileName());
    // The row id is kept for ReadBlob, and the right button becomes usable.
    setdbID(row.id);
    right_->setEnabled(true);
}
