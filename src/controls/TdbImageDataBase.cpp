#include "controls/TdbImageDataBase.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "database/SqlExec.h"
#include "database/PictureUtils.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "platform/core/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

namespace {

const QChar CR = u'\r';

// The five kinds a picture file is read as, by its lower-cased extension.
const char* formatOfExtension(const QString& fileName)
{
    static const struct { const char* ext; const char* format; } kinds[] = {
        {"bmp", "BMP"}, {"png", "PNG"}, {"gif", "GIF"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"tif", "TIFF"}, {"tiff", "TIFF"},
    };
    const QString ext = QFileInfo(fileName).suffix().toLower();
    for (const auto& k : kinds)
        if (ext == QLatin1String(k.ext))
            return k.format;
    return nullptr;
}

} // namespace

void TdbImageDataBase::Clear()
{
    setPixmap(QPixmap());
    setdbFileName(QString());
}

bool TdbImageDataBase::LoadPictureFromStream(const QByteArray* stream, const QString& FileName)
{
    QImage image;
    if (stream) {
        image = kestro::LoadPictureData(*stream);
    } else {
        const char* format = formatOfExtension(FileName);
        if (!format || !QFileInfo(FileName).isFile())
            return false;
        QImageReader reader(FileName, format);
        reader.setAutoTransform(false);
        image = reader.read();
        if (image.isNull())
            throw kestro::EPictureError(QStringLiteral("Invalid %1 picture: %2").arg(QString::fromLatin1(format), reader.errorString()));
    }
    if (image.isNull())
        return false;
    setPixmap(QPixmap::fromImage(image));
    return true;
}

bool TdbImageDataBase::LoadPicture(const QString& FileName)
{
    if (!LoadPictureFromStream(nullptr, FileName))
        return false;
    setdbImageIsChanged(true);
    setdbFileName(QFileInfo(FileName).fileName());
    return true;
}

QString TdbImageDataBase::LinkedPicturePath(const QString& stored, const QString& databaseFile)
{
    if (stored.size() >= 2 && stored[0] == u'\\' && stored[1] != u'\\' && !databaseFile.isEmpty()) {
        const QString folder = QDir::cleanPath(QFileInfo(databaseFile).absolutePath());
        const QString path = QDir::cleanPath(folder + QString(stored).replace(u'\\', u'/'));
        return path.startsWith(folder + u'/') ? path : QString();
    }
    return QString(stored).replace(u'\\', u'/');
}

bool TdbImageDataBase::LoadFromDatabase(const QString& TableName, const QString& FieldName, int id)
{
    using kestro::Lang;
    if (!kestro::FieldExists(TableName, FieldName))
        return false;
    const QString sql = QStringLiteral("SELECT ") + kestro::QuoteIdentifier(FieldName) + QStringLiteral(", ") +
                        kestro::QuoteIdentifier(FieldName + QStringLiteral("_filename")) + QStringLiteral(" FROM ") +
                        kestro::QuoteIdentifier(TableName) + QStringLiteral(" WHERE id=") + QString::number(id);
    bool stored = false;
    QByteArray blob;
    QString linked;
    try {
        kestro::sql::Connection* conn = kestro::currentConnection();
        if (!conn)
            throw kestro::sql::Error(kestro::sql::Error::LayerError, kestro::FixedText::NotConnected());
        kestro::sql::ResultSet rs = conn->query(sql);
        if (rs.next()) {
            const kestro::Variant picture = rs.value(0);
            if (!rs.isNull(0) && picture.type() == kestro::Variant::Type::Bytes) {
                stored = true;
                blob = picture.toBytes();
                if (!rs.isNull(1))
                    setdbFileName(rs.value(1).toString());
            } else if (rs.isNull(0) && !rs.isNull(1)) {
                linked = rs.value(1).toString();
            }
        }
    } catch (const kestro::sql::Error& e) {
        // Told without an owner window, naming the script function that read.
        kestro::SqlSource source;
        source.label = kestro::SqlSource::componentLabel(window(), this) + CR + CR + kestro::FixedText::Script() +
                       CR + QStringLiteral("function LoadFromDatabase");
        kestro::ShowSqlError(source, e.message(), sql);
        return false;
    }
    if (stored) {
        LoadPictureFromStream(&blob, dbFileName());
        return true;
    }
    if (!linked.isEmpty())
        LoadPictureFromStream(nullptr, LinkedPicturePath(linked, kestro::SQLiteDatabaseFile));
    return false;
}

// --- the record ------------------------------------------------------------

void TdbImageDataBase::prepareNewRecord(const kestro::NewRecord&) { Clear(); }

void TdbImageDataBase::clearRecord()
{
    Clear();
    setdbImageIsChanged(false);
}

kestro::RequiredValue TdbImageDataBase::requiredValue() const
{
    return kestro::requiredOf(dbTable(), dbField(), dbFileName().isEmpty());
}

// An unchanged picture of a stored record is left as it is; one linked to
// a folder stores nothing.
bool TdbImageDataBase::addToSave(kestro::RecordSave& save, QWidget*)
{
    if (!isBound(*this) || (!save.insert && !dbImageIsChanged()))
        return true;
    if (dbType() == ctl::tflStore) {
        if (dbFileName().isEmpty()) {
            save.addStoredNulls(dbField());
            return true;
        }
        QByteArray bytes;
        if (!pixmap().isNull()) {
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            const QString suffix = QFileInfo(dbFileName()).suffix().toLower();
            pixmap().save(&buf, suffix == u"png" || suffix == u"bmp" || suffix == u"gif" ? "PNG" : "JPG");
        }
        save.addStoredBlob(dbField(), bytes, dbFileName());
        if (save.insert && save.closesForm) {
            QPointer<TdbImageDataBase> self = this;
            save.afterInsert.emplace_back([self] {
                if (self)
                    self->Clear();
            });
        }
        return true;
    }
    if (dbType() != ctl::tflLinkFile)
        return true;
    setdbFileName(kestro::applyCopyRule(dbFileName(), dbCopyTo(), objectName()));
    save.addLinkedName(dbField(), dbFileName());
    return true;
}

QStringList TdbImageDataBase::loadFields() const { return {dbField(), dbField() + QStringLiteral("_filename")}; }

// A stored picture from the blob; a linked one from its file, a path of
// the database's own folder taken there when pictures are copied in.
void TdbImageDataBase::loadColumn(const kestro::RecordRow& row, int i)
{
    if (!row.matches(dbTable(), dbField(), i))
        return;
    const int type = dbType();
    if (type == ctl::tflLinkFolder || (type == ctl::tflStore && row.isNull(i)))
        return;
    const QString field = dbField() + QStringLiteral("_filename");
    for (const QString& n : {field, dbTable() + u'.' + field}) {
        const int at = row.rs->columnIndex(n);
        if (at >= 0 && !row.rs->isNull(at))
            setdbFileName(row.rs->value(at).toString());
    }
    if (type == ctl::tflStore) {
        const QByteArray blob = row.value(i).toBytes();
        LoadPictureFromStream(&blob, dbFileName());
    } else {
        const QString folderOf = dbCopyTo().isEmpty() ? QString() : kestro::SQLiteDatabaseFile;
        LoadPictureFromStream(nullptr, LinkedPicturePath(dbFileName(), folderOf));
    }
}
