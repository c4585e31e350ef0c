#include "controls/TdbFileToDatabase.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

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
}

void TdbFileToDatabase::setButtonImages(const QList<QIcon>& images)
{
    left_->setIcon(images.value(4));
    right_->setIcon(images.value(0));
    left_->setVisible(true);
    right_->setVisible(true);
}

// --- the record ------------------------------------------------------------

void TdbFileToDatabase::clearRecord()
{
    setText(QString());
    setdbFileName(QString());
    setdbFileIsChanged(false);
}

kestro::RequiredValue TdbFileToDatabase::requiredValue() const
{
    return kestro::requiredOf(dbTable(), dbField(), dbFileName().isEmpty());
}

// An unchanged file of a stored record is left as it is; a stored file
// that is gone keeps the one saved before.
bool TdbFileToDatabase::addToSave(kestro::RecordSave& save, QWidget*)
{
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

QStringList TdbFileToDatabase::loadFields() const { return {dbField(), dbField() + QStringLiteral("_filename")}; }

void TdbFileToDatabase::loadColumn(const kestro::RecordRow& row, int i)
{
    if (!row.matches(dbTable(), dbField() + QStringLiteral("_filename"), i) || row.isNull(i))
        return;
    const QString fileName = row.text(i);
    setdbFileName(fileName);
    setText(dbType() == ctl::tflLinkFolder ? fileName : QFileInfo(QString(fileName).replace(u'\\', u'/')).fileName());
    setdbID(row.id);
}
